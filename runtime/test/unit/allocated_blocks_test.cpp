#include "memory/allocated_blocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace norv {
namespace {

// Blocks told back in any order and any number at once keep their own sizes,
// past the few the table holds without allocating; each is told once.
TEST(NotedBlocks, EachBlockTellsItsOwnSizeOnce) {
  for (size_t outstanding : {1, 8, 9, 40}) {
    SCOPED_TRACE(outstanding);
    std::vector<void*> blocks;
    for (size_t i = 0; i < outstanding; ++i) blocks.push_back(allocate_noted_block(static_cast<uint32_t>(i * 3)));
    // Every other block first, then the rest from the back.
    for (size_t pass = 0; pass < 2; ++pass) {
      for (size_t k = 0; k < outstanding; ++k) {
        size_t i = pass == 0 ? k : outstanding - 1 - k;
        if (i % 2 != pass) continue;
        EXPECT_EQ(take_noted_size(blocks[i]), i * 3);
        EXPECT_EQ(take_noted_size(blocks[i]), std::nullopt);
      }
    }
    for (void* block : blocks) std::free(block);
  }
  int not_noted = 0;
  EXPECT_EQ(take_noted_size(&not_noted), std::nullopt);
}

}  // namespace
}  // namespace norv
