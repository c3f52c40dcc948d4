/*
 * Reads at most the first 4096 bytes of a file in binary mode, shrinking the string to what was
 * actually read.
 */
#include "native_loader.h"

#include <fstream>

namespace norv {

std::string file_head(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

}  // namespace norv
