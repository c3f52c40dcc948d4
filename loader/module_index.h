// Reads the module index at the end of a packed executable into the table
// that the module provider serves sources from.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace norv {

// Where one module's source lies in the packed executable, in bytes from the
// start of the file. Both values are the index's signed 32-bit fields, widened.
struct ModuleLocation {
  std::int64_t offset = 0;
  std::int64_t size = 0;

  friend bool operator==(const ModuleLocation&, const ModuleLocation&) = default;
};

// Module name ("/lib/util", compared byte by byte) -> its source's location.
// Hashed: a pack with bytecode has two entries a module, and the runtime asks
// for each of them once.
using ModuleTable = std::unordered_map<std::string, ModuleLocation>;

struct ArchiveIndex {
  // The first entry's name without its leading "/": the main module to run.
  std::string run_name;
  ModuleTable table;
  // Where the index begins; no module source may reach past it.
  std::int64_t index_offset = 0;
};

// Recognises a packed executable by its trailer and reads its module index
// from a file opened for binary reading. The trailer is at the end of the file
// or, in a signed executable, just before the certificate table.
// Throws norv::Failure ("Could not find index", "Unsupported version",
// "Damaged index") or the standard library's own errors for a damaged index.
// Leaves the file after the last entry read.
ArchiveIndex read_module_index(std::FILE* in);

}  // namespace norv
