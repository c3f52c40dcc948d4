#include "module_provider.h"

#include <cstdio>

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

  // Read straight into the buffer the runtime will own, so that a big module
  // is held once. Such a buffer can only be handed over, so first make sure
  // the file (which may have shrunk under the running program) still holds
  // the whole source; only a file cut during the read itself leaves one behind.
  std::clearerr(context.file);  // an earlier failed read must not spoil this one
  if (file_size(context.file) < location.offset + location.size) return nullptr;
  if (!seek_to(context.file, location.offset)) return nullptr;
  auto* buffer = static_cast<char*>(norv_alloc(static_cast<std::uint32_t>(location.size + 1)));
  if (buffer == nullptr) return nullptr;
  const auto size = static_cast<std::size_t>(location.size);
  if (std::fread(buffer, 1, size, context.file) != size) return nullptr;
  buffer[location.size] = '\0';
  return buffer;
}

}  // namespace norv
