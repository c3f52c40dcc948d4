// The exception our code throws for a failure that ends an operation with a
// message. The standard's std::runtime_error family keeps its message in the
// run-time's old copy-on-write string, and one use of it links that string's
// whole explicit instantiation and the family's classes into every program
// (some 45 KB of each static build). Derived from std::exception alone, so every
// `catch (const std::exception&)` still takes it and what() is the message.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace norv {

struct Failure : std::exception {
  std::string message;

  explicit Failure(std::string text) : message(std::move(text)) {}
  const char* what() const noexcept override { return message.c_str(); }
};

}  // namespace norv
