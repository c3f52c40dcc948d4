// Precompiling packed modules with the engine, for --bytecode.
#pragma once

#include <string>
#include <vector>

#include "module_discovery.h"

namespace norv {

struct BytecodeEntry {
  std::string name;  // the module's bytecode entry name, or the marker's
  std::string content;
};

// The bytecode entries for the ".js" modules among `records`, compiled as the
// runtime compiles them, behind the pack's bytecode marker; none at all when
// no module compiles. A module that does not compile gets none: the runtime
// reports its error from the source.
std::vector<BytecodeEntry> precompile_modules(const std::vector<ModuleRecord>& records);

}  // namespace norv
