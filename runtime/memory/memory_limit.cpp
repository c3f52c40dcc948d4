/*
 * Derives the engine's default heap limit from what the host reports: host_memory_facts gathers
 * the physical, container and address-space bounds, and default_memory_limit halves the smallest
 * one known.
 */
#include "memory/memory_limit.h"

#include <uv.h>

#include <algorithm>

#include "host/host_system.h"

namespace norv {

size_t default_memory_limit(const MemoryFacts& facts) {
  uint64_t available = 0;
  for (uint64_t bound : {facts.physical, facts.constrained, facts.address_space})
    if (bound != 0) available = available == 0 ? bound : std::min(available, bound);
  uint64_t limit = available / 2;
  if (facts.pointer_bits <= 32) {
    constexpr uint64_t kCap32 = uint64_t{1} << 30;
    // On 32-bit systems, with no bound known, the limit is 1 GiB rather than 0.
    limit = limit == 0 ? kCap32 : std::min(limit, kCap32);
  }
  if (limit > SIZE_MAX) limit = SIZE_MAX;
  return static_cast<size_t>(limit);
}

MemoryFacts host_memory_facts() {
  MemoryFacts facts;
  facts.physical = physical_memory();
  facts.constrained = uv_get_constrained_memory();
  // libuv reports "no cgroup limit" as a huge number.
  if (facts.constrained >= (uint64_t{1} << 62)) facts.constrained = 0;
  facts.address_space = address_space_limit();
  facts.pointer_bits = static_cast<unsigned>(sizeof(void*) * 8);
  return facts;
}

}  // namespace norv
