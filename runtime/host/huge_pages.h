// Big blocks filled at once (a packed module's bytecode, a large source) take
// a page fault for every 4 KiB page they touch; backed by huge pages, where the
// system offers them, they take one for every 2 MiB. Only for blocks written
// whole: a block that fills slowly (a growing array) would hold more memory.
#pragma once

#include <cstddef>

namespace norv {

// Blocks from this size on are worth asking for.
constexpr std::size_t kHugePageWorthy = std::size_t{4} << 20;

// Asks for huge pages under the whole 2 MiB stretches of `block`; a hint,
// ignored where the system has none to give.
void prefer_huge_pages(void* block, std::size_t size);

}  // namespace norv
