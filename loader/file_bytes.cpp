#include "file_bytes.h"

namespace norv {

bool seek_to(std::FILE* file, std::int64_t offset) {
  // A clean start: an earlier failed read must not spoil this one.
  std::clearerr(file);
  return offset >= 0 && fseeko(file, offset, SEEK_SET) == 0;
}

std::string read_bytes_at(std::FILE* file, std::int64_t offset, std::size_t count) {
  if (!seek_to(file, offset)) return std::string();
  std::string bytes(count, '\0');
  bytes.resize(std::fread(bytes.data(), 1, count, file));
  return bytes;
}

}  // namespace norv
