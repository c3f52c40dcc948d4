// libFuzzer target: arbitrary files as packed executables. Reads the module
// index, then asks the provider for every module the table names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "module_index.h"
#include "module_provider.h"

namespace {

// The reader and the provider read a file, as in the loader.
const std::string& scratch_path() {
  static const std::string path = "/tmp/norv_index_fuzzer_" + std::to_string(getpid()) + ".bin";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // The reader's own "Could not find index." line is not of interest here.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;

  std::ofstream(scratch_path(), std::ios::binary | std::ios::trunc) << bytes;
  std::FILE* const file = std::fopen(scratch_path().c_str(), "rb");
  if (file == nullptr) std::abort();

  norv::ArchiveIndex index;
  try {
    index = norv::read_module_index(file);
  } catch (const std::exception&) {
    std::fclose(file);
    return 0;
  }

  norv::LoaderContext context;
  context.file = file;
  context.table = index.table;
  context.index_offset = index.index_offset;
  for (const auto& entry : index.table) {
    // The runtime asks by C string: a name with a zero byte asks for its start.
    const char* const name = entry.first.c_str();
    char* const source = norv::provide_module(&context, name);
    if (source == nullptr) continue;
    const norv::ModuleLocation location = index.table.at(name);
    // What the provider returns must be the entry's bytes and a zero.
    if (source[location.size] != '\0' ||
        bytes.compare(static_cast<std::size_t>(location.offset),
                      static_cast<std::size_t>(location.size), source,
                      static_cast<std::size_t>(location.size)) != 0) {
      std::abort();
    }
    std::free(source);
  }
  std::fclose(file);
  return 0;
}
