// Small blocks for the engine, which allocates and frees millions of them: one
// size class a chunk, a free list a chunk, no header on a block. A block's chunk
// is found by masking its address; a process-wide map of chunk addresses tells
// our blocks from any other pointer without a lock. A heap belongs to one
// thread at a time; blocks must go back to the heap they came from.
// Taking and giving back are inline: they run for nearly every engine value.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace norv {

// The largest request served here; larger ones are for malloc.
constexpr size_t kLargestSmallBlock = 1024;

// The block size a request of `size` (at most kLargestSmallBlock) gets: a
// multiple of 16, so every block keeps malloc's alignment.
inline size_t small_block_size_for(size_t size) {
  if (size <= 512) return size == 0 ? 16 : (size + 15) & ~size_t{15};
  return (size + 31) & ~size_t{31};
}

namespace small_blocks_detail {

constexpr unsigned kChunkShift = 16;
constexpr size_t kChunkBytes = size_t{1} << kChunkShift;
// Steps of 16 bytes up to 512, of 32 up to 1024.
constexpr unsigned kClasses = 48;

inline unsigned class_of(size_t size) {
  if (size <= 512) return size == 0 ? 0 : static_cast<unsigned>((size + 15) / 16 - 1);
  return static_cast<unsigned>(32 + (size - 513) / 32);
}

inline size_t class_size(unsigned c) { return c < 32 ? (c + 1) * size_t{16} : 512 + (c - 31) * size_t{32}; }

// Sits at the start of its chunk; the blocks follow.
struct Segment;

struct Chunk {
  void* free;   // freed blocks, linked through their first word
  char* bump;   // the first block never handed out
  char* end;    // the end of the last whole block
  Chunk* prev;  // among its class's chunks with room, or among the spare chunks
  Chunk* next;
  Segment* segment;
  size_t size;  // of its blocks
  size_t used;  // blocks out
  unsigned cls;
  bool listed;  // in its class's list of chunks with room
};

inline Chunk* chunk_of(const void* block) {
  return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) & ~(kChunkBytes - 1));
}

// Which 64 KiB stretches of the address space are chunks: a bit each, in
// leaves of 4 GiB made on first use and kept for the process's life.
constexpr unsigned kAddressBits = sizeof(void*) == 4 ? 32 : 48;
constexpr unsigned kLeafBits = 16;
constexpr unsigned kTopBits = kAddressBits - kChunkShift - kLeafBits;
constexpr unsigned kWordBits = sizeof(uintptr_t) * 8;

struct Leaf {
  std::atomic<uintptr_t> words[(size_t{1} << kLeafBits) / kWordBits] = {};
};

extern std::atomic<Leaf*> chunk_map[size_t{1} << kTopBits];

inline bool in_map_range(uintptr_t key) {
  if constexpr (kTopBits + kLeafBits >= sizeof(uintptr_t) * 8) return true;
  else return (key >> (kTopBits + kLeafBits)) == 0;
}

inline bool is_chunk(const void* p) {
  uintptr_t key = reinterpret_cast<uintptr_t>(p) >> kChunkShift;
  if (!in_map_range(key)) return false;
  Leaf* leaf = chunk_map[key >> kLeafBits].load(std::memory_order_acquire);
  if (!leaf) return false;
  uintptr_t bit = key & ((uintptr_t{1} << kLeafBits) - 1);
  return (leaf->words[bit / kWordBits].load(std::memory_order_relaxed) >> (bit % kWordBits)) & 1;
}

}  // namespace small_blocks_detail

struct SmallBlocks {
  small_blocks_detail::Chunk* room[small_blocks_detail::kClasses] = {};  // per class, chunks with a block to give
  small_blocks_detail::Chunk* spare = nullptr;  // empty chunks, for any class
  size_t spare_count = 0;
  char* uncut = nullptr;  // chunks of the newest segment not yet used
  char* uncut_end = nullptr;
  small_blocks_detail::Segment* segments = nullptr;
};

// A new, empty heap; nullptr when even that cannot be had.
SmallBlocks* new_small_blocks();

// Releases every chunk of `heap` (and any block still out with it). A heap
// also gives a segment back to malloc once none of its chunks holds a block,
// while it keeps another segment's worth of empty chunks.
void free_small_blocks(SmallBlocks* heap);

// What take_small_block and give_back_small_block do when a chunk fills,
// empties or runs out.
void* take_small_block_slowly(SmallBlocks& heap, size_t size);
void settle_chunk(SmallBlocks& heap, small_blocks_detail::Chunk* chunk);

// A block of small_block_size_for(size) bytes; nullptr when no chunk can be had.
inline void* take_small_block(SmallBlocks& heap, size_t size) {
  small_blocks_detail::Chunk* c = heap.room[small_blocks_detail::class_of(size)];
  if (c) {
    // The common case: the chunk at hand still has room after this block.
    void* block = c->free;
    if (block) {
      void* next = *static_cast<void**>(block);
      if (next || c->bump != c->end) {
        c->free = next;
        ++c->used;
        return block;
      }
    } else if (static_cast<size_t>(c->end - c->bump) > c->size) {
      block = c->bump;
      c->bump += c->size;
      ++c->used;
      return block;
    }
  }
  return take_small_block_slowly(heap, size);
}

// Puts `block` back if it came from take_small_block on this heap, and says
// its size; 0 for a block of malloc's, left alone.
inline size_t give_back_small_block(SmallBlocks& heap, void* block) {
  if (!small_blocks_detail::is_chunk(block)) return 0;
  small_blocks_detail::Chunk* c = small_blocks_detail::chunk_of(block);
  size_t size = c->size;
  *static_cast<void**>(block) = c->free;
  c->free = block;
  if (--c->used == 0 || !c->listed) settle_chunk(heap, c);
  return size;
}

// The size of a block from take_small_block (of any heap still alive); 0 for
// any other pointer.
inline size_t small_block_size(const void* block) {
  return small_blocks_detail::is_chunk(block) ? small_blocks_detail::chunk_of(block)->size : 0;
}

}  // namespace norv
