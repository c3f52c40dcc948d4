// The engine's memory functions. The limit set with JS_SetMemoryLimit holds for
// every allocation until it is reached; after that, small allocations may still
// use a reserve above it, so that the "out of memory" error, its message and
// its stack can be made and reported instead of a bare null.
#pragma once

#include "quickjs.h"

namespace norv {

struct SmallBlocks;

// For JS_NewRuntime2, with the heap from new_engine_heap as its opaque.
extern const JSMallocFunctions kEngineMemoryFunctions;

// The runtime's own heap of small blocks, freed with free_engine_heap after
// JS_FreeRuntime. nullptr (in sanitizer builds, so that every block is
// malloc's and checked; or when even the heap cannot be had) makes every
// block come from malloc.
SmallBlocks* new_engine_heap();
void free_engine_heap(SmallBlocks* heap);

}  // namespace norv
