/*
 * Adds to process the working-directory, umask and CPU-usage functions, fixed facts about the
 * executable and the versions, and properties whose work lives in JavaScript built-ins.
 * install_process_details defines all of them inside one block run through guard_or. emitWarning,
 * config and the standard streams are delegates: a small native function that requires the named
 * built-in when called and forwards to one of its exports. A script therefore loads those
 * built-ins only when it first uses one of these properties.
 */
#include "process/process_details.h"

#include <uv.h>

#include <cmath>
#include <string>

#include "builtins/builtins.h"
#include "core/runtime.h"
#include "engine/js_value.h"
#include "engine/node_errors.h"
#include "engine/system_error.h"
#include "host/host_system.h"
#include "own_path.h"
#include "process/processor_arch.h"

namespace norv {
namespace {

// The Node API level scripts see: libraries test process.versions.node and
// process.version, so they get a full version of the line we follow.
constexpr char kNodeVersion[] = "20.0.0";

// A missing argument counts as undefined and is rejected like any other non-string.
JSValue js_chdir(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  JSValueConst directory = argc > 0 ? argv[0] : JS_UNDEFINED;
  if (!JS_IsString(directory)) return throw_invalid_arg_type(ctx, "directory", "string", directory);
  std::string target = to_text(ctx, directory);
  int rc = uv_chdir(target.c_str());
  // The error reports the current directory, which is still the old one because the change failed,
  // together with the target.
  if (rc < 0) return throw_system_error(ctx, rc, "chdir", current_directory().c_str(), target.c_str());
  return JS_UNDEFINED;
}

JSValue js_cwd(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_NewString(ctx, current_directory().c_str());
}

// umask([mask]): the old mask; a mask is a number or a string of octal digits.
JSValue js_umask(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // Setting the mask is the only way to read it, so it is set to 0 to learn the old value, which
  // is then put back at once.
  if (argc < 1 || JS_IsUndefined(argv[0])) {
    unsigned old = set_file_mode_mask(0);
    set_file_mode_mask(old);
    return JS_NewUint32(ctx, old);
  }
  double mask = 0;
  JSValueConst value = argv[0];
  if (JS_IsString(value)) {
    std::string text = to_text(ctx, value);
    // An empty string or any non-octal character is rejected before conversion; "0022", for
    // example, gives 18.
    if (text.empty() || text.find_first_not_of("01234567") != std::string::npos)
      return throw_error(ctx, "The argument 'mask' must be a 32-bit unsigned integer or an octal string. Received " +
                                  describe_received(ctx, value),
                         "ERR_INVALID_ARG_VALUE", ErrorKind::TypeError);
    mask = static_cast<double>(std::stoul(text, nullptr, 8));
  } else if (JS_IsNumber(value)) {
    JS_ToFloat64(ctx, &mask, value);
  } else {
    return throw_invalid_arg_type(ctx, "mask", "number", value);
  }
  // The negated test also rejects NaN, since every comparison with NaN is false; negatives, values
  // above 2^32−1 and fractions fail as well.
  if (!(mask >= 0 && mask <= 4294967295.0) || mask != std::trunc(mask))
    return throw_error(ctx, "The argument 'mask' must be a 32-bit unsigned integer or an octal string. Received " +
                                describe_received(ctx, value),
                       "ERR_INVALID_ARG_VALUE", ErrorKind::TypeError);
  // Only the permission bits are kept, so 0o1777 sets 0o777. The function returns the mask that
  // was in place before.
  return JS_NewUint32(ctx, set_file_mode_mask(static_cast<unsigned>(mask) & 0777));
}

// Folds seconds and microseconds into one count: 2 s and 500 µs give 2000500.
double microseconds(const uv_timeval_t& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); }

// cpuUsage([previous]): { user, system } in microseconds, since `previous`.
JSValue js_cpu_usage(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  uv_rusage_t usage;
  int rc = uv_getrusage(&usage);
  if (rc < 0) return throw_error(ctx, std::string("uv_getrusage ") + uv_err_name(rc), uv_err_name(rc));
  double user = microseconds(usage.ru_utime), system = microseconds(usage.ru_stime);
  // With a previous value, both fields must be numbers, and each result is the difference: a user
  // time of 2000500 with a previous 2000000 gives 500.
  if (argc > 0 && !JS_IsUndefined(argv[0])) {
    if (!JS_IsObject(argv[0])) return throw_invalid_arg_type(ctx, "prevValue", "object", argv[0]);
    // Pairs each name with a pointer to its total, so the same check and subtraction serve both
    // user and system.
    for (auto [name, total] : {std::pair{"user", &user}, std::pair{"system", &system}}) {
      Value part = take(ctx, JS_GetPropertyStr(ctx, argv[0], name));
      double before = 0;
      if (!JS_IsNumber(part.v)) return throw_invalid_arg_type(ctx, std::string("prevValue.") + name, "number", part.v);
      JS_ToFloat64(ctx, &before, part.v);
      *total -= before;
    }
  }
  Value result = take(ctx, JS_NewObject(ctx));
  check(JS_DefinePropertyValueStr(ctx, result.v, "user", JS_NewFloat64(ctx, user), JS_PROP_C_W_E));
  check(JS_DefinePropertyValueStr(ctx, result.v, "system", JS_NewFloat64(ctx, system), JS_PROP_C_W_E));
  return result.release();
}

// A function or getter whose work is in a built-in's JavaScript half, loaded
// on first call: data is [built-in, export name].
JSValue js_delegate(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv, int, JSValue* data) {
  // The built-in is required and its export looked up on every call. The function called is
  // therefore whatever the built-in exports at that moment, called with the caller's `this` and
  // arguments.
  Value exports = take(ctx, require_builtin(ctx, to_text(ctx, data[0])));
  Value fn = take(ctx, JS_GetPropertyStr(ctx, exports.v, to_text(ctx, data[1]).c_str()));
  return JS_Call(ctx, fn.v, this_value, argc, argv);
}

// The built-in's name and the export name are stored as the function's data. `length` becomes the
// function's length, and "name" is set to the export name.
JSValue delegate(JSContext* ctx, const char* builtin, const char* name, int length) {
  Value data[] = {take(ctx, JS_NewString(ctx, builtin)), take(ctx, JS_NewString(ctx, name))};
  JSValue values[] = {data[0].v, data[1].v};
  Value fn = take(ctx, JS_NewCFunctionData(ctx, guarded_data<js_delegate>, length, 0, 2, values));
  check(JS_DefinePropertyValueStr(ctx, fn.v, "name", JS_NewString(ctx, name), JS_PROP_CONFIGURABLE));
  return fn.release();
}

// Defines only a getter, with no setter. Each read of the property calls the delegate with process
// as `this`.
void define_getter(JSContext* ctx, JSValueConst process, const char* property, const char* builtin,
                   const char* name) {
  Atom atom(ctx, property);
  check(JS_DefinePropertyGetSet(ctx, process, atom.atom, delegate(ctx, builtin, name, 0), JS_UNDEFINED,
                                JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE));
}

void define_text(JSContext* ctx, JSValueConst object, const char* name, const std::string& text) {
  check(JS_DefinePropertyValueStr(ctx, object, name, JS_NewStringLen(ctx, text.data(), text.size()), JS_PROP_C_W_E));
}

// Both kinds of slash count as separators: "/usr/bin/norv.exe" gives "norv", while a dot-file such
// as ".tool" keeps its whole name.
std::string file_stem(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

const JSCFunctionListEntry kMethods[] = {
    function_entry("chdir", 1, guarded<js_chdir>, JS_PROP_C_W_E),
    function_entry("cwd", 0, guarded<js_cwd>, JS_PROP_C_W_E),
    function_entry("umask", 1, guarded<js_umask>, JS_PROP_C_W_E),
    function_entry("cpuUsage", 1, guarded<js_cpu_usage>, JS_PROP_C_W_E),
};

}  // namespace

void install_process_details(Runtime& r, JSValueConst process) {
  JSContext* ctx = r.context;
  guard_or(ctx, 0, [&] {
    set_function_list(ctx, process, kMethods);
    // One path serves both execPath and title, so the title is the executable's name without its
    // directory or extension.
    std::string executable = own_executable_path();
    define_text(ctx, process, "execPath", executable);
    define_text(ctx, process, "title", file_stem(executable));
    define_text(ctx, process, "arch", processor_arch());
    // process.version is "v20.0.0" and process.versions.node is "20.0.0": the same constant, with
    // and without the prefix.
    define_text(ctx, process, "version", std::string("v") + kNodeVersion);
    Value versions = take(ctx, JS_NewObject(ctx));
    define_text(ctx, versions.v, "node", kNodeVersion);
    define_text(ctx, versions.v, "norv", NORV_VERSION);
    define_text(ctx, versions.v, "uv", uv_version_string());
    // release() hands the object's reference to the property, so the holder does not free it.
    check(JS_DefinePropertyValueStr(ctx, process, "versions", versions.release(), JS_PROP_C_W_E));
    // Libraries tell Node apart by this name; there is no Node download to point at.
    Value release = take(ctx, JS_NewObject(ctx));
    define_text(ctx, release.v, "name", "node");
    check(JS_DefinePropertyValueStr(ctx, process, "release", release.release(), JS_PROP_C_W_E));
    // emitWarning is a delegate with length 1, so its built-in is loaded only when the first
    // warning is emitted.
    check(JS_DefinePropertyValueStr(ctx, process, "emitWarning",
                                    delegate(ctx, "internal/process/warning", "emitWarning", 1), JS_PROP_C_W_E));
    define_getter(ctx, process, "config", "internal/process/config", "config");
    define_getter(ctx, process, "stdin", "internal/process/stdio", "stdin");
    define_getter(ctx, process, "stdout", "internal/process/stdio", "stdout");
    define_getter(ctx, process, "stderr", "internal/process/stdio", "stderr");
    return 0;
  });
}

}  // namespace norv
