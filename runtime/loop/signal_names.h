// The signals this system has, by name, in the order Node lists them (aliases
// such as SIGIOT after the name they share a number with).
#pragma once

#include <span>
#include <string_view>

namespace norv {

struct SignalName {
  const char* name;
  int number;
};

std::span<const SignalName> known_signals();

// The number of a signal by name ("SIGTERM"), 0 when this system has none.
int signal_number(std::string_view name);

// The name of a signal by number, nullptr when unknown.
const char* signal_name(int number);

}  // namespace norv
