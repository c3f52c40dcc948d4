/*
 * Holds the single stretch of start blocks and its class map, with a flag that lets only one heap
 * at a time claim them.
 */
#include "memory/start_blocks.h"

#include <atomic>

namespace norv {

alignas(16) unsigned char start_blocks_detail::stretch[kBytes];
unsigned char start_blocks_detail::classes[kBytes / kGranule];

namespace {

StartBlocks the_blocks;
std::atomic<bool> claimed{false};

}  // namespace

StartBlocks* claim_start_blocks() {
  bool expected = false;
  if (!claimed.compare_exchange_strong(expected, true, std::memory_order_acquire)) return nullptr;
  // Each claim starts again at the stretch's beginning with empty free lists.
  the_blocks = StartBlocks{};
  return &the_blocks;
}

void give_back_start_blocks(StartBlocks* blocks) {
  if (blocks) claimed.store(false, std::memory_order_release);
}

}  // namespace norv
