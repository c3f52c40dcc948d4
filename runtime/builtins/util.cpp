// internalBinding('util'): the runtime's own inspector and formatter, so that
// util.inspect and util.format print exactly what console.log prints; and
// libuv's error names and messages, for getSystemErrorName and getSystemErrorMap.
#include <uv.h>

#include "console/console.h"
#include "console/inspect.h"
#include "engine/js_value.h"

namespace norv {
namespace {

// inspect(value, options), with util.inspect's options.
JSValue js_inspect(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  InspectOptions options;
  if (argc > 1 && JS_IsObject(argv[1])) read_inspect_options(ctx, argv[1], options);
  std::string text = inspect_with(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, options);
  return JS_NewStringLen(ctx, text.data(), text.size());
}

JSValue js_format(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  std::string text = format_values(ctx, argc, argv);
  return JS_NewStringLen(ctx, text.data(), text.size());
}

// formatDuration(ms): console.timeEnd's text of a duration, for the Console class.
JSValue js_format_duration(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  double ms = 0;
  check(JS_ToFloat64(ctx, &ms, argc > 0 ? argv[0] : JS_UNDEFINED));
  std::string text = format_duration(ctx, ms);
  return JS_NewStringLen(ctx, text.data(), text.size());
}

// [[errno, name, message], ...]: every error libuv knows, in its own order.
JSValue js_error_list(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  Value list = take(ctx, JS_NewArray(ctx));
  uint32_t index = 0;
  auto add = [&](int code) {
    Value entry = take(ctx, JS_NewArray(ctx));
    check(JS_DefinePropertyValueUint32(ctx, entry.v, 0, JS_NewInt32(ctx, code), JS_PROP_C_W_E));
    check(JS_DefinePropertyValueUint32(ctx, entry.v, 1, JS_NewString(ctx, uv_err_name(code)), JS_PROP_C_W_E));
    check(JS_DefinePropertyValueUint32(ctx, entry.v, 2, JS_NewString(ctx, uv_strerror(code)), JS_PROP_C_W_E));
    check(JS_DefinePropertyValueUint32(ctx, list.v, index++, entry.release(), JS_PROP_C_W_E));
  };
#define NORV_ADD_ERROR(name, message) add(UV_##name);
  UV_ERRNO_MAP(NORV_ADD_ERROR)
#undef NORV_ADD_ERROR
  return list.release();
}

const JSCFunctionListEntry kFunctions[] = {
    function_entry("errorList", 0, guarded<js_error_list>),
    function_entry("inspect", 2, guarded<js_inspect>),
    function_entry("format", 1, guarded<js_format>),
    function_entry("formatDuration", 1, guarded<js_format_duration>),
};

}  // namespace

JSValue init_util_binding(JSContext* ctx) {
  return new_binding(ctx, kFunctions);
}

}  // namespace norv
