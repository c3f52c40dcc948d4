// Whether a loader program is one for the system this packing tool runs on.
#pragma once

#include <string>

namespace norv {

// True when `loader` is a program for the system and word size this packing
// tool was built for: bytecode is made only for such a loader's runtime.
bool is_native_loader(const std::string& loader);

// The first bytes of `path` (fewer when the file is shorter or unreadable).
std::string file_head(const std::string& path);

}  // namespace norv
