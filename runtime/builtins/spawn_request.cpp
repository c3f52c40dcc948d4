// Reading the JS half's description of a child into what uv_spawn takes.
#include <optional>

#include "builtins/child_process.h"
#include "engine/js_value.h"

namespace norv {
namespace {

// Reads one property and wraps the owned result in a Value.
Value property(JSContext* ctx, JSValueConst object, const char* name) {
  return take(ctx, JS_GetPropertyStr(ctx, object, name));
}

// Accepts any array-like object: `length` is converted to an integer and each index is turned into
// text. A negative or zero length gives an empty list.
std::vector<std::string> string_list(JSContext* ctx, JSValueConst array) {
  std::vector<std::string> out;
  int64_t length = 0;
  Value size = property(ctx, array, "length");
  check(JS_ToInt64(ctx, &length, size.v));
  for (int64_t i = 0; i < length; ++i) {
    Value item = take(ctx, JS_GetPropertyUint32(ctx, array, static_cast<uint32_t>(i)));
    out.push_back(to_text(ctx, item.v));
  }
  return out;
}

bool flag(JSContext* ctx, JSValueConst object, const char* name) {
  Value value = property(ctx, object, name);
  // Uses JS truthiness, so a missing option counts as false and 1 or "yes" counts as true.
  return check(JS_ToBool(ctx, value.v)) != 0;
}

// object[name] when it is a number.
std::optional<int32_t> number_property(JSContext* ctx, JSValueConst object, const char* name) {
  Value value = property(ctx, object, name);
  // undefined, null and numeric strings such as "5" all count as absent.
  if (!JS_IsNumber(value.v)) return std::nullopt;
  int32_t number = 0;
  // ToInt32 wraps modulo 2^32, so 4294967301 becomes 5.
  check(JS_ToInt32(ctx, &number, value.v));
  return number;
}

}  // namespace

void read_spawn_request(JSContext* ctx, JSValueConst options, SpawnRequest& request) {
  request.file = to_text(ctx, property(ctx, options, "file").v);
  request.args = string_list(ctx, property(ctx, options, "args").v);
  Value cwd = property(ctx, options, "cwd");
  // cwd and envPairs are set only when present in the right form; otherwise has_cwd and has_env
  // stay false, and the child keeps the parent's directory and environment.
  if (JS_IsString(cwd.v)) {
    request.cwd = to_text(ctx, cwd.v);
    request.has_cwd = true;
  }
  Value env = property(ctx, options, "envPairs");
  if (JS_IsObject(env.v)) {
    request.env = string_list(ctx, env.v);
    request.has_env = true;
  }
  Value stdio = property(ctx, options, "stdio");
  int64_t count = 0;
  check(JS_ToInt64(ctx, &count, property(ctx, stdio.v, "length").v));
  for (int64_t i = 0; i < count; ++i) {
    Value entry = take(ctx, JS_GetPropertyUint32(ctx, stdio.v, static_cast<uint32_t>(i)));
    std::string type = to_text(ctx, property(ctx, entry.v, "type").v);
    uv_stdio_container_t container{};
    // Every entry starts out ignored, including 'pipe' entries. spawn_sync's make_pipes later
    // overwrites the pipe entries' containers.
    container.flags = UV_IGNORE;
    if (type == "fd" || type == "inherit") {
      // "inherit" passes the parent's descriptor with the entry's own index, so entry 2 shares fd
      // 2. "fd" takes the number from entry.fd.
      int fd = static_cast<int>(i);
      if (type == "fd") check(JS_ToInt32(ctx, &fd, property(ctx, entry.v, "fd").v));
      container.flags = UV_INHERIT_FD;
      container.data.fd = fd;
    }
    request.stdio.push_back(container);
  }
  if (flag(ctx, options, "detached")) request.flags |= UV_PROCESS_DETACHED;
  if (flag(ctx, options, "windowsHide")) request.flags |= UV_PROCESS_WINDOWS_HIDE;
  // Only for cmd.exe, whose own parsing libuv's quoting would break.
  if (flag(ctx, options, "windowsVerbatimArguments")) request.flags |= UV_PROCESS_WINDOWS_VERBATIM_ARGUMENTS;
  // uid and gid are applied, with their flags, only when given as numbers.
  if (std::optional<int32_t> uid = number_property(ctx, options, "uid")) {
    request.uid = static_cast<uv_uid_t>(*uid);
    request.flags |= UV_PROCESS_SETUID;
  }
  if (std::optional<int32_t> gid = number_property(ctx, options, "gid")) {
    request.gid = static_cast<uv_gid_t>(*gid);
    request.flags |= UV_PROCESS_SETGID;
  }
}

// The pointer arrays point into request.args and request.env, so `request` must stay alive and
// unchanged until uv_spawn has read the returned options.
uv_process_options_t process_options(SpawnRequest& request, uv_exit_cb on_exit) {
  // args[0] is the program's name as the child sees it, as Node passes it.
  request.argv_pointers.clear();
  for (std::string& a : request.args) request.argv_pointers.push_back(a.data());
  // libuv expects argv and env as null-terminated arrays, hence the trailing nullptr.
  request.argv_pointers.push_back(nullptr);
  request.env_pointers.clear();
  for (std::string& e : request.env) request.env_pointers.push_back(e.data());
  request.env_pointers.push_back(nullptr);

  uv_process_options_t options{};
  options.exit_cb = on_exit;
  options.file = request.file.c_str();
  options.args = request.argv_pointers.data();
  // A null env makes libuv give the child the parent's environment, and a null cwd the parent's
  // directory.
  options.env = request.has_env ? request.env_pointers.data() : nullptr;
  options.cwd = request.has_cwd ? request.cwd.c_str() : nullptr;
  options.flags = request.flags;
  options.stdio_count = static_cast<int>(request.stdio.size());
  options.stdio = request.stdio.data();
  options.uid = request.uid;
  options.gid = request.gid;
  return options;
}

}  // namespace norv
