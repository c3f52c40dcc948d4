#include "host/huge_pages.h"

namespace norv {

// Large pages on Windows need a privilege that programs do not hold.
void prefer_huge_pages(void*, std::size_t) {}

}  // namespace norv
