/*
 * Writes the bytes unchanged with fwrite and ignores SIGPIPE so closed pipes fail writes.
 */
#include "host/console_output.h"

#include <csignal>

namespace norv {

bool write_output(std::FILE* stream, const char* bytes, std::size_t size) {
  return std::fwrite(bytes, 1, size, stream) == size;
}

void ignore_broken_pipe_signal() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace norv
