// The engine's default heap limit: a script that allocates without end fails
// with the engine's out-of-memory error instead of taking the machine's memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norv {

struct MemoryFacts {
  uint64_t physical = 0;       // the machine's memory; 0 when unknown
  uint64_t constrained = 0;    // a container's cap (cgroups); 0 when none
  uint64_t address_space = 0;  // what the process may map (rlimits, a 32-bit user space); 0 when unlimited
  unsigned pointer_bits = 64;
};

// Half of the memory the process may have; on 32-bit systems at most 1 GiB,
// well inside a 2 GiB user address space.
size_t default_memory_limit(const MemoryFacts& facts);

// The facts of this process.
MemoryFacts host_memory_facts();

}  // namespace norv
