#include "memory/small_blocks.h"

#include <cstdlib>
#include <new>

namespace norv {

using namespace small_blocks_detail;

// After the last chunk of its segment.
struct small_blocks_detail::Segment {
  void* raw;  // what malloc gave
  Segment* prev;
  Segment* next;
  size_t chunks;
  size_t in_use;  // chunks that serve a size class
};

// Atomic, so that heaps on several threads may share it without a lock.
std::atomic<Leaf*> small_blocks_detail::chunk_map[size_t{1} << kTopBits];

namespace {

// Chunks are cut from segments of about two mebibytes taken from malloc: a
// start-up touches some thirty size classes, a chunk each, and one segment
// holds them all (each segment is a mapping to make and to undo).
constexpr size_t kSegmentChunks = 32;
constexpr size_t kChunkHeader = (sizeof(Chunk) + 15) & ~size_t{15};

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

char* first_chunk(Segment* s) { return reinterpret_cast<char*>(s) - s->chunks * kChunkBytes; }

void unmark_segment(Segment* s) {
  for (size_t i = 0; i < s->chunks; ++i) mark_chunk(first_chunk(s) + i * kChunkBytes, false);
}

bool add_segment(SmallBlocks& heap) {
  const size_t bytes = (kSegmentChunks + 1) * kChunkBytes + sizeof(Segment) + alignof(Segment);
  void* raw = std::malloc(bytes);
  if (!raw) return false;
  uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + kChunkBytes - 1) & ~(kChunkBytes - 1);
  uintptr_t end = reinterpret_cast<uintptr_t>(raw) + bytes - sizeof(Segment) - alignof(Segment);
  size_t chunks = (end - start) / kChunkBytes;
  auto* segment = reinterpret_cast<Segment*>(start + chunks * kChunkBytes);
  *segment = {raw, nullptr, heap.segments, chunks, 0};
  for (size_t i = 0; i < chunks; ++i) {
    if (!mark_chunk(reinterpret_cast<void*>(start + i * kChunkBytes), true)) {
      unmark_segment(segment);
      std::free(raw);
      return false;
    }
  }
  if (heap.segments) heap.segments->prev = segment;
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

void add_spare(SmallBlocks& heap, Chunk* c) {
  c->prev = nullptr;
  c->next = heap.spare;
  if (c->next) c->next->prev = c;
  heap.spare = c;
  ++heap.spare_count;
}

void take_spare(SmallBlocks& heap, Chunk* c) {
  if (c->prev) c->prev->next = c->next;
  else heap.spare = c->next;
  if (c->next) c->next->prev = c->prev;
  --heap.spare_count;
}

// A segment none of whose chunks serves a class goes back to malloc, unless
// chunks are still being cut from it or too few other empty chunks would be left.
void release_if_idle(SmallBlocks& heap, Segment* s) {
  if (s->in_use != 0 || (s == heap.segments && heap.uncut != heap.uncut_end)) return;
  if (heap.spare_count < s->chunks + kSegmentChunks) return;
  for (size_t i = 0; i < s->chunks; ++i) take_spare(heap, reinterpret_cast<Chunk*>(first_chunk(s) + i * kChunkBytes));
  if (s->prev) s->prev->next = s->next;
  else heap.segments = s->next;
  if (s->next) s->next->prev = s->prev;
  unmark_segment(s);
  std::free(s->raw);
}

Chunk* add_chunk(SmallBlocks& heap, unsigned cls) {
  Chunk* c = heap.spare;
  if (c) {
    take_spare(heap, c);
  } else {
    if (heap.uncut == heap.uncut_end && !add_segment(heap)) return nullptr;
    c = reinterpret_cast<Chunk*>(heap.uncut);
    c->segment = heap.segments;
    heap.uncut += kChunkBytes;
  }
  ++c->segment->in_use;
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

void* take_small_block_slowly(SmallBlocks& heap, size_t size) {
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

void settle_chunk(SmallBlocks& heap, Chunk* c) {
  if (!c->listed) {
    list_front(heap, c);
  } else if (c->used == 0 && (c->prev || c->next)) {
    // Empty and not its class's only chunk with room: any class may have it.
    unlist(heap, c);
    add_spare(heap, c);
    --c->segment->in_use;
    release_if_idle(heap, c->segment);
  }
}

}  // namespace norv
