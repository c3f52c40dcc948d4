// The async context: the value AsyncLocalStorage keeps its stores in (js/
// async_hooks.js). The engine carries it with every job and promise reaction
// (cmake/quickjs_patches/0005); timers, immediates, ticks and I/O callbacks
// take the one current when they are scheduled and run with it. Undefined
// while no store was ever set, which costs nothing to copy.
#pragma once

#include "quickjs.h"

extern "C" {
// A new reference to the current value / takes `value` as the current one.
JSValue JS_GetAsyncContext(JSContext* ctx);
void JS_SetAsyncContext(JSContext* ctx, JSValue value);
}

namespace norv {

// Makes `context` (borrowed) current until the scope ends, then puts back the
// one before, as a callback scheduled under `context` is run.
struct AsyncContextScope {
  AsyncContextScope(JSContext* engine_context, JSValueConst context);
  ~AsyncContextScope();
  AsyncContextScope(const AsyncContextScope&) = delete;
  AsyncContextScope& operator=(const AsyncContextScope&) = delete;

  JSContext* ctx;
  JSValue outer;
};

}  // namespace norv

namespace norv {

// For a handle's object whose methods the loop calls as events (a child
// process, a watcher): keeps the current context on the object, then hands it
// back for each event. Nothing is kept while there is no context.
void keep_async_context(JSContext* ctx, JSValueConst object);
JSValue async_context_of(JSContext* ctx, JSValueConst object);

}  // namespace norv
