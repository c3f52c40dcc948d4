// The engine's memory functions. The limit set with JS_SetMemoryLimit holds for
// every allocation until it is reached; after that, small allocations may still
// use a reserve above it, so that the "out of memory" error, its message and
// its stack can be made and reported instead of a bare null.
#pragma once

#include "quickjs.h"

namespace norv {

struct SmallBlocks;
struct StartBlocks;

// What the memory functions work with: JSMallocState's opaque.
struct EngineHeap {
  // The runtime's own small blocks. nullptr (in sanitizer builds, so that
  // every block is malloc's and checked; or when they cannot be had) makes
  // every block come from malloc.
  SmallBlocks* blocks = nullptr;
  // The first small blocks, packed together whatever their size: a run that
  // stays small never pays a page for each size class. nullptr without
  // `blocks`, or while another heap has them.
  StartBlocks* start = nullptr;
  // Finding the machine's memory takes system calls that most scripts never
  // need: the limit first set may stand in until it is reached, and then the
  // one this gives holds from there on (asked once).
  size_t (*find_limit)() = nullptr;
};

// For JS_NewRuntime2, with the heap from new_engine_heap as its opaque.
extern const JSMallocFunctions kEngineMemoryFunctions;

// The runtime's own heap, freed with free_engine_heap after JS_FreeRuntime;
// nullptr when memory runs out.
EngineHeap* new_engine_heap();
void free_engine_heap(EngineHeap* heap);

}  // namespace norv
