#include "loop/async_context.h"

namespace norv {

AsyncContextScope::AsyncContextScope(JSContext* engine_context, JSValueConst context)
    : ctx(engine_context), outer(JS_GetAsyncContext(engine_context)) {
  JS_SetAsyncContext(ctx, JS_DupValue(ctx, context));
}

AsyncContextScope::~AsyncContextScope() { JS_SetAsyncContext(ctx, outer); }

}  // namespace norv

namespace norv {

namespace {
// Not enumerable, not writable: the handle objects are the JS halves' own.
constexpr char kContextProperty[] = "asyncContext";
}  // namespace

void keep_async_context(JSContext* ctx, JSValueConst object) {
  JSValue context = JS_GetAsyncContext(ctx);
  if (JS_IsUndefined(context)) return;
  if (JS_DefinePropertyValueStr(ctx, object, kContextProperty, context, 0) < 0)
    JS_FreeValue(ctx, JS_GetException(ctx));  // out of memory: the events run without it
}

JSValue async_context_of(JSContext* ctx, JSValueConst object) {
  JSValue context = JS_GetPropertyStr(ctx, object, kContextProperty);
  if (!JS_IsException(context)) return context;
  JS_FreeValue(ctx, JS_GetException(ctx));
  return JS_UNDEFINED;
}

}  // namespace norv
