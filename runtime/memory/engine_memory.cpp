/*
 * Supplies the engine's malloc, free, realloc and usable-size functions, and sends each request to
 * one of three sources: the shared start stretch, the runtime's own small blocks, or malloc with a
 * 16-byte size header. Every allocation first passes `allowed`, which compares malloc_size with
 * malloc_limit and, once past the limit, asks find_limit a single time or grants the
 * small-allocation reserve. Free, realloc and usable-size tell the sources apart by address alone:
 * start blocks by their range, small blocks by the chunk map, and anything else is read as
 * malloc's header. new_engine_heap builds the EngineHeap that every function reaches through
 * JSMallocState's opaque.
 */
#include "memory/engine_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "memory/small_blocks.h"
#include "memory/start_blocks.h"

#if defined(__SANITIZE_ADDRESS__)
#define NORV_PLAIN_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORV_PLAIN_MALLOC 1
#endif
#endif

namespace norv {
namespace {

// A block from malloc starts with its size; 16 bytes keep malloc's alignment.
constexpr size_t kHeader = 16;
// Past the limit, allocations up to kSmall bytes may use up to kReserve more.
constexpr size_t kSmall = 4096;
constexpr size_t kReserve = 256 * 1024;

EngineHeap* engine_heap_of(const JSMallocState* s) { return static_cast<EngineHeap*>(s->opaque); }

// Past the limit first set: the limit found then, or the reserve.
[[gnu::noinline]] bool allowed_past_limit(JSMallocState* s, size_t request, size_t after) {
  EngineHeap* engine = engine_heap_of(s);
  // find_limit is cleared before it is called, so the system is asked once; e.g. a first limit of
  // 64 MiB, found 4 GiB, lets a total of 70 MiB through.
  if (size_t (*find)() = engine->find_limit) {
    engine->find_limit = nullptr;
    s->malloc_limit = find();
    if (after <= s->malloc_limit) return true;
  }
  // With a 100 MiB limit, a 2 KiB request that brings the total to 100 MiB plus 200 KiB passes,
  // while a 5000-byte request is refused.
  return request <= kSmall && after - s->malloc_limit <= kReserve;
}

inline bool allowed(JSMallocState* s, size_t request, size_t growth) {
  size_t after = s->malloc_size + growth;
  // Growth so large that the sum wraps is refused rather than compared.
  if (after < s->malloc_size) return false;  // wrapped
  if (after <= s->malloc_limit) return true;
  return allowed_past_limit(s, request, after);
}

unsigned char* base_of(void* ptr) { return static_cast<unsigned char*>(ptr) - kHeader; }

size_t size_of(const void* ptr) {
  size_t size;
  std::memcpy(&size, static_cast<const unsigned char*>(ptr) - kHeader, sizeof size);
  return size;
}

void* malloc_block(JSMallocState* s, size_t size) {
  // The first test keeps size + kHeader from overflowing before it is used as a growth or a malloc
  // size.
  if (size > SIZE_MAX - kHeader || !allowed(s, size, size + kHeader)) return nullptr;
  auto* base = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!base) return nullptr;
  std::memcpy(base, &size, sizeof size);
  s->malloc_count++;
  s->malloc_size += size + kHeader;
  return base + kHeader;
}

void* engine_malloc(JSMallocState* s, size_t size) {
  EngineHeap* engine = engine_heap_of(s);
  SmallBlocks* heap = engine->blocks;
  if (!heap || size > kLargestSmallBlock) return malloc_block(s, size);
  size_t block_size = small_block_size_for(size);
  // The limit and the totals count the rounded block size; a 100-byte request is charged 112.
  if (!allowed(s, size, block_size)) return nullptr;
  // Start blocks are tried first; once the stretch has no block of this class, the heap's chunks
  // serve it.
  void* block = engine->start ? take_start_block(*engine->start, size) : nullptr;
  if (block || (block = take_small_block(*heap, size))) {
    s->malloc_count++;
    s->malloc_size += block_size;
    return block;
  }
  // No chunk to be had: malloc may still find the few bytes.
  return malloc_block(s, size);
}

// The size of a start block or a small block; 0 for malloc's.
size_t own_block_size(const void* ptr) {
  if (is_start_block(ptr)) return start_block_size(ptr);
  return small_block_size(ptr);
}

void engine_free(JSMallocState* s, void* ptr) {
  if (!ptr) return;
  // The count drops for every source, matching the increments in malloc_block and engine_malloc.
  s->malloc_count--;
  EngineHeap* engine = engine_heap_of(s);
  if (is_start_block(ptr)) {
    s->malloc_size -= give_back_start_block(*engine->start, ptr);
    return;
  }
  // give_back_small_block answers 0 for a pointer outside any chunk, and only then is the pointer
  // taken as malloc's with a header.
  if (size_t block_size = engine->blocks ? give_back_small_block(*engine->blocks, ptr) : 0) {
    s->malloc_size -= block_size;
    return;
  }
  s->malloc_size -= size_of(ptr) + kHeader;
  std::free(base_of(ptr));
}

void* engine_realloc(JSMallocState* s, void* ptr, size_t size) {
  if (!ptr) return size == 0 ? nullptr : engine_malloc(s, size);
  if (size == 0) {
    engine_free(s, ptr);
    return nullptr;
  }
  if (size_t block_size = own_block_size(ptr)) {
    // Within the block's own size class it stays; otherwise it moves.
    if (size <= kLargestSmallBlock && small_block_size_for(size) == block_size) return ptr;
    void* moved = engine_malloc(s, size);
    // Shrinking never fails: without room for the move the block stays.
    if (!moved) return size < block_size ? ptr : nullptr;
    // Copies the smaller of the new size and the old block size.
    std::memcpy(moved, ptr, size < block_size ? size : block_size);
    engine_free(s, ptr);
    return moved;
  }
  size_t old = size_of(ptr);
  // Only growth is checked against the limit, and only by the added bytes; shrinking is always let
  // through.
  if (size > SIZE_MAX - kHeader || (size > old && !allowed(s, size, size - old))) return nullptr;
  auto* base = static_cast<unsigned char*>(std::realloc(base_of(ptr), size + kHeader));
  if (!base) return nullptr;
  std::memcpy(base, &size, sizeof size);
  // The header's 16 bytes were counted already and stay, so only the difference of sizes changes
  // the total.
  s->malloc_size = s->malloc_size - old + size;
  return base + kHeader;
}

size_t engine_usable_size(const void* ptr) {
  if (!ptr) return 0;
  if (size_t block_size = own_block_size(ptr)) return block_size;
  return size_of(ptr);
}

}  // namespace

const JSMallocFunctions kEngineMemoryFunctions = {engine_malloc, engine_free, engine_realloc, engine_usable_size};

EngineHeap* new_engine_heap() {
  auto* heap = new (std::nothrow) EngineHeap;
#ifndef NORV_PLAIN_MALLOC
  if (heap) {
    heap->blocks = new_small_blocks();
    // Start blocks are claimed only with small blocks present; a second heap gets nullptr while
    // the first holds them.
    if (heap->blocks) heap->start = claim_start_blocks();
  }
#endif
  return heap;
}

void free_engine_heap(EngineHeap* heap) {
  if (!heap) return;
  // Both give-back calls accept nullptr, so a heap built without either source is freed the same
  // way.
  give_back_start_blocks(heap->start);
  free_small_blocks(heap->blocks);
  delete heap;
}

}  // namespace norv
