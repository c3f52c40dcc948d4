// The fuzz target links no runtime: its allocator is plain malloc.
#include <cstdlib>

#include "norv_runtime.h"

extern "C" void* norv_alloc(uint32_t size) { return std::malloc(size); }
