// internalBinding('module'): what the module built-in needs of the runtime:
// the names of the built-ins, and require functions for createRequire.
#include "builtins/builtins.h"
#include "engine/js_value.h"
#include "modules/common_js_modules.h"

namespace norv {
namespace {

JSValue js_builtin_names(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  Value list = take(ctx, JS_NewArray(ctx));
  uint32_t index = 0;
  for (const std::string& name : builtin_names())
    check(JS_DefinePropertyValueUint32(ctx, list.v, index++, JS_NewStringLen(ctx, name.data(), name.size()),
                                       JS_PROP_C_W_E));
  return list.release();
}

// (path): the require of a module in the file `path`, absolute; null outside the app's folder.
JSValue js_create_require(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return require_for_path(ctx, to_text(ctx, argc > 0 ? argv[0] : JS_UNDEFINED));
}

const JSCFunctionListEntry kFunctions[] = {
    function_entry("builtinNames", 0, guarded<js_builtin_names>),
    function_entry("createRequire", 1, guarded<js_create_require>),
};

}  // namespace

JSValue init_module_binding(JSContext* ctx) { return new_binding(ctx, kFunctions); }

}  // namespace norv
