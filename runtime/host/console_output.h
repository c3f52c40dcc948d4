// Where the runtime's text leaves the process. Text is UTF-8 throughout the
// runtime; a Windows console wants UTF-16, everything else gets the bytes.
#pragma once

#include <cstddef>
#include <cstdio>

namespace norv {

// Writes `size` bytes of UTF-8 text to `stream` (stdout or stderr); false
// when the stream failed (errno tells why: EPIPE for a closed pipe).
bool write_output(std::FILE* stream, const char* bytes, std::size_t size);

// A closed pipe makes writes fail with EPIPE instead of ending the process.
void ignore_broken_pipe_signal();

}  // namespace norv
