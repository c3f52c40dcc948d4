#include <unistd.h>

#include <cerrno>

#include "file_bytes.h"

namespace norv {

// One system call, where seeking the stream first would make two.
std::size_t read_at(std::FILE* file, std::int64_t offset, char* into, std::size_t count) {
  if (offset < 0) return 0;
  const int fd = fileno(file);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(fd, into + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace norv
