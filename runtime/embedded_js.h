// The texts of the built-ins' JavaScript halves, embedded at build time from
// js/ (see cmake/embed_js.cmake).
#pragma once

#include <cstddef>

namespace norv {

struct EmbeddedScript {
  const char* name;    // "util", "fs/promises", "internal/errors"
  const char* source;  // NUL-terminated
  size_t size;         // without the terminator
};

// Ends with an entry whose name is null.
extern const EmbeddedScript kEmbeddedScripts[];

}  // namespace norv
