// Packed files as `fs` sees them: in a packed executable, the files packed from
// the app's folder read as if they lay beside the executable. The JS half asks
// here first for reading calls, with absolute paths, only when `packed` is true.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <uv.h>

#include "builtins/fs.h"
#include "core/runtime.h"
#include "engine/js_value.h"
#include "modules/module_source.h"
#include "modules/modules_state.h"
#include "own_path.h"

namespace norv {
namespace {

std::string text_of(JSContext* ctx, JSValueConst value) {
  size_t n;
  const char* s = JS_ToCStringLen(ctx, &n, value);
  if (!s) throw ScriptException();
  std::string text(s, n);
  JS_FreeCString(ctx, s);
  return text;
}

// The packed file at `path`, in the provider's block (null when none).
SourceText packed_file(JSContext* ctx, JSValueConst path) {
  return take_packed_file(runtime_of(ctx), text_of(ctx, path));
}

// packedRead(absolutePath): the packed bytes as an ArrayBuffer, or undefined.
// The ArrayBuffer takes the provider's block over rather than a copy of it.
JSValue js_packed_read(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  SourceText text = packed_file(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!text.block) return JS_UNDEFINED;
  JSValue buffer = JS_NewArrayBuffer(
      ctx, reinterpret_cast<uint8_t*>(text.block), text.size,
      [](JSRuntime*, void*, void* ptr) { std::free(ptr); }, nullptr, false);
  if (JS_IsException(buffer)) std::free(text.block);
  return buffer;
}

// packedStat(absolutePath): a stat array as the native stat gives, or
// undefined. A packed file has the executable's times and owner, its own
// size, and is a read-only regular file; a packed folder is a read-only folder.
JSValue js_packed_stat(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  std::string path = text_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  SourceText text = take_packed_file(runtime_of(ctx), path);
  bool folder = !text.block && !packed_folder_entries(runtime_of(ctx), path).empty();
  if (!text.block && !folder) return JS_UNDEFINED;
  size_t size = text.size;
  std::free(text.block);
  uv_fs_t req;
  std::string exe = own_executable_path();
  int r = uv_fs_stat(nullptr, &req, exe.c_str(), nullptr);
  uv_stat_t s = req.statbuf;
  uv_fs_req_cleanup(&req);
  if (r < 0) std::memset(&s, 0, sizeof s);
  s.st_mode = folder ? 040000 | (s.st_mode & 0555) : 0100000 | (s.st_mode & 0444);
  s.st_nlink = 1;
  s.st_ino = 0;
  s.st_size = size;
  s.st_blocks = (size + 511) / 512;
  return fs_stat_array(ctx, s);
}

// packedDir(absolutePath): [names, types] of the packed folder's entries
// (types as the native readdir gives them), or undefined for no packed folder.
JSValue js_packed_dir(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  std::vector<PackedEntry> entries =
      packed_folder_entries(runtime_of(ctx), text_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED));
  if (entries.empty()) return JS_UNDEFINED;
  Value names = take(ctx, JS_NewArray(ctx));
  Value types = take(ctx, JS_NewArray(ctx));
  for (uint32_t i = 0; i < entries.size(); ++i) {
    const PackedEntry& e = entries[i];
    JSValue name = take(ctx, JS_NewStringLen(ctx, e.name.data(), e.name.size())).release();
    check(JS_SetPropertyUint32(ctx, names.v, i, name));
    check(JS_SetPropertyUint32(ctx, types.v, i, JS_NewInt32(ctx, e.folder ? UV_DIRENT_DIR : UV_DIRENT_FILE)));
  }
  Value out = take(ctx, JS_NewArray(ctx));
  check(JS_SetPropertyUint32(ctx, out.v, 0, names.release()));
  check(JS_SetPropertyUint32(ctx, out.v, 1, types.release()));
  return out.release();
}

const JSCFunctionListEntry kPackedFunctions[] = {
    function_entry("packedRead", 1, guarded<js_packed_read>),
    function_entry("packedStat", 1, guarded<js_packed_stat>),
    function_entry("packedDir", 1, guarded<js_packed_dir>),
};

}  // namespace

void install_packed_files(JSContext* ctx, JSValueConst binding) {
  bool packed = runtime_of(ctx).modules->source.packed;
  JS_SetPropertyStr(ctx, binding, "packed", JS_NewBool(ctx, packed));
  if (packed)
    set_function_list(ctx, binding, kPackedFunctions);
}

}  // namespace norv
