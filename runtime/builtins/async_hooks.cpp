// internalBinding('async_hooks'): the async context (loop/async_context.h)
// that js/async_hooks.js keeps AsyncLocalStorage's stores in.
#include "builtins/builtins.h"
#include "engine/js_value.h"
#include "loop/async_context.h"

namespace norv {
namespace {

// Hands JavaScript the async context value that the engine currently holds.
JSValue js_get_context(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_GetAsyncContext(ctx); }

JSValue js_set_context(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // argv[0] is only borrowed, so a new reference is passed on; calling with no argument sets the
  // context to undefined.
  JS_SetAsyncContext(ctx, JS_DupValue(ctx, argc > 0 ? argv[0] : JS_UNDEFINED));
  return JS_UNDEFINED;
}

// Each native is wrapped by guarded<> before it is exposed, with declared lengths of 0 and 1.
const JSCFunctionListEntry kFunctions[] = {
    function_entry("getContext", 0, guarded<js_get_context>),
    function_entry("setContext", 1, guarded<js_set_context>),
};

}  // namespace

JSValue init_async_hooks_binding(JSContext* ctx) { return new_binding(ctx, kFunctions); }

}  // namespace norv
