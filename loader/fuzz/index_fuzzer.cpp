// libFuzzer target: arbitrary files as packed executables. Reads the module
// index, then asks the provider for every module the table names.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "module_index.h"
#include "module_provider.h"

namespace {

// The provider reads from a file stream, as in the loader.
const std::string& scratch_path() {
  static const std::string path = "/tmp/norv_index_fuzzer_" + std::to_string(getpid()) + ".bin";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // The reader's own "Could not find index." line is not of interest here.
  static std::ostringstream sink;
  std::cout.rdbuf(sink.rdbuf());
  sink.str("");

  norv::ArchiveIndex index;
  try {
    std::istringstream in(bytes, std::ios::binary);
    index = norv::read_module_index(in);
  } catch (const std::exception&) {
    return 0;
  }

  std::ofstream(scratch_path(), std::ios::binary | std::ios::trunc) << bytes;
  norv::LoaderContext context;
  context.stream.open(scratch_path(), std::ios::binary);
  if (!context.stream.is_open()) std::abort();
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
  return 0;
}
