#include "module_provider.h"

#include "norv_runtime.h"

namespace norv {

extern "C" char* provide_module(void* user, const char* name) {
  LoaderContext& context = *static_cast<LoaderContext*>(user);
  const auto found = context.table.find(name);
  if (found == context.table.end()) return nullptr;

  // A damaged index can point anywhere: serve only sources that lie wholly
  // between the start of the file and the index.
  const ModuleLocation location = found->second;
  if (location.offset < 0 || location.size < 0 ||
      location.offset + location.size > context.index_offset) {
    return nullptr;
  }

  // An earlier failed read must not spoil this one.
  context.stream.clear();
  context.stream.seekg(location.offset, std::ios::beg);
  if (!context.stream) return nullptr;

  auto* buffer = static_cast<char*>(norv_alloc(static_cast<std::uint32_t>(location.size + 1)));
  if (buffer == nullptr) return nullptr;
  context.stream.read(buffer, location.size);
  if (context.stream.gcount() != location.size) {
    // The file shrank under us; the half-filled buffer is never handed over.
    return nullptr;
  }
  buffer[location.size] = '\0';
  return buffer;
}

}  // namespace norv
