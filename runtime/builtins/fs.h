// The native half of the `fs` built-in.
#pragma once

#include <uv.h>

#include "quickjs.h"

namespace norv {

// The object internalBinding('fs') returns: the system calls and `constants`.
JSValue init_fs_binding(JSContext* ctx);

// Frees what fs keeps for a runtime (its native_state): lets go of the
// callbacks of the calls still running, before the engine goes; those calls end
// without calling back.
void free_fs_state(JSContext* ctx, void* state);

// fs.constants: open flags, file types and modes, access and copy flags.
JSValue fs_constants(JSContext* ctx);

// [dev, mode, nlink, uid, gid, rdev, blksize, ino, size, blocks, atimeMs,
// mtimeMs, ctimeMs, birthtimeMs]: the JS half makes the Stats object.
JSValue fs_stat_array(JSContext* ctx, const uv_stat_t& s);

// Adds `packed` to the binding and, in a packed executable, packedRead and
// packedStat, which serve the packed copies of files in the app's folder.
void install_packed_files(JSContext* ctx, JSValueConst binding);

// Adds watch, unwatch and refWatch: fs.watch's file-system event handles.
void install_watch(JSContext* ctx, JSValueConst binding);

}  // namespace norv
