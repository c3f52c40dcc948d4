// Where the runtime's text leaves the process. Text is UTF-8 throughout the
// runtime; a Windows console wants UTF-16, everything else gets the bytes.
#pragma once

#include <cstddef>
#include <cstdio>

namespace norv {

// Writes `size` bytes of UTF-8 text to `stream` (stdout or stderr).
void write_output(std::FILE* stream, const char* bytes, std::size_t size);

}  // namespace norv
