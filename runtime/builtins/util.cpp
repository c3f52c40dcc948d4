// internalBinding('util'): the runtime's own inspector and formatter, so that
// util.inspect and util.format print exactly what console.log prints.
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

const JSCFunctionListEntry kFunctions[] = {
    function_entry("inspect", 2, guarded<js_inspect>),
    function_entry("format", 1, guarded<js_format>),
};

}  // namespace

JSValue init_util_binding(JSContext* ctx) {
  return new_binding(ctx, kFunctions);
}

}  // namespace norv
