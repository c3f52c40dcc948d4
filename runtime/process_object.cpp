#include "process_object.h"

#include <cstdio>

#include "host_system.h"
#include "js_value.h"
#include "own_path.h"
#include "process_events.h"

namespace norv {
namespace {

void flush_output_now() {
  std::fflush(stdout);
  std::fflush(stderr);
}

JSValue js_exit(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  Runtime& r = runtime_of(ctx);
  int32_t code = 0;
  if (argc >= 1 && !JS_IsUndefined(argv[0])) {
    if (JS_ToInt32(ctx, &code, argv[0])) return JS_EXCEPTION;
  } else {
    code = process_exit_code(r);
  }
  r.exiting = true;
  r.exit_code = code;
  flush_output_now();
  // An error that no try/catch can stop unwinds every script frame to the runtime.
  JSValue error = JS_NewError(ctx);
  if (JS_IsException(error)) return error;
  JS_DefinePropertyValueStr(ctx, error, "message", JS_NewString(ctx, "process.exit"),
                            JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  JS_SetUncatchableError(ctx, error, true);
  return JS_Throw(ctx, error);
}

JSValue js_cwd(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_NewString(ctx, current_directory().c_str());
}

// stdout.write (magic 1) and stderr.write (magic 2), through C stdio like console.
JSValue js_write(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  FILE* out = magic == 1 ? stdout : stderr;
  if (argc < 1) return JS_TRUE;
  size_t size = 0;
  size_t offset = 0, length = 0, element = 0;
  JSValue buffer = JS_GetTypedArrayBuffer(ctx, argv[0], &offset, &length, &element);
  if (!JS_IsException(buffer)) {
    uint8_t* bytes = JS_GetArrayBuffer(ctx, &size, buffer);
    JS_FreeValue(ctx, buffer);
    if (bytes && offset + length <= size) std::fwrite(bytes + offset, 1, length, out);
  } else {
    JS_FreeValue(ctx, JS_GetException(ctx));
    const char* text = JS_ToCStringLen(ctx, &size, argv[0]);
    if (!text) return JS_EXCEPTION;
    std::fwrite(text, 1, size, out);
    JS_FreeCString(ctx, text);
  }
  // A callback, when given last, is called once the data is written.
  if (argc >= 2 && JS_IsFunction(ctx, argv[argc - 1])) {
    JSValue result = JS_Call(ctx, argv[argc - 1], JS_UNDEFINED, 0, nullptr);
    if (JS_IsException(result)) return result;
    JS_FreeValue(ctx, result);
  }
  return JS_TRUE;
}

JSValue js_next_tick(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 1 || !JS_IsFunction(ctx, argv[0]))
    return JS_ThrowTypeError(ctx, "The \"callback\" argument must be a function");
  if (JS_EnqueueJob(ctx, [](JSContext* c, int n, JSValueConst* v) {
        return JS_Call(c, v[0], JS_UNDEFINED, n - 1, v + 1);
      }, argc, argv) < 0)
    return JS_EXCEPTION;
  return JS_UNDEFINED;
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
      JS_SetPropertyStr(ctx, env, name.c_str(), JS_NewStringLen(ctx, value.data(), value.size()));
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

JSValue make_stream(JSContext* ctx, int which, int fd) {
  JSValue stream = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, stream, "write",
                    JS_NewCFunctionMagic(ctx, guarded_magic<js_write>, "write", 1, JS_CFUNC_generic_magic, which));
  JS_SetPropertyStr(ctx, stream, "fd", JS_NewInt32(ctx, fd));
  return stream;
}

}  // namespace

std::vector<std::string> script_arguments(const std::vector<std::string>& os_arguments, bool has_provider) {
  size_t skip = has_provider ? 1 : 2;
  if (os_arguments.size() <= skip) return {};
  return std::vector<std::string>(os_arguments.begin() + static_cast<std::ptrdiff_t>(skip), os_arguments.end());
}

void install_process(Runtime& r, const std::string& main_module) {
  JSContext* ctx = r.context;
  JSValue process = JS_NewObject(ctx);

  JSValue argv = JS_NewArray(ctx);
  uint32_t index = 0;
  JS_SetPropertyUint32(ctx, argv, index++, JS_NewString(ctx, own_executable_path().c_str()));
  JS_SetPropertyUint32(ctx, argv, index++, JS_NewString(ctx, main_module.c_str()));
  for (const std::string& arg : script_arguments(os_command_line(), r.source.packed))
    JS_SetPropertyUint32(ctx, argv, index++, JS_NewStringLen(ctx, arg.data(), arg.size()));
  JS_SetPropertyStr(ctx, process, "argv", argv);

  JSAtom env = JS_NewAtom(ctx, "env");
  JS_DefinePropertyGetSet(ctx, process, env,
                          JS_NewCFunctionMagic(ctx, guarded_magic<js_env>, "get env", 0, JS_CFUNC_generic_magic, 0),
                          JS_NewCFunctionMagic(ctx, guarded_magic<js_env>, "set env", 1, JS_CFUNC_generic_magic, 1),
                          JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE);
  JS_FreeAtom(ctx, env);

  JS_SetPropertyStr(ctx, process, "platform", JS_NewString(ctx, platform_name()));
  JS_SetPropertyStr(ctx, process, "exitCode", JS_UNDEFINED);
  JS_SetPropertyStr(ctx, process, "exit", JS_NewCFunction(ctx, guarded<js_exit>, "exit", 1));
  JS_SetPropertyStr(ctx, process, "cwd", JS_NewCFunction(ctx, guarded<js_cwd>, "cwd", 0));
  JS_SetPropertyStr(ctx, process, "nextTick", JS_NewCFunction(ctx, guarded<js_next_tick>, "nextTick", 1));
  JS_SetPropertyStr(ctx, process, "stdout", make_stream(ctx, 1, 1));
  JS_SetPropertyStr(ctx, process, "stderr", make_stream(ctx, 2, 2));
  install_process_events(r, process);

  JSValue global = JS_GetGlobalObject(ctx);
  JS_SetPropertyStr(ctx, global, "process", process);
  JS_SetPropertyStr(ctx, global, "global", JS_DupValue(ctx, global));
  JS_FreeValue(ctx, global);
}

int32_t process_exit_code(Runtime& r) {
  JSContext* ctx = r.context;
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue process = JS_GetPropertyStr(ctx, global, "process");
  JS_FreeValue(ctx, global);
  int32_t code = 0;
  if (JS_IsObject(process)) {
    JSValue value = JS_GetPropertyStr(ctx, process, "exitCode");
    if (JS_IsException(value)) {
      JS_FreeValue(ctx, JS_GetException(ctx));
    } else if (!JS_IsUndefined(value) && !JS_IsNull(value) && JS_ToInt32(ctx, &code, value)) {
      JS_FreeValue(ctx, JS_GetException(ctx));
      code = 0;
    }
    JS_FreeValue(ctx, value);
  }
  JS_FreeValue(ctx, process);
  return code;
}

void flush_output() { flush_output_now(); }

}  // namespace norv
