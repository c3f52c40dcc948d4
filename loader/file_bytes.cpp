#include "file_bytes.h"

namespace norv {

bool seek_to(std::FILE* file, std::int64_t offset) {
  // A clean start: an earlier failed read must not spoil this one.
  std::clearerr(file);
  return offset >= 0 && fseeko(file, offset, SEEK_SET) == 0;
}

std::string read_bytes_at(std::FILE* file, std::int64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  bytes.resize(read_at(file, offset, bytes.data(), count));
  return bytes;
}

}  // namespace norv
