/*
 * Allocators that prefix each block with a 16-byte header holding its requested size, so free and
 * realloc can keep the runtime's malloc_size and malloc_count exact; malloc_size includes the
 * headers. Before each growth, allowed compares the new total with the limit.
 */
#include "engine_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace norv {
namespace {

// Each block starts with its size; 16 bytes keep malloc's alignment.
constexpr size_t kHeader = 16;
// Past the limit, allocations up to kSmall bytes may use up to kReserve more.
constexpr size_t kSmall = 4096;
constexpr size_t kReserve = 256 * 1024;

bool allowed(const JSMallocState* s, size_t request, size_t growth) {
  size_t after = s->malloc_size + growth;
  if (after < s->malloc_size) return false;  // wrapped
  if (after <= s->malloc_limit) return true;
  // Example: with a limit of 1,000,000 and 999,000 in use, a 3,000-byte request grows use by 3,016
  // and overshoots by 2,016, so it passes. A 5,000-byte request is refused.
  return request <= kSmall && after - s->malloc_limit <= kReserve;
}

unsigned char* base_of(void* ptr) { return static_cast<unsigned char*>(ptr) - kHeader; }

size_t size_of(const void* ptr) {
  size_t size;
  std::memcpy(&size, static_cast<const unsigned char*>(ptr) - kHeader, sizeof size);
  return size;
}

void* engine_malloc(JSMallocState* s, size_t size) {
  if (size > SIZE_MAX - kHeader || !allowed(s, size, size + kHeader)) return nullptr;
  auto* base = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!base) return nullptr;
  std::memcpy(base, &size, sizeof size);
  s->malloc_count++;
  s->malloc_size += size + kHeader;
  return base + kHeader;
}

void engine_free(JSMallocState* s, void* ptr) {
  if (!ptr) return;
  s->malloc_count--;
  s->malloc_size -= size_of(ptr) + kHeader;
  std::free(base_of(ptr));
}

void* engine_realloc(JSMallocState* s, void* ptr, size_t size) {
  if (!ptr) return size == 0 ? nullptr : engine_malloc(s, size);
  if (size == 0) {
    engine_free(s, ptr);
    return nullptr;
  }
  size_t old = size_of(ptr);
  // Shrinking is never refused; growth is checked only for the added bytes. If realloc fails, the
  // old block and its count are unchanged.
  if (size > SIZE_MAX - kHeader || (size > old && !allowed(s, size, size - old))) return nullptr;
  auto* base = static_cast<unsigned char*>(std::realloc(base_of(ptr), size + kHeader));
  if (!base) return nullptr;
  std::memcpy(base, &size, sizeof size);
  s->malloc_size = s->malloc_size - old + size;
  return base + kHeader;
}

// Reports the size requested, not malloc's rounded-up size.
size_t engine_usable_size(const void* ptr) { return ptr ? size_of(ptr) : 0; }

}  // namespace

const JSMallocFunctions kEngineMemoryFunctions = {engine_malloc, engine_free, engine_realloc, engine_usable_size};

}  // namespace norv
