// Precompiling packed modules with the engine, for --bytecode.
#pragma once

#include <string>
#include <vector>

#include "module_discovery.h"

namespace norv {

struct BytecodeEntry {
  std::string name;     // the module's bytecode entry name
  std::string content;  // no NUL byte in it
};

// The bytecode entries for the ".js" modules among `records`, compiled as the
// runtime compiles them. A module that does not compile gets none: the runtime
// reports its error from the source.
std::vector<BytecodeEntry> precompile_modules(const std::vector<ModuleRecord>& records);

}  // namespace norv
