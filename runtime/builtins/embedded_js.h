// The texts of the built-ins' JavaScript halves, embedded gzip-compressed at
// build time from js/ (see cmake/embed_js.cmake).
#pragma once

#include <cstddef>
#include <string>

namespace norv {

struct EmbeddedScript {
  const char* name;             // "util", "fs/promises", "internal/errors"
  const unsigned char* packed;  // the text, gzip-compressed
  size_t packed_size;
  size_t size;                  // of the text
};

// Ends with an entry whose name is null.
extern const EmbeddedScript kEmbeddedScripts[];

// Appends the script's text to `out`; throws norv::Failure when the
// embedded bytes do not inflate to it (a broken build).
void append_embedded_text(const EmbeddedScript& script, std::string& out);

}  // namespace norv
