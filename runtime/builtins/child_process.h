// The native half of `child_process`: libuv processes and the pipes to them.
#pragma once

#include <string>
#include <vector>

#include <uv.h>

#include "quickjs.h"

namespace norv {

// The object internalBinding('child_process') returns: Process and Pipe
// classes, spawnSync, errname.
JSValue init_child_process_binding(JSContext* ctx);

// How the JS half describes one child: { file, args, cwd, envPairs, stdio,
// detached, uid, gid, windowsHide, windowsVerbatimArguments }, read into the
// strings uv_spawn points at. `stdio` entries are { type: 'ignore' | 'pipe' |
// 'fd', fd }; pipes are filled in by the caller.
struct SpawnRequest {
  std::string file;
  std::vector<std::string> args;
  std::string cwd;
  bool has_cwd = false;
  std::vector<std::string> env;
  bool has_env = false;
  std::vector<uv_stdio_container_t> stdio;
  unsigned int flags = 0;
  uv_uid_t uid = 0;
  uv_gid_t gid = 0;

  std::vector<char*> argv_pointers, env_pointers;
};

// Reads `options` into `request`; throws ScriptException on a script error.
// Pipe entries are left as UV_IGNORE for the caller to set.
void read_spawn_request(JSContext* ctx, JSValueConst options, SpawnRequest& request);

// The uv_process_options_t for `request`, pointing into it.
uv_process_options_t process_options(SpawnRequest& request, uv_exit_cb on_exit);

// child_process.spawnSync's native half: spawnSync(options) runs the child on a
// private loop.
JSValue js_spawn_sync(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv);

}  // namespace norv
