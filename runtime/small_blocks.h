// Small blocks for the engine, which allocates and frees millions of them: one
// size class a chunk, a free list a chunk, no header on a block. A block's chunk
// is found by masking its address; a process-wide map of chunk addresses tells
// our blocks from any other pointer without a lock. A heap belongs to one
// thread at a time; blocks must go back to the heap they came from.
#pragma once

#include <cstddef>

namespace norv {

struct SmallBlocks;

// The largest request served here; larger ones are for malloc.
constexpr size_t kLargestSmallBlock = 1024;

// The block size a request of `size` (at most kLargestSmallBlock) gets: a
// multiple of 16, so every block keeps malloc's alignment.
inline size_t small_block_size_for(size_t size) {
  if (size <= 512) return size == 0 ? 16 : (size + 15) & ~size_t{15};
  return (size + 31) & ~size_t{31};
}

// A new, empty heap; nullptr when even that cannot be had.
SmallBlocks* new_small_blocks();

// Releases every chunk of `heap` (and any block still out with it).
void free_small_blocks(SmallBlocks* heap);

// A block of small_block_size_for(size) bytes; nullptr when no chunk can be had.
void* take_small_block(SmallBlocks& heap, size_t size);

// Puts `block` back if it came from take_small_block on this heap, and says
// its size; 0 for a block of malloc's, left alone.
size_t give_back_small_block(SmallBlocks& heap, void* block);

// The size of a block from take_small_block (of any heap still alive); 0 for
// any other pointer.
size_t small_block_size(const void* block);

}  // namespace norv
