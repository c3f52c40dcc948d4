/*
 * Builds the `process` object for a run and installs it as globalThis.process, with argv, a lazily
 * built env, platform, a checked exitCode accessor, exit and nextTick, then the details, events
 * and info groups. The exitCode value lives in r.exit_code_value: the setter and set_exit_code
 * validate it, process_exit_code turns it into an int32, and exit_run copies that into r.exit_code
 * before it throws an uncatchable error. output_failed reacts to a write error on stdout or stderr
 * by handing an EPIPE to the stdio builtin or by ending the run.
 */
#include "process_object.h"

#include <cmath>
#include <cerrno>
#include <cstdio>

#include "builtins.h"
#include "console_output.h"
#include "event_loop.h"
#include "host_system.h"
#include "js_value.h"
#include "node_errors.h"
#include "own_path.h"
#include "process_details.h"
#include "process_events.h"
#include "process_info.h"

namespace norv {
namespace {

void flush_output_now() {
  std::fflush(stdout);
  std::fflush(stderr);
}

// process.exitCode as Node 20 keeps it: any integer, or a string holding one,
// or undefined/null; anything else throws Node's error and keeps the old value.
JSValue store_exit_code(JSContext* ctx, JSValueConst value) {
  // Undefined and null skip validation; they are stored as given and later read as code 0.
  if (!JS_IsUndefined(value) && !JS_IsNull(value)) {
    Value checked(ctx, JS_DupValue(ctx, value));
    // The empty-string test matters because "" converts to 0; "", "4.5" and "abc" reach
    // validate_integer unchanged, while "42" reaches it as 42.
    if (JS_IsString(value)) {
      double number = 0;
      if (!to_text(ctx, value).empty() && JS_ToFloat64(ctx, &number, value) == 0 && std::isfinite(number) &&
          number == std::trunc(number))
        checked = Value(ctx, JS_NewFloat64(ctx, number));
    }
    take(ctx, validate_integer(ctx, "code", checked.v));
  }
  Runtime& r = runtime_of(ctx);
  JS_FreeValue(ctx, r.exit_code_value);
  // The original value is kept, so a string "42" reads back as "42"; process_exit_code does the
  // conversion.
  r.exit_code_value = JS_DupValue(ctx, value);
  return JS_UNDEFINED;
}

// get exitCode (magic 0), set exitCode (1).
JSValue js_exit_code(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  if (magic == 0) return JS_DupValue(ctx, runtime_of(ctx).exit_code_value);
  // The setter called without an argument stores undefined.
  return store_exit_code(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
}

JSValue js_exit(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // exit() and exit(undefined) keep the exitCode already set.
  if (argc >= 1 && !JS_IsUndefined(argv[0])) take(ctx, store_exit_code(ctx, argv[0]));
  return exit_run(ctx);
}

// process.env is built on first use: most scripts never read it, and copying
// the environment into an object is a good part of a small script's start-up.
// Reading or assigning it turns the accessor into a plain property.
JSValue js_env(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv, int magic) {
  JSValue env;
  // An assignment installs the given value as is, without the env wrapper.
  if (magic == 1 && argc >= 1) {
    env = JS_DupValue(ctx, argv[0]);
  } else {
    env = JS_NewObject(ctx);
    if (JS_IsException(env)) return env;
    for (const auto& [name, value] : environment_variables())
      JS_DefinePropertyValueStr(ctx, env, name.c_str(), JS_NewStringLen(ctx, value.data(), value.size()), JS_PROP_C_W_E);
    Value variables(ctx, env);
    // The plain copy goes through the internal/process/env builtin, and its result becomes
    // process.env.
    Value wrap = take(ctx, require_builtin(ctx, "internal/process/env"));
    env = JS_Call(ctx, wrap.v, JS_UNDEFINED, 1, &variables.v);
    if (JS_IsException(env)) return env;
  }
  if (JS_DefinePropertyValueStr(ctx, this_value, "env", JS_DupValue(ctx, env), JS_PROP_C_W_E) < 0) {
    JS_FreeValue(ctx, env);
    return JS_EXCEPTION;
  }
  // The getter returns its own reference; the defined property holds the other.
  if (magic == 1) {
    JS_FreeValue(ctx, env);
    return JS_UNDEFINED;
  }
  return env;
}

}  // namespace

std::vector<std::string> script_arguments(const std::vector<std::string>& os_arguments, bool has_provider) {
  // Packed: ["app", "a", "b"] gives ["a", "b"]; otherwise ["runner", "main.js", "a"] gives ["a"].
  size_t skip = has_provider ? 1 : 2;
  if (os_arguments.size() <= skip) return {};
  return std::vector<std::string>(os_arguments.begin() + static_cast<std::ptrdiff_t>(skip), os_arguments.end());
}

void install_process(Runtime& r, const std::string& main_module) {
  JSContext* ctx = r.context;
  ignore_broken_pipe_signal();
  JSValue process = JS_NewObject(ctx);

  JSValue argv = JS_NewArray(ctx);
  uint32_t index = 0;
  // argv[0] is the executable and argv[1] the main module; the script's arguments follow at
  // consecutive indexes.
  JS_SetPropertyUint32(ctx, argv, index++, JS_NewString(ctx, own_executable_path().c_str()));
  JS_SetPropertyUint32(ctx, argv, index++, JS_NewString(ctx, main_module.c_str()));
  for (const std::string& arg : script_arguments(os_command_line(), r.source.packed))
    JS_SetPropertyUint32(ctx, argv, index++, JS_NewStringLen(ctx, arg.data(), arg.size()));
  JS_SetPropertyStr(ctx, process, "argv", argv);

  JSAtom env = JS_NewAtom(ctx, "env");
  // Both halves run js_env, the getter with magic 0 and the setter with 1. The property is
  // configurable so that js_env can redefine it as a data property.
  JS_DefinePropertyGetSet(ctx, process, env,
                          JS_NewCFunctionMagic(ctx, guarded_magic<js_env>, "get env", 0, JS_CFUNC_generic_magic, 0),
                          JS_NewCFunctionMagic(ctx, guarded_magic<js_env>, "set env", 1, JS_CFUNC_generic_magic, 1),
                          JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE);
  JS_FreeAtom(ctx, env);

  JS_SetPropertyStr(ctx, process, "platform", JS_NewString(ctx, platform_name()));
  JSAtom exit_code = JS_NewAtom(ctx, "exitCode");
  // Without the configurable flag exitCode stays an accessor, so every assignment goes through
  // store_exit_code.
  JS_DefinePropertyGetSet(ctx, process, exit_code,
                          JS_NewCFunctionMagic(ctx, guarded_magic<js_exit_code>, "get", 0, JS_CFUNC_generic_magic, 0),
                          JS_NewCFunctionMagic(ctx, guarded_magic<js_exit_code>, "set", 1, JS_CFUNC_generic_magic, 1),
                          JS_PROP_ENUMERABLE);
  JS_FreeAtom(ctx, exit_code);
  // Enumerable, as they were when set one by one.
  static const JSCFunctionListEntry kMethods[] = {
      function_entry("exit", 1, guarded<js_exit>, JS_PROP_C_W_E),
      function_entry("nextTick", 1, guarded<js_next_tick>, JS_PROP_C_W_E),
  };
  JS_SetPropertyFunctionList(ctx, process, kMethods, sizeof kMethods / sizeof kMethods[0]);
  install_process_details(r, process);
  install_process_events(r, process);
  install_process_info(r, process);

  // r.process keeps one reference and the global property takes the other, since the set below
  // consumes `process`.
  JS_FreeValue(ctx, r.process);
  r.process = JS_DupValue(ctx, process);
  JSValue global = JS_GetGlobalObject(ctx);
  JS_SetPropertyStr(ctx, global, "process", process);
  // Makes `global` an alias of globalThis.
  JS_SetPropertyStr(ctx, global, "global", JS_DupValue(ctx, global));
  JS_FreeValue(ctx, global);
}

int32_t process_exit_code(Runtime& r) {
  // Only integers and strings holding one get here: set_exit_code checked them.
  int32_t code = 0;
  if (JS_IsUndefined(r.exit_code_value) || JS_IsNull(r.exit_code_value)) return 0;
  // A stored "3" becomes 3; a failed conversion clears its pending exception and counts as 0.
  if (JS_ToInt32(r.context, &code, r.exit_code_value)) {
    JS_FreeValue(r.context, JS_GetException(r.context));
    return 0;
  }
  return code;
}

JSValue set_exit_code(JSContext* ctx, JSValueConst value) {
  return guard(ctx, [&] { return store_exit_code(ctx, value); });
}

// Resetting to undefined makes a second free, or the FreeValue in a later install, do nothing.
void free_process(Runtime& r) {
  JS_FreeValue(r.context, r.process);
  r.process = JS_UNDEFINED;
  JS_FreeValue(r.context, r.exit_code_value);
  r.exit_code_value = JS_UNDEFINED;
}

void flush_output() { flush_output_now(); }

JSValue exit_run(JSContext* ctx) {
  Runtime& r = runtime_of(ctx);
  r.exiting = true;
  // The code is read now, so the exit uses exitCode as it stands at this moment.
  r.exit_code = process_exit_code(r);
  // Flushing before unwinding writes out buffered output while the streams can still take it.
  flush_output_now();
  // An error that no try/catch can stop unwinds every script frame to the runtime.
  Value error = take(ctx, new_error(ctx, "process.exit"));
  JS_SetUncatchableError(ctx, error.v, true);
  return JS_Throw(ctx, error.release());
}

void output_failed(JSContext* ctx, std::FILE* stream) {
  // For any error but a closed pipe, the error flag is cleared so later writes can try again, and
  // this text is lost.
  if (errno != EPIPE) {
    std::clearerr(stream);
    return;
  }
  std::clearerr(stream);
  // A script that listens for the stream's errors hears of it; otherwise the
  // run ends quietly, as a program whose reader has gone.
  Runtime& r = runtime_of(ctx);
  // The handler is used only if the stdio builtin is already loaded; this lookup never loads it.
  auto loaded = r.builtin_modules.find("internal/process/stdio");
  if (loaded != r.builtin_modules.end()) {
    Value exports = take(ctx, JS_GetPropertyStr(ctx, loaded->second, "exports"));
    Value handler = take(ctx, JS_GetPropertyStr(ctx, exports.v, "outputFailed"));
    JSValue fd = JS_NewInt32(ctx, stream == stderr ? 2 : 1);
    Value handled = take(ctx, JS_Call(ctx, handler.v, JS_UNDEFINED, 1, &fd));
    // A truthy result means a script's listener took the error, and the run goes on.
    if (JS_ToBool(ctx, handled.v) > 0) return;
  }
  // Otherwise the run ends as process.exit() would, with the current exitCode.
  take(ctx, exit_run(ctx));
}

}  // namespace norv
