// Serves module sources out of the loader's own packed executable to the
// script runtime.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "module_index.h"

namespace norv {

// Lives from before norv_init until after norv_shutdown; the runtime gets a
// pointer to it as the provider's user pointer.
struct LoaderContext {
  ModuleTable table;
  // The packed executable, opened for binary reading; owned by whoever opened it.
  std::FILE* file = nullptr;
  // Start of the module index: sources end before it.
  std::int64_t index_offset = 0;
  // The stretch of sources read last: an app's many small modules lie side by
  // side, and one read serves the next ones too.
  std::string window;
  std::int64_t window_offset = -1;
};

// The runtime's ModuleProvider: `user` is a LoaderContext. Returns the named
// module's source, NUL-terminated, in a buffer from norv_alloc that the
// runtime then owns; null for an unknown name (matched byte for byte) and for
// an entry that cannot be read whole from inside the archive.
extern "C" char* provide_module(void* user, const char* name);

}  // namespace norv
