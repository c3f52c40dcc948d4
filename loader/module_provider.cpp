#include "module_provider.h"

#include <cstring>
#include <string>

#include "file_bytes.h"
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

  // Read first, allocate after: a buffer from norv_alloc can only be handed
  // over, so a read that comes up short (the file shrank under us) must not
  // have one to dispose of.
  const std::string source =
      read_bytes_at(context.file, location.offset, static_cast<std::size_t>(location.size));
  if (static_cast<std::int64_t>(source.size()) != location.size) return nullptr;

  auto* buffer = static_cast<char*>(norv_alloc(static_cast<std::uint32_t>(location.size + 1)));
  if (buffer == nullptr) return nullptr;
  std::memcpy(buffer, source.data(), source.size());
  buffer[location.size] = '\0';
  return buffer;
}

}  // namespace norv
