/*
 * Seeks the stream, then reads from there; a failed seek reads nothing and returns 0.
 */
#include "file_bytes.h"

namespace norv {

std::size_t read_at(std::FILE* file, std::int64_t offset, char* into, std::size_t count) {
  if (!seek_to(file, offset)) return 0;
  return std::fread(into, 1, count, file);
}

}  // namespace norv
