// internalBinding('module'): what the module built-in needs of the runtime:
// the names of the built-ins.
#include "builtins/builtins.h"
#include "engine/js_value.h"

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

const JSCFunctionListEntry kFunctions[] = {
    function_entry("builtinNames", 0, guarded<js_builtin_names>),
};

}  // namespace

JSValue init_module_binding(JSContext* ctx) {
  JSValue binding = JS_NewObject(ctx);
  if (JS_IsException(binding)) return binding;
  set_function_list(ctx, binding, kFunctions);
  return binding;
}

}  // namespace norv
