#include "module_provider.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "file_bytes.h"
#include "norv_runtime.h"

namespace norv {

namespace {

constexpr std::size_t kWindowBytes = 64 * 1024;

}  // namespace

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

  const auto size = static_cast<std::size_t>(location.size);
  if (size <= kWindowBytes) {
    // Small sources come out of the window, read anew where a source is not
    // wholly in it; a window cut short (by a file cut short) serves nothing
    // it lacks, and no buffer of the runtime's is taken for a failed read.
    const bool in_window = context.window_offset >= 0 && location.offset >= context.window_offset &&
                           location.offset + location.size <=
                               context.window_offset + static_cast<std::int64_t>(context.window.size());
    if (!in_window) {
      const auto wanted = static_cast<std::size_t>(
          std::min<std::int64_t>(kWindowBytes, context.index_offset - location.offset));
      context.window.resize(wanted);
      context.window.resize(read_at(context.file, location.offset, context.window.data(), wanted));
      context.window_offset = location.offset;
      if (context.window.size() < size) {
        context.window_offset = -1;
        return nullptr;
      }
    }
    auto* buffer = static_cast<char*>(norv_alloc(static_cast<std::uint32_t>(size + 1)));
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, context.window.data() + (location.offset - context.window_offset), size);
    buffer[size] = '\0';
    return buffer;
  }

  // Read straight into the buffer the runtime will own, so that a big module
  // is held once. Such a buffer can only be handed over, so first make sure
  // the file (which may have shrunk under the running program) still holds
  // the whole source; only a file cut during the read itself leaves one behind.
  if (file_size(context.file) < location.offset + location.size) return nullptr;
  auto* buffer = static_cast<char*>(norv_alloc(static_cast<std::uint32_t>(location.size + 1)));
  if (buffer == nullptr) return nullptr;
  if (read_at(context.file, location.offset, buffer, size) != size) return nullptr;
  buffer[location.size] = '\0';
  return buffer;
}

}  // namespace norv
