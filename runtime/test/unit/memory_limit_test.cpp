/*
 * Checks default_memory_limit by cases. It takes half the smallest known bound among physical
 * memory, a container cap and an address-space limit, where zero means not known. It returns zero
 * on 64-bit when nothing is known. On 32-bit it caps the result at 1 GiB and falls back to 1 GiB.
 * A second test runs it on this host's own facts.
 */
#include "memory/memory_limit.h"

#include <gtest/gtest.h>

namespace norv {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

TEST(MemoryLimit, HalfOfTheSmallestBoundCappedOn32Bit) {
  struct Case {
    const char* name;
    // Fields in order: physical memory, container cap, address-space limit, pointer bits.
    MemoryFacts facts;
    uint64_t expected;
  } cases[] = {
      {"physical memory alone", {16 * kGiB, 0, 0, 64}, 8 * kGiB},
      {"a container's cap", {16 * kGiB, 2 * kGiB, 0, 64}, 1 * kGiB},
      {"an address-space rlimit", {16 * kGiB, 0, 1 * kGiB, 64}, kGiB / 2},
      {"nothing known on 64-bit: no limit", {0, 0, 0, 64}, 0},
      {"32-bit Windows, 2 GiB user space", {8 * kGiB, 0, 2 * kGiB, 32}, 1 * kGiB},
      {"32-bit with 4 GiB user space stays at 1 GiB", {8 * kGiB, 0, 4 * kGiB, 32}, 1 * kGiB},
      {"32-bit on a small machine", {1 * kGiB, 0, 2 * kGiB, 32}, kGiB / 2},
      {"nothing known on 32-bit", {0, 0, 0, 32}, 1 * kGiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(default_memory_limit(c.facts), c.expected);
  }
}

TEST(MemoryLimit, ThisHostHasPhysicalMemory) {
  MemoryFacts facts = host_memory_facts();
  EXPECT_GT(facts.physical, 0u);
  // The pointer width must match this build's own.
  EXPECT_EQ(facts.pointer_bits, sizeof(void*) * 8);
  EXPECT_GT(default_memory_limit(facts), 0u);
}

}  // namespace
}  // namespace norv
