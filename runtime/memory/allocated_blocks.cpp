#include "memory/allocated_blocks.h"

#include <array>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "host/huge_pages.h"
#include "memory/libuv_mutex.h"

namespace norv {
namespace {

using Noted = std::pair<const void*, std::size_t>;

// A provider's block is told back right after it was filled, so few are ever
// outstanding: a handful of slots hold them without allocating, as the map
// alone did twice for every module read. The map takes what does not fit.
struct NotedSizes {
  LibuvMutex lock;  // an embedder may call norv_alloc from any thread
  std::array<Noted, 8> recent{};
  std::unordered_map<const void*, std::size_t> others;
};

NotedSizes& noted() {
  static NotedSizes sizes;
  return sizes;
}

}  // namespace

void* allocate_noted_block(std::uint32_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) return nullptr;
  if (size >= kHugePageWorthy) prefer_huge_pages(block, size);
  NotedSizes& n = noted();
  LibuvLock hold(n.lock);
  // A block freed without being handed back leaves its entry; the address
  // coming round again replaces it.
  Noted* free_slot = nullptr;
  for (Noted& slot : n.recent) {
    if (slot.first == block) {
      slot.second = size;
      return block;
    }
    if (!slot.first && !free_slot) free_slot = &slot;
  }
  try {
    auto found = n.others.find(block);
    if (found != n.others.end()) found->second = size;
    else if (free_slot) *free_slot = {block, size};
    else n.others.emplace(block, size);
  } catch (...) {
    // Unnoted, the block still works: its length is then taken up to its first zero.
  }
  return block;
}

std::optional<std::size_t> take_noted_size(const void* block) {
  NotedSizes& n = noted();
  LibuvLock hold(n.lock);
  for (Noted& slot : n.recent) {
    if (slot.first == block) {
      std::size_t size = slot.second;
      slot = {};
      return size;
    }
  }
  auto found = n.others.find(block);
  if (found == n.others.end()) return std::nullopt;
  std::size_t size = found->second;
  n.others.erase(found);
  return size;
}

}  // namespace norv
