/*
 * Advises huge pages for the whole 2 MiB stretches inside a block, where the system defines
 * MADV_HUGEPAGE.
 */
#include "host/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace norv {

void prefer_huge_pages(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  // E.g. start 0x1FF000 and size 6 MiB give first 0x200000 and end 0x600000, so 4 MiB is advised.
  const std::uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (start + size) & ~(kHuge - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace norv
