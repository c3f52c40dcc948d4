#include "small_blocks.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace norv {
namespace {

constexpr unsigned kChunkShift = 16;
constexpr size_t kChunkBytes = size_t{1} << kChunkShift;
// Chunks are cut from segments of about a mebibyte taken from malloc.
constexpr size_t kSegmentChunks = 16;
// Steps of 16 bytes up to 512, of 32 up to 1024.
constexpr unsigned kClasses = 48;

unsigned class_of(size_t size) {
  if (size <= 512) return size == 0 ? 0 : static_cast<unsigned>((size + 15) / 16 - 1);
  return static_cast<unsigned>(32 + (size - 513) / 32);
}

size_t class_size(unsigned c) { return c < 32 ? (c + 1) * size_t{16} : 512 + (c - 31) * size_t{32}; }

// Sits at the start of its chunk; the blocks follow.
struct Chunk {
  void* free;   // freed blocks, linked through their first word
  char* bump;   // the first block never handed out
  char* end;    // the end of the last whole block
  Chunk* prev;  // among its class's chunks with room (next also links spare chunks)
  Chunk* next;
  size_t size;  // of its blocks
  size_t used;  // blocks out
  unsigned cls;
  bool listed;  // in its class's list of chunks with room
};
constexpr size_t kChunkHeader = (sizeof(Chunk) + 15) & ~size_t{15};

// After the last chunk of its segment.
struct Segment {
  void* raw;  // what malloc gave
  Segment* next;
  size_t chunks;
};

Chunk* chunk_of(const void* block) {
  return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) & ~(kChunkBytes - 1));
}

// Which 64 KiB stretches of the address space are chunks: a bit each, in
// leaves of 4 GiB made on first use and kept for the process's life.
// Atomic, so that heaps on several threads may share it without a lock.
constexpr unsigned kAddressBits = sizeof(void*) == 4 ? 32 : 48;
constexpr unsigned kLeafBits = 16;
constexpr unsigned kTopBits = kAddressBits - kChunkShift - kLeafBits;
constexpr unsigned kWordBits = sizeof(uintptr_t) * 8;

struct Leaf {
  std::atomic<uintptr_t> words[(size_t{1} << kLeafBits) / kWordBits] = {};
};

std::atomic<Leaf*> chunk_map[size_t{1} << kTopBits];

bool in_map_range(uintptr_t key) { return kTopBits + kLeafBits >= sizeof(uintptr_t) * 8 || (key >> (kTopBits + kLeafBits)) == 0; }

bool is_chunk(const void* p) {
  uintptr_t key = reinterpret_cast<uintptr_t>(p) >> kChunkShift;
  if (!in_map_range(key)) return false;
  Leaf* leaf = chunk_map[key >> kLeafBits].load(std::memory_order_acquire);
  if (!leaf) return false;
  uintptr_t bit = key & ((uintptr_t{1} << kLeafBits) - 1);
  return (leaf->words[bit / kWordBits].load(std::memory_order_relaxed) >> (bit % kWordBits)) & 1;
}

// Marks or clears `chunk`; false when the map has no room for it.
bool mark_chunk(const void* chunk, bool on) {
  uintptr_t key = reinterpret_cast<uintptr_t>(chunk) >> kChunkShift;
  if (!in_map_range(key)) return false;
  std::atomic<Leaf*>& slot = chunk_map[key >> kLeafBits];
  Leaf* leaf = slot.load(std::memory_order_acquire);
  if (!leaf) {
    if (!on) return true;
    Leaf* made = new (std::nothrow) Leaf;
    if (!made) return false;
    if (slot.compare_exchange_strong(leaf, made, std::memory_order_acq_rel)) {
      leaf = made;
    } else {
      delete made;  // another thread's leaf won
    }
  }
  uintptr_t bit = key & ((uintptr_t{1} << kLeafBits) - 1);
  uintptr_t mask = uintptr_t{1} << (bit % kWordBits);
  if (on) {
    leaf->words[bit / kWordBits].fetch_or(mask, std::memory_order_relaxed);
  } else {
    leaf->words[bit / kWordBits].fetch_and(~mask, std::memory_order_relaxed);
  }
  return true;
}

}  // namespace

struct SmallBlocks {
  Chunk* room[kClasses] = {};  // per class, chunks with a block to give
  Chunk* spare = nullptr;      // empty chunks, for any class
  char* uncut = nullptr;       // chunks of the newest segment not yet used
  char* uncut_end = nullptr;
  Segment* segments = nullptr;
};

namespace {

void unmark_segment(Segment* s) {
  char* first = reinterpret_cast<char*>(s) - s->chunks * kChunkBytes;
  for (size_t i = 0; i < s->chunks; ++i) mark_chunk(first + i * kChunkBytes, false);
}

bool add_segment(SmallBlocks& heap) {
  const size_t bytes = (kSegmentChunks + 1) * kChunkBytes + sizeof(Segment) + alignof(Segment);
  void* raw = std::malloc(bytes);
  if (!raw) return false;
  uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + kChunkBytes - 1) & ~(kChunkBytes - 1);
  uintptr_t end = reinterpret_cast<uintptr_t>(raw) + bytes - sizeof(Segment) - alignof(Segment);
  size_t chunks = (end - start) / kChunkBytes;
  auto* segment = reinterpret_cast<Segment*>(start + chunks * kChunkBytes);
  *segment = {raw, heap.segments, 0};
  for (; segment->chunks < chunks; ++segment->chunks) {
    if (!mark_chunk(reinterpret_cast<void*>(start + segment->chunks * kChunkBytes), true)) {
      unmark_segment(segment);
      std::free(raw);
      return false;
    }
  }
  heap.segments = segment;
  heap.uncut = reinterpret_cast<char*>(start);
  heap.uncut_end = heap.uncut + chunks * kChunkBytes;
  return true;
}

void list_front(SmallBlocks& heap, Chunk* c) {
  c->prev = nullptr;
  c->next = heap.room[c->cls];
  if (c->next) c->next->prev = c;
  heap.room[c->cls] = c;
  c->listed = true;
}

void unlist(SmallBlocks& heap, Chunk* c) {
  if (c->prev) c->prev->next = c->next;
  else heap.room[c->cls] = c->next;
  if (c->next) c->next->prev = c->prev;
  c->listed = false;
}

// Out of line: kept off the path that takes a block from a chunk at hand.
[[gnu::noinline]] Chunk* add_chunk(SmallBlocks& heap, unsigned cls) {
  Chunk* c = heap.spare;
  if (c) {
    heap.spare = c->next;
  } else {
    if (heap.uncut == heap.uncut_end && !add_segment(heap)) return nullptr;
    c = reinterpret_cast<Chunk*>(heap.uncut);
    heap.uncut += kChunkBytes;
  }
  c->free = nullptr;
  c->size = class_size(cls);
  c->bump = reinterpret_cast<char*>(c) + kChunkHeader;
  c->end = c->bump + (kChunkBytes - kChunkHeader) / c->size * c->size;
  c->used = 0;
  c->cls = cls;
  list_front(heap, c);
  return c;
}

}  // namespace

SmallBlocks* new_small_blocks() { return new (std::nothrow) SmallBlocks; }

void free_small_blocks(SmallBlocks* heap) {
  if (!heap) return;
  for (Segment* s = heap->segments; s;) {
    Segment* next = s->next;
    unmark_segment(s);
    std::free(s->raw);
    s = next;
  }
  delete heap;
}

void* take_small_block(SmallBlocks& heap, size_t size) {
  unsigned cls = class_of(size);
  Chunk* c = heap.room[cls];
  if (!c && !(c = add_chunk(heap, cls))) return nullptr;
  void* block;
  if (c->free) {
    block = c->free;
    c->free = *static_cast<void**>(block);
  } else {
    block = c->bump;
    c->bump += c->size;
  }
  ++c->used;
  if (!c->free && c->bump == c->end) unlist(heap, c);
  return block;
}

size_t give_back_small_block(SmallBlocks& heap, void* block) {
  if (!is_chunk(block)) return 0;
  Chunk* c = chunk_of(block);
  *static_cast<void**>(block) = c->free;
  c->free = block;
  --c->used;
  if (!c->listed) {
    list_front(heap, c);
  } else if (c->used == 0 && (c->prev || c->next)) {
    // Empty and not its class's only chunk with room: any class may have it.
    unlist(heap, c);
    c->next = heap.spare;
    heap.spare = c;
  }
  return c->size;
}

size_t small_block_size(const void* block) { return block && is_chunk(block) ? chunk_of(block)->size : 0; }

}  // namespace norv
