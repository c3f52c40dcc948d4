#include "loop/async_context.h"

namespace norv {

AsyncContextScope::AsyncContextScope(JSContext* engine_context, JSValueConst context)
    : ctx(engine_context), outer(JS_GetAsyncContext(engine_context)) {
  JS_SetAsyncContext(ctx, JS_DupValue(ctx, context));
}

AsyncContextScope::~AsyncContextScope() { JS_SetAsyncContext(ctx, outer); }

}  // namespace norv
