#include "memory/engine_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "memory/small_blocks.h"
#include "memory/start_blocks.h"

namespace norv {
namespace {

const JSMallocFunctions& f = kEngineMemoryFunctions;

// The engine's view of one heap: with the small-block heap, and plain malloc
// (as sanitizer builds run), which must behave alike.
struct State : testing::TestWithParam<bool> {
  EngineHeap engine{GetParam() ? new_small_blocks() : nullptr};
  SmallBlocks* heap = engine.blocks;
  JSMallocState s{0, 0, static_cast<size_t>(-1), &engine};
  ~State() override { free_small_blocks(heap); }

  // What the engine is charged for a block of `size`.
  size_t charge(size_t size) const {
    return heap && size <= kLargestSmallBlock ? small_block_size_for(size) : size + 16;
  }
};

std::string heap_name(const testing::TestParamInfo<bool>& param) { return param.param ? "SmallBlocks" : "PlainMalloc"; }
INSTANTIATE_TEST_SUITE_P(Heaps, State, testing::Bool(), heap_name);

bool filled(const void* p, size_t size, unsigned char c) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != c) return false;
  return true;
}

TEST_P(State, ChargesEachBlockAndGivesItAllBack) {
  const size_t sizes[] = {0, 1, 24, 500, 1024, 1025, 4096, 100000};
  std::vector<void*> blocks;
  size_t charged = 0;
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    void* p = f.js_malloc(&s, size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    size_t usable = f.js_malloc_usable_size(p);
    EXPECT_GE(usable, size);
    EXPECT_EQ(usable, heap && size <= kLargestSmallBlock ? small_block_size_for(size) : size);
    std::memset(p, 0x5A, usable);
    charged += charge(size);
    blocks.push_back(p);
    EXPECT_EQ(s.malloc_count, blocks.size());
    EXPECT_EQ(s.malloc_size, charged);
  }
  for (void* p : blocks) f.js_free(&s, p);
  f.js_free(&s, nullptr);
  EXPECT_EQ(s.malloc_count, 0u);
  EXPECT_EQ(s.malloc_size, 0u);
}

TEST_P(State, ReallocKeepsTheContentsAcrossEverySize) {
  const size_t steps[] = {10, 20, 100, 1024, 3000, 70000, 500, 8, 2000, 16};
  void* p = f.js_realloc(&s, nullptr, 4);
  ASSERT_NE(p, nullptr);
  size_t size = 4;
  std::memset(p, static_cast<int>(size), size);
  for (size_t next : steps) {
    SCOPED_TRACE(next);
    void* q = f.js_realloc(&s, p, next);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(filled(q, std::min(size, next), static_cast<unsigned char>(size % 251)));
    EXPECT_GE(f.js_malloc_usable_size(q), next);
    EXPECT_EQ(s.malloc_count, 1u);
    // A small block moves to the size class that fits; a malloc block stays one.
    size_t small = small_block_size(q);
    EXPECT_EQ(s.malloc_size, small ? small : next + 16);
    if (small) {
      EXPECT_EQ(small, small_block_size_for(next));
    }
    p = q;
    size = next;
    std::memset(p, static_cast<int>(size % 251), size);
  }
  EXPECT_EQ(f.js_realloc(&s, p, 0), nullptr);
  EXPECT_EQ(s.malloc_count, 0u);
  EXPECT_EQ(s.malloc_size, 0u);
  EXPECT_EQ(f.js_realloc(&s, nullptr, 0), nullptr);
}

TEST_P(State, SmallBlocksGrowInPlaceWithinTheirSize) {
  if (!heap) GTEST_SKIP() << "plain malloc decides for itself";
  void* p = f.js_malloc(&s, 33);
  size_t charged = s.malloc_size;
  EXPECT_EQ(f.js_realloc(&s, p, 48), p);
  EXPECT_EQ(s.malloc_size, charged);
  void* q = f.js_realloc(&s, p, 49);
  EXPECT_NE(q, p);
  EXPECT_EQ(s.malloc_size, 64u);
  f.js_free(&s, q);
}

TEST_P(State, PastTheLimitOnlySmallBlocksUseTheReserve) {
  s.malloc_limit = 1 << 20;
  EXPECT_EQ(f.js_malloc(&s, 2 << 20), nullptr);
  void* big = f.js_malloc(&s, 900 * 1024);
  ASSERT_NE(big, nullptr);
  // Growing past the limit fails and leaves the block as it was.
  std::memset(big, 7, 900 * 1024);
  EXPECT_EQ(f.js_realloc(&s, big, 1100 * 1024), nullptr);
  EXPECT_TRUE(filled(big, 900 * 1024, 7));
  // Up to the limit, then 256 KiB more for small blocks only.
  std::vector<void*> small;
  while (void* p = f.js_malloc(&s, 1000)) small.push_back(p);
  EXPECT_GT(s.malloc_size, s.malloc_limit);
  EXPECT_LE(s.malloc_size, s.malloc_limit + 256 * 1024);
  EXPECT_GT(s.malloc_size + 2 * 1024, s.malloc_limit + 256 * 1024);
  size_t count = s.malloc_count;
  EXPECT_EQ(f.js_malloc(&s, 5000), nullptr);
  EXPECT_EQ(s.malloc_count, count);
  // Even with nothing left, a block can always shrink.
  void* last = small.back();
  while (void* p = f.js_malloc(&s, 1)) small.push_back(p);
  size_t charged = s.malloc_size;
  std::memset(last, 3, 100);
  void* shrunk = f.js_realloc(&s, last, 100);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_TRUE(filled(shrunk, 100, 3));
  EXPECT_LE(s.malloc_size, charged);
  std::replace(small.begin(), small.end(), last, shrunk);
  for (void* p : small) f.js_free(&s, p);
  f.js_free(&s, big);
  EXPECT_EQ(s.malloc_size, 0u);
}

TEST_P(State, TheFirstSmallBlocksLieSideBySideUntilTheirStretchIsUsedUp) {
  if (!heap) GTEST_SKIP() << "plain malloc decides for itself";
  engine.start = claim_start_blocks();
  ASSERT_NE(engine.start, nullptr);
  EXPECT_EQ(claim_start_blocks(), nullptr) << "one heap at a time";
  // Sizes of many classes, packed one after another.
  const size_t sizes[] = {24, 100, 8, 1000, 40, 513};
  std::vector<unsigned char*> first;
  size_t charged = 0;
  for (size_t size : sizes) {
    auto* p = static_cast<unsigned char*>(f.js_malloc(&s, size));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(is_start_block(p));
    if (!first.empty()) {
      EXPECT_EQ(p, first.back() + small_block_size_for(f.js_malloc_usable_size(first.back())));
    }
    EXPECT_EQ(f.js_malloc_usable_size(p), small_block_size_for(size));
    charged += small_block_size_for(size);
    EXPECT_EQ(s.malloc_size, charged);
    std::memset(p, static_cast<int>(size), size);
    first.push_back(p);
  }
  // A freed block serves the next request of its class.
  f.js_free(&s, first[1]);
  EXPECT_EQ(f.js_malloc(&s, 97), first[1]);
  // Growing moves a block to the class that fits, keeping what it holds.
  void* grown = f.js_realloc(&s, first[2], 300);
  ASSERT_NE(grown, nullptr);
  EXPECT_TRUE(filled(grown, 8, 8));
  first[2] = static_cast<unsigned char*>(grown);
  // Once the stretch is used up, requests go to the small-block chunks.
  std::vector<void*> rest;
  void* p;
  while (is_start_block(p = f.js_malloc(&s, 1024))) rest.push_back(p);
  EXPECT_GT(rest.size(), 100u);
  EXPECT_NE(small_block_size(p), 0u);
  rest.push_back(p);
  // A start block freed now is handed out again.
  f.js_free(&s, rest.front());
  EXPECT_EQ(f.js_malloc(&s, 1000), rest.front());
  for (void* q : rest) f.js_free(&s, q);
  for (unsigned char* q : first) f.js_free(&s, q);
  EXPECT_EQ(s.malloc_count, 0u);
  EXPECT_EQ(s.malloc_size, 0u);
  give_back_start_blocks(engine.start);
  engine.start = claim_start_blocks();
  EXPECT_NE(engine.start, nullptr) << "given back, they may be had again";
  give_back_start_blocks(engine.start);
  engine.start = nullptr;
}

TEST_P(State, AStandInLimitGivesWayToTheOneFoundWhenReached) {
  static size_t found;
  struct Case {
    size_t found;
    bool big_block_fits;
  } cases[] = {{4 << 20, true}, {512 << 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found);
    found = c.found;
    s.malloc_limit = 1 << 20;
    engine.find_limit = [] { return found; };
    void* small = f.js_malloc(&s, 100);
    EXPECT_NE(engine.find_limit, nullptr);  // not asked before the limit is reached
    void* big = f.js_malloc(&s, 2 << 20);
    EXPECT_EQ(big != nullptr, c.big_block_fits);
    EXPECT_EQ(engine.find_limit, nullptr);
    EXPECT_EQ(s.malloc_limit, c.found);
    // Asked once: past the found limit, only the reserve is left.
    EXPECT_EQ(f.js_malloc(&s, 5 << 20), nullptr);
    f.js_free(&s, big);
    f.js_free(&s, small);
  }
  EXPECT_EQ(s.malloc_size, 0u);
}

TEST_P(State, AnEngineRunsOnIt) {
  JSRuntime* rt = JS_NewRuntime2(&kEngineMemoryFunctions, &engine);
  ASSERT_NE(rt, nullptr);
  JSContext* ctx = JS_NewContext(rt);
  ASSERT_NE(ctx, nullptr);
  const char* script =
      "const a = []; for (let i = 0; i < 50000; i++) a.push({ i, s: 'x'.repeat(i % 300) });"
      "JSON.stringify(a).length + a.filter(o => o.s.length === o.i % 300).length";
  JSValue v = JS_Eval(ctx, script, std::strlen(script), "<test>", JS_EVAL_TYPE_GLOBAL);
  int32_t n = 0;
  EXPECT_EQ(JS_ToInt32(ctx, &n, v), 0);
  EXPECT_EQ(n, 8453891);
  JS_FreeValue(ctx, v);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
}

}  // namespace
}  // namespace norv
