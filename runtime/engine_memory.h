// The engine's memory functions. The limit set with JS_SetMemoryLimit holds for
// every allocation until it is reached; after that, small allocations may still
// use a reserve above it, so that the "out of memory" error, its message and
// its stack can be made and reported instead of a bare null.
#pragma once

#include "quickjs.h"

namespace norv {

// For JS_NewRuntime2.
extern const JSMallocFunctions kEngineMemoryFunctions;

}  // namespace norv
