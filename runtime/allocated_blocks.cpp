#include "allocated_blocks.h"

#include <cstdlib>
#include <unordered_map>

#include "huge_pages.h"
#include "libuv_mutex.h"

namespace norv {
namespace {

// An embedder may call norv_alloc from any thread.
LibuvMutex& table_lock() {
  static LibuvMutex lock;
  return lock;
}

std::unordered_map<const void*, std::size_t>& table() {
  static std::unordered_map<const void*, std::size_t> sizes;
  return sizes;
}

}  // namespace

void* allocate_noted_block(std::uint32_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) return nullptr;
  if (size >= kHugePageWorthy) prefer_huge_pages(block, size);
  try {
    LibuvLock hold(table_lock());
    // A block freed without being handed back leaves its entry; the address
    // coming round again replaces it.
    table()[block] = size;
  } catch (...) {
    // Unnoted, the block still works: its length is then taken up to its first zero.
  }
  return block;
}

std::optional<std::size_t> take_noted_size(const void* block) {
  LibuvLock hold(table_lock());
  auto found = table().find(block);
  if (found == table().end()) return std::nullopt;
  std::size_t size = found->second;
  table().erase(found);
  return size;
}

}  // namespace norv
