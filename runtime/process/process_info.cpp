/*
 * Adds the clock, uptime, memory, kill and active-resource functions to process, and its pid and
 * ppid. Times come from libuv's nanosecond clock, and uptime counts from start_time. hrtime and
 * memoryUsage each carry a sub-function, so they are built by hand rather than through the
 * function list.
 */
#include "process/process_info.h"

#include <uv.h>

#include <cstdint>
#include <string>

#include "core/runtime.h"
#include "engine/js_value.h"
#include "loop/active_resources.h"
#include "loop/signal_events.h"

namespace norv {
namespace {

// When this process's runtime started, for process.uptime().
uint64_t start_time = uv_hrtime();


// process.hrtime([previous]): [seconds, nanoseconds], relative to `previous`.
JSValue js_hrtime(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // The clock is read first, so the work of checking the argument does not add to the time
  // measured.
  uint64_t now = uv_hrtime();
  if (argc >= 1 && !JS_IsUndefined(argv[0])) {
    if (!JS_IsArray(ctx, argv[0]))
      return throw_error(ctx, "The \"time\" argument must be an instance of Array.", "ERR_INVALID_ARG_TYPE",
                         ErrorKind::TypeError);
    JSValue length_value = JS_GetPropertyStr(ctx, argv[0], "length");
    uint32_t length = 0;
    JS_ToUint32(ctx, &length, length_value);
    JS_FreeValue(ctx, length_value);
    // The length goes through ToUint32, so an array of length 3 throws with "Received 3".
    if (length != 2)
      return throw_error(ctx, "The value of \"time\" is out of range. It must be 2. Received " + std::to_string(length),
                         "ERR_OUT_OF_RANGE", ErrorKind::RangeError);
    double parts[2] = {0, 0};
    for (uint32_t i = 0; i < 2; ++i) {
      JSValue part = JS_GetPropertyUint32(ctx, argv[0], i);
      int failed = JS_ToFloat64(ctx, &parts[i], part);
      JS_FreeValue(ctx, part);
      if (failed) return JS_EXCEPTION;
    }
    // Each part is converted to a number and truncated: a previous value of [5, 200] subtracts
    // 5000000200 ns.
    now -= static_cast<uint64_t>(parts[0]) * 1000000000u + static_cast<uint64_t>(parts[1]);
  }
  JSValue result = JS_NewArray(ctx);
  // Splits the count into whole seconds and the remaining nanoseconds: 7000000123 gives [7, 123].
  JS_SetPropertyUint32(ctx, result, 0, JS_NewFloat64(ctx, static_cast<double>(now / 1000000000u)));
  JS_SetPropertyUint32(ctx, result, 1, JS_NewUint32(ctx, static_cast<uint32_t>(now % 1000000000u)));
  return result;
}

JSValue js_hrtime_bigint(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  // Absolute clock time, with no relative form.
  return JS_NewBigUint64(ctx, uv_hrtime());
}

JSValue js_uptime(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_NewFloat64(ctx, static_cast<double>(uv_hrtime() - start_time) / 1e9);
}

double resident_set_size() {
  size_t rss = 0;
  // 0 when libuv cannot read the figure.
  return uv_resident_set_memory(&rss) == 0 ? static_cast<double>(rss) : 0;
}

// process.memoryUsage(): the resident set, and the engine's heap as it counts it.
JSValue js_memory_usage(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  JSMemoryUsage usage;
  JS_ComputeMemoryUsage(JS_GetRuntime(ctx), &usage);
  JSValue result = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, result, "rss", JS_NewFloat64(ctx, resident_set_size()));
  // heapTotal is what the engine has allocated and heapUsed is what its objects use, both as the
  // engine counts them.
  JS_SetPropertyStr(ctx, result, "heapTotal", JS_NewFloat64(ctx, static_cast<double>(usage.malloc_size)));
  JS_SetPropertyStr(ctx, result, "heapUsed", JS_NewFloat64(ctx, static_cast<double>(usage.memory_used_size)));
  // Array buffers' bytes are outside the objects, as Node counts them.
  JS_SetPropertyStr(ctx, result, "external", JS_NewFloat64(ctx, static_cast<double>(usage.binary_object_size)));
  JS_SetPropertyStr(ctx, result, "arrayBuffers", JS_NewFloat64(ctx, static_cast<double>(usage.binary_object_size)));
  return result;
}

JSValue js_memory_usage_rss(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_NewFloat64(ctx, resident_set_size());
}

// process.kill(pid, signal = 'SIGTERM'): a name or a number; 0 only checks the process exists.
JSValue js_kill(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // Like Node, anything that equals its own 32-bit integer ('12' too).
  double pid = 0;
  // The pid is converted like any number, so '12' passes, while 1.5, NaN and values outside the
  // 32-bit range fail.
  if (argc < 1 || JS_ToFloat64(ctx, &pid, argv[0]) || !(pid >= INT32_MIN && pid <= INT32_MAX) ||
      pid != static_cast<int>(pid))
    return throw_error(ctx, "The \"pid\" argument must be of type number.", "ERR_INVALID_ARG_TYPE",
                       ErrorKind::TypeError);
  int signal = signal_number("SIGTERM");
  if (argc >= 2 && !JS_IsUndefined(argv[1])) {
    if (JS_IsNumber(argv[1])) {
      // A numeric signal goes to uv_kill as it is; only names are checked against the known list.
      if (JS_ToInt32(ctx, &signal, argv[1])) return JS_EXCEPTION;
    } else {
      const char* name = JS_ToCString(ctx, argv[1]);
      if (!name) return JS_EXCEPTION;
      std::string text = name;
      JS_FreeCString(ctx, name);
      signal = signal_number(text);
      // signal_number gives 0 for a name it does not know.
      if (signal == 0) return throw_error(ctx, "Unknown signal: " + text, "ERR_UNKNOWN_SIGNAL", ErrorKind::TypeError);
    }
  }
  int result = uv_kill(static_cast<int>(pid), signal);
  if (result != 0) {
    // A system error as Node reports it: "kill ESRCH".
    std::string code = uv_err_name(result);
    JSValue error = JS_NewError(ctx);
    if (JS_IsException(error)) return error;
    JS_DefinePropertyValueStr(ctx, error, "message", JS_NewString(ctx, ("kill " + code).c_str()),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    JS_DefinePropertyValueStr(ctx, error, "errno", JS_NewInt32(ctx, result), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, error, "code", JS_NewString(ctx, code.c_str()), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, error, "syscall", JS_NewString(ctx, "kill"), JS_PROP_C_W_E);
    return JS_Throw(ctx, error);
  }
  return JS_TRUE;
}

JSValue js_get_active_resources_info(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  Value list = take(ctx, JS_NewArray(ctx));
  uint32_t index = 0;
  // One string per active resource, in the order active_resources lists them.
  for (const std::string& name : active_resources(runtime_of(ctx)))
    check(JS_DefinePropertyValueUint32(ctx, list.v, index++, JS_NewStringLen(ctx, name.data(), name.size()),
                                       JS_PROP_C_W_E));
  return list.release();
}

const JSCFunctionListEntry kProcessFunctions[] = {
    function_entry("getActiveResourcesInfo", 0, guarded<js_get_active_resources_info>),
    function_entry("uptime", 0, guarded<js_uptime>),
    function_entry("kill", 2, guarded<js_kill>),
};

}  // namespace

void install_process_info(Runtime& r, JSValueConst process) {
  JSContext* ctx = r.context;
  set_function_list(ctx, process, kProcessFunctions);
  // These two carry a method of their own, so they are made now.
  JSValue hrtime = JS_NewCFunction(ctx, guarded<js_hrtime>, "hrtime", 1);
  JS_DefinePropertyValueStr(ctx, hrtime, "bigint", JS_NewCFunction(ctx, guarded<js_hrtime_bigint>, "bigint", 0), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, process, "hrtime", hrtime, JS_PROP_C_W_E);
  JSValue memory_usage = JS_NewCFunction(ctx, guarded<js_memory_usage>, "memoryUsage", 0);
  JS_DefinePropertyValueStr(ctx, memory_usage, "rss", JS_NewCFunction(ctx, guarded<js_memory_usage_rss>, "rss", 0), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, process, "memoryUsage", memory_usage, JS_PROP_C_W_E);
  // Both ids are read once here and stored as plain values, so the properties do not change later.
  JS_DefinePropertyValueStr(ctx, process, "pid", JS_NewInt32(ctx, uv_os_getpid()), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, process, "ppid", JS_NewInt32(ctx, uv_os_getppid()), JS_PROP_C_W_E);
}

}  // namespace norv
