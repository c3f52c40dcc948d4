#include "native_loader.h"

namespace norv {

// An ELF image of this word size.
bool is_native_loader(const std::string& loader) {
  const std::string head = file_head(loader);
  if (head.size() < 5 || head.compare(0, 4, "\x7f" "ELF") != 0) return false;
  return head[4] == (sizeof(void*) == 8 ? 2 : 1);
}

}  // namespace norv
