#include <sys/stat.h>

#include "file_bytes.h"

namespace norv {

// Asked before every read: a status call, where seeking to the end would also
// make the stream read the file's last block.
std::int64_t file_size(std::FILE* file) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

}  // namespace norv
