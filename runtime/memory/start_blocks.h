// The first small blocks of a run, packed side by side whatever their size: a
// start makes a few hundred blocks of some twenty-five sizes, and a chunk of
// its own for each size would touch a page each. They come from one stretch of
// the library's zero-filled memory, which costs nothing until touched and takes
// no call to the system; one heap at a time has it. A block's size class sits
// in a byte map beside the stretch, so a block is known as one of these, and
// its size found, by its address alone. A freed block waits on its class's list
// for the next request of that class; once the stretch is used up, only those
// blocks are handed out again. Taking and giving back are inline: they run for
// most of a short run's engine values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "memory/small_blocks.h"

namespace norv {

namespace start_blocks_detail {

constexpr size_t kBytes = 128 * 1024;
constexpr size_t kGranule = 16;

extern unsigned char stretch[kBytes];
extern unsigned char classes[kBytes / kGranule];  // by a block's granule in the stretch

inline size_t granule_of(const void* block) {
  return (reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(stretch)) / kGranule;
}

}  // namespace start_blocks_detail

struct StartBlocks {
  void* free[small_blocks_detail::kClasses] = {};  // freed blocks, linked through their first word
  unsigned char* bump = start_blocks_detail::stretch;  // the first byte never handed out
};

// The start blocks, for one heap until it gives them back; nullptr while
// another heap has them.
StartBlocks* claim_start_blocks();
void give_back_start_blocks(StartBlocks* blocks);

inline bool is_start_block(const void* block) {
  using namespace start_blocks_detail;
  return reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(stretch) < kBytes;
}

// The size of a start block.
inline size_t start_block_size(const void* block) {
  using namespace start_blocks_detail;
  return small_blocks_detail::class_size(classes[granule_of(block)]);
}

// A block of small_block_size_for(size) bytes (size at most
// kLargestSmallBlock); nullptr when none of that size is left.
inline void* take_start_block(StartBlocks& b, size_t size) {
  using namespace start_blocks_detail;
  unsigned cls = small_blocks_detail::class_of(size);
  if (void* block = b.free[cls]) {
    b.free[cls] = *static_cast<void**>(block);
    return block;
  }
  size_t bytes = small_blocks_detail::class_size(cls);
  if (static_cast<size_t>(stretch + kBytes - b.bump) < bytes) return nullptr;
  unsigned char* block = b.bump;
  b.bump += bytes;
  classes[granule_of(block)] = static_cast<unsigned char>(cls);
  return block;
}

// Puts a start block back and says its size.
inline size_t give_back_start_block(StartBlocks& b, void* block) {
  unsigned cls = start_blocks_detail::classes[start_blocks_detail::granule_of(block)];
  *static_cast<void**>(block) = b.free[cls];
  b.free[cls] = block;
  return small_blocks_detail::class_size(cls);
}

}  // namespace norv
