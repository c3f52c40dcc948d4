#include "process/process_object.h"

#include <cmath>
#include <cerrno>
#include <cstdio>

#include "builtins/builtins.h"
#include "core/runtime.h"
#include "engine/js_value.h"
#include "engine/node_errors.h"
#include "host/console_output.h"
#include "host/host_system.h"
#include "loop/event_loop.h"
#include "modules/modules_state.h"
#include "own_path.h"
#include "process/process_details.h"
#include "process/process_events.h"
#include "process/process_ids.h"
#include "process/process_info.h"
#include "process/process_state.h"

namespace norv {
namespace {

// process.exitCode as Node 20 keeps it: any integer, or a string holding one,
// or undefined/null; anything else throws Node's error and keeps the old value.
JSValue store_exit_code(JSContext* ctx, JSValueConst value) {
  if (!JS_IsUndefined(value) && !JS_IsNull(value)) {
    Value checked(ctx, JS_DupValue(ctx, value));
    if (JS_IsString(value)) {
      double number = 0;
      if (!to_text(ctx, value).empty() && JS_ToFloat64(ctx, &number, value) == 0 && std::isfinite(number) &&
          number == std::trunc(number))
        checked = Value(ctx, JS_NewFloat64(ctx, number));
    }
    take(ctx, validate_integer(ctx, "code", checked.v));
  }
  ProcessState& p = *runtime_of(ctx).process;
  JS_FreeValue(ctx, p.exit_code_value);
  p.exit_code_value = JS_DupValue(ctx, value);
  return JS_UNDEFINED;
}

JSValue js_exit_code_get(JSContext* ctx, JSValueConst, int) { return JS_DupValue(ctx, runtime_of(ctx).process->exit_code_value); }

JSValue js_exit_code_set(JSContext* ctx, JSValueConst, JSValueConst value, int) {
  return guard(ctx, [&] { return store_exit_code(ctx, value); });
}

JSValue js_exit(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc >= 1 && !JS_IsUndefined(argv[0])) take(ctx, store_exit_code(ctx, argv[0]));
  return exit_run(ctx);
}

// process.env is built on first use: most scripts never read it, and copying
// the environment into an object is a good part of a small script's start-up.
// Reading or assigning it turns the accessor into a plain property.
JSValue js_env(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv, int magic) {
  JSValue env;
  if (magic == 1 && argc >= 1) {
    env = JS_DupValue(ctx, argv[0]);
  } else {
    env = JS_NewObject(ctx);
    if (JS_IsException(env)) return env;
    for (const auto& [name, value] : environment_variables())
      JS_DefinePropertyValueStr(ctx, env, name.c_str(), JS_NewStringLen(ctx, value.data(), value.size()), JS_PROP_C_W_E);
    Value variables(ctx, env);
    Value wrap = take(ctx, require_builtin(ctx, "internal/process/env"));
    env = JS_Call(ctx, wrap.v, JS_UNDEFINED, 1, &variables.v);
    if (JS_IsException(env)) return env;
  }
  if (JS_DefinePropertyValueStr(ctx, this_value, "env", JS_DupValue(ctx, env), JS_PROP_C_W_E) < 0) {
    JS_FreeValue(ctx, env);
    return JS_EXCEPTION;
  }
  if (magic == 1) {
    JS_FreeValue(ctx, env);
    return JS_UNDEFINED;
  }
  return env;
}

JSValue js_env_get(JSContext* ctx, JSValueConst this_value, int) {
  return guard(ctx, [&] { return js_env(ctx, this_value, 0, nullptr, 0); });
}

JSValue js_env_set(JSContext* ctx, JSValueConst this_value, JSValueConst value, int) {
  return guard(ctx, [&] { return js_env(ctx, this_value, 1, const_cast<JSValueConst*>(&value), 1); });
}

}  // namespace

std::vector<std::string> script_arguments(const std::vector<std::string>& os_arguments, bool has_provider) {
  size_t skip = has_provider ? 1 : 2;
  if (os_arguments.size() <= skip) return {};
  return std::vector<std::string>(os_arguments.begin() + static_cast<std::ptrdiff_t>(skip), os_arguments.end());
}

namespace {

// Defines rather than sets: the object may be made after a script put setters
// on Object.prototype.
void define(JSContext* ctx, JSValueConst object, const char* name, JSValue value, int flags = JS_PROP_C_W_E) {
  check(JS_DefinePropertyValueStr(ctx, object, name, value, flags));
}

void build_process(Runtime& r) {
  JSContext* ctx = r.context;
  Value process = take(ctx, JS_NewObject(ctx));

  Value argv = take(ctx, JS_NewArray(ctx));
  uint32_t index = 0;
  auto push = [&](const std::string& arg) {
    check(JS_DefinePropertyValueUint32(ctx, argv.v, index++, JS_NewStringLen(ctx, arg.data(), arg.size()),
                                       JS_PROP_C_W_E));
  };
  push(own_executable_path());
  push(r.process->main_path);
  for (const std::string& arg : script_arguments(os_command_line(), r.modules->source.packed)) push(arg);
  define(ctx, process.v, "argv", argv.release());
  // Options of the runtime itself: norv takes none on its command line.
  define(ctx, process.v, "execArgv", take(ctx, JS_NewArray(ctx)).release());

  // Enumerable, as they were when set one by one.
  static const JSCFunctionListEntry kProperties[] = {
      accessor_entry("env", js_env_get, js_env_set, 0, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
      accessor_entry("exitCode", js_exit_code_get, js_exit_code_set, 0, JS_PROP_ENUMERABLE),
      function_entry("exit", 1, guarded<js_exit>, JS_PROP_C_W_E),
      function_entry("nextTick", 1, guarded<js_next_tick>, JS_PROP_C_W_E),
  };
  define(ctx, process.v, "platform", JS_NewString(ctx, platform_name()));
  set_function_list(ctx, process.v, kProperties);
  install_process_details(r, process.v);
  install_process_events(r, process.v);
  install_process_info(r, process.v);
  install_process_ids(r, process.v);
  r.process->object = process.release();
}

// globalThis.process, an accessor as in Node: the object is made when a script
// first reads it, since most never do; assigning replaces what scripts see,
// not what the runtime uses.
JSValue js_process_get(JSContext* ctx, JSValueConst, int) {
  return guard(ctx, [&] {
    Runtime& r = runtime_of(ctx);
    if (r.process->replaced) return JS_DupValue(ctx, r.process->global);
    return JS_DupValue(ctx, process_object(r));
  });
}

JSValue js_process_set(JSContext* ctx, JSValueConst, JSValueConst value, int) {
  ProcessState& p = *runtime_of(ctx).process;
  JS_FreeValue(ctx, p.global);
  p.global = JS_DupValue(ctx, value);
  p.replaced = true;
  return JS_UNDEFINED;
}

}  // namespace

JSValueConst process_object(Runtime& r) {
  if (!JS_IsObject(r.process->object)) build_process(r);
  return r.process->object;
}

void install_process(Runtime& r, const std::string& main_module) {
  JSContext* ctx = r.context;
  ignore_broken_pipe_signal();
  // A new run makes its own process object.
  ProcessState& p = *r.process;
  for (JSValue* v : {&p.object, &p.global}) {
    JS_FreeValue(ctx, *v);
    *v = JS_UNDEFINED;
  }
  p.replaced = false;
  p.main_path = main_module;
  static const JSCFunctionListEntry kGlobals[] = {
      accessor_entry("process", js_process_get, js_process_set, 0),
  };
  Value global = take(ctx, JS_GetGlobalObject(ctx));
  Atom process_name(ctx, "process");
  check(JS_DeleteProperty(ctx, global.v, process_name.atom, 0));
  set_function_list(ctx, global.v, kGlobals);
  check(JS_DefinePropertyValueStr(ctx, global.v, "global", global.dup(), JS_PROP_C_W_E));
}

int32_t process_exit_code(Runtime& r) {
  // Only integers and strings holding one get here: set_exit_code checked them.
  int32_t code = 0;
  JSValueConst value = r.process->exit_code_value;
  if (JS_IsUndefined(value) || JS_IsNull(value)) return 0;
  if (JS_ToInt32(r.context, &code, value)) {
    JS_FreeValue(r.context, JS_GetException(r.context));
    return 0;
  }
  return code;
}

JSValue set_exit_code(JSContext* ctx, JSValueConst value) {
  return guard(ctx, [&] { return store_exit_code(ctx, value); });
}

void make_process_state(Runtime& r) { r.process = new ProcessState; }

void free_process_state(Runtime& r) {
  if (!r.process) return;
  free_process_events(r);
  ProcessState& p = *r.process;
  for (JSValue v : {p.object, p.global, p.exit_code_value}) JS_FreeValue(r.context, v);
  delete r.process;
  r.process = nullptr;
}

void flush_output() {
  std::fflush(stdout);
  std::fflush(stderr);
}

JSValue exit_run(JSContext* ctx) {
  Runtime& r = runtime_of(ctx);
  r.exiting = true;
  r.exit_code = process_exit_code(r);
  flush_output();
  // An error that no try/catch can stop unwinds every script frame to the runtime.
  Value error = take(ctx, new_error(ctx, "process.exit"));
  JS_SetUncatchableError(ctx, error.v, true);
  return JS_Throw(ctx, error.release());
}

void output_failed(JSContext* ctx, std::FILE* stream) {
  if (errno != EPIPE) {
    std::clearerr(stream);
    return;
  }
  std::clearerr(stream);
  // A script that listens for the stream's errors hears of it; otherwise the
  // run ends quietly, as a program whose reader has gone.
  Value exports = take(ctx, loaded_builtin(ctx, "internal/process/stdio"));
  if (!JS_IsUndefined(exports.v)) {
    Value handler = take(ctx, JS_GetPropertyStr(ctx, exports.v, "outputFailed"));
    JSValue fd = JS_NewInt32(ctx, stream == stderr ? 2 : 1);
    Value handled = take(ctx, JS_Call(ctx, handler.v, JS_UNDEFINED, 1, &fd));
    if (JS_ToBool(ctx, handled.v) > 0) return;
  }
  take(ctx, exit_run(ctx));
}

}  // namespace norv
