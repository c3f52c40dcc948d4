#include "memory/small_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace norv {
namespace {

constexpr uintptr_t kChunkMask = ~uintptr_t{0xFFFF};

struct Heap {
  SmallBlocks* heap = new_small_blocks();
  ~Heap() { free_small_blocks(heap); }
};

TEST(SmallBlocks, SizesAlignmentAndOwnBlocksOnly) {
  Heap h;
  ASSERT_NE(h.heap, nullptr);
  struct Case {
    size_t request, block;
  } cases[] = {{0, 16},    {1, 16},    {16, 16},   {17, 32},    {100, 112},  {511, 512},
               {512, 512}, {513, 544}, {544, 544}, {1000, 1024}, {1024, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(small_block_size_for(c.request), c.block);
    void* block = take_small_block(*h.heap, c.request);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(small_block_size(block), c.block);
    std::memset(block, 0xAB, c.block);
    EXPECT_EQ(give_back_small_block(*h.heap, block), c.block);
  }
  // Anything else is not ours, whatever lies near it.
  void* plain = std::malloc(64);
  int local = 0;
  EXPECT_EQ(small_block_size(plain), 0u);
  EXPECT_EQ(small_block_size(&local), 0u);
  EXPECT_EQ(small_block_size(nullptr), 0u);
  EXPECT_EQ(give_back_small_block(*h.heap, plain), 0u);
  std::free(plain);
}

TEST(SmallBlocks, BlocksNeverOverlapUnderRandomUse) {
  // A model of which blocks are out, each filled with its own byte: any block
  // handed out twice, or overlapping another, spoils a neighbour's filling.
  Heap h;
  std::mt19937 random(12);
  struct Out {
    unsigned char* p;
    size_t size;
    unsigned char fill;
  };
  std::vector<Out> out;
  auto intact = [](const Out& o) {
    for (size_t i = 0; i < o.size; ++i)
      if (o.p[i] != o.fill) return false;
    return true;
  };
  for (int step = 0; step < 200000; ++step) {
    if (out.empty() || random() % 100 < 55) {
      size_t size = random() % 3 == 0 ? random() % (kLargestSmallBlock + 1) : random() % 96;
      auto* p = static_cast<unsigned char*>(take_small_block(*h.heap, size));
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(small_block_size(p), small_block_size_for(size));
      Out o{p, small_block_size_for(size), static_cast<unsigned char>(step)};
      std::memset(p, o.fill, o.size);
      out.push_back(o);
    } else {
      size_t i = random() % out.size();
      ASSERT_TRUE(intact(out[i])) << "step " << step;
      give_back_small_block(*h.heap, out[i].p);
      out[i] = out.back();
      out.pop_back();
    }
  }
  for (const Out& o : out) EXPECT_TRUE(intact(o));
}

TEST(SmallBlocks, EmptiedChunksServeOtherSizes) {
  // Memory freed by one size must be there for another, not kept per size.
  Heap h;
  std::vector<void*> small;
  std::set<uintptr_t> chunks;
  for (int i = 0; i < 20000; ++i) {
    small.push_back(take_small_block(*h.heap, 16));
    chunks.insert(reinterpret_cast<uintptr_t>(small.back()) & kChunkMask);
  }
  ASSERT_GE(chunks.size(), 5u);
  for (void* p : small) give_back_small_block(*h.heap, p);
  size_t reused = 0;
  std::vector<void*> large;
  for (int i = 0; i < 200; ++i) {
    large.push_back(take_small_block(*h.heap, 1000));
    reused += chunks.count(reinterpret_cast<uintptr_t>(large.back()) & kChunkMask);
  }
  // All but the one chunk kept for 16-byte blocks come back.
  EXPECT_EQ(reused, 200u);
  for (void* p : large) give_back_small_block(*h.heap, p);
}

TEST(SmallBlocks, IdleSegmentsGoBackToMalloc) {
  // About 10 MB of blocks, all freed: what the heap keeps is a segment or
  // two of empty chunks, not the peak; and it serves again afterwards.
  Heap h;
  for (int round = 0; round < 2; ++round) {
    std::vector<unsigned char*> blocks;
    std::set<uintptr_t> chunks;
    for (int i = 0; i < 200000; ++i) {
      auto* p = static_cast<unsigned char*>(take_small_block(*h.heap, 48));
      ASSERT_NE(p, nullptr);
      std::memset(p, static_cast<unsigned char>(i), 48);
      blocks.push_back(p);
      chunks.insert(reinterpret_cast<uintptr_t>(p) & kChunkMask);
    }
    ASSERT_GE(chunks.size(), 140u);
    for (size_t i = 0; i < blocks.size(); ++i) {
      ASSERT_EQ(blocks[i][47], static_cast<unsigned char>(i)) << i;
      give_back_small_block(*h.heap, blocks[i]);
    }
    size_t kept = 0;
    for (uintptr_t chunk : chunks) kept += small_block_size(reinterpret_cast<void*>(chunk + 64)) != 0;
    EXPECT_LE(kept, 3 * 17u) << "of " << chunks.size();
  }
}

TEST(SmallBlocks, FreedHeapsForgetTheirChunks) {
  SmallBlocks* heap = new_small_blocks();
  void* block = take_small_block(*heap, 40);
  ASSERT_EQ(small_block_size(block), 48u);
  free_small_blocks(heap);
  EXPECT_EQ(small_block_size(block), 0u);
}

TEST(SmallBlocks, HeapsOnSeveralThreadsAtOnce) {
  // Each heap is one thread's; the map of chunks they all register in is shared.
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 20; ++round) {
        Heap h;
        std::vector<void*> blocks;
        for (int i = 0; i < 5000; ++i) {
          size_t size = static_cast<size_t>((i * 37 + t) % 1025);
          void* p = take_small_block(*h.heap, size);
          if (!p || small_block_size(p) != small_block_size_for(size)) failures[t]++;
          blocks.push_back(p);
        }
        for (void* p : blocks)
          if (p) give_back_small_block(*h.heap, p);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace norv
