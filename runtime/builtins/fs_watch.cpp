// fs.watch's native half: a libuv file-system event handle behind a small JS
// object. The JS half keeps active watchers reachable; the object's finalizer
// closes the handle, and frees it once libuv is done with it.
#include <string>

#include <uv.h>

#include "builtins/fs.h"
#include "core/runtime.h"
#include "engine/js_value.h"
#include "engine/system_error.h"
#include "loop/async_context.h"
#include "loop/event_loop.h"

namespace norv {
namespace {

JSClassID watch_class_id = 0;

struct Watch {
  uv_fs_event_t handle;
  Runtime* runtime;
  JSContext* ctx;
  JSValue object;         // not owned: the object owns this
  bool orphaned = false;  // the object is gone: free on close
  bool closed = false;
};

void on_closed(uv_handle_t* h) {
  Watch* w = static_cast<Watch*>(h->data);
  w->closed = true;
  if (w->orphaned) delete w;
}

void close_watch(Watch* w) {
  if (!uv_is_closing(reinterpret_cast<uv_handle_t*>(&w->handle)))
    uv_close(reinterpret_cast<uv_handle_t*>(&w->handle), on_closed);
}

void finalize_watch(JSRuntime*, JSValue value) {
  Watch* w = static_cast<Watch*>(JS_GetOpaque(value, watch_class_id));
  if (!w) return;
  // Without a loop (the run is over and its loop closed every handle) or once
  // closed, nothing refers to the handle any more.
  if (w->closed || loop_closed(*w->runtime)) {
    delete w;
    return;
  }
  w->orphaned = true;
  close_watch(w);
}

void on_event(uv_fs_event_t* handle, const char* filename, int events, int status) {
  Watch* w = static_cast<Watch*>(handle->data);
  JSContext* ctx = w->ctx;
  if (w->orphaned) return;
  guard_or(ctx, 0, [&] {
    Value callback = take(ctx, JS_GetPropertyStr(ctx, w->object, "onchange"));
    if (!JS_IsFunction(ctx, callback.v)) return 0;
    Value context = take(ctx, async_context_of(ctx, w->object));
    if (status < 0) {
      Value error = take(ctx, make_system_error(ctx, status, "watch"));
      invoke_callback_in(ctx, context.v, callback.v, JS_UNDEFINED, 1, &error.v);
      return 0;
    }
    Value args[3] = {
        Value(ctx, JS_NULL),
        take(ctx, JS_NewString(ctx, (events & UV_RENAME) ? "rename" : "change")),
        filename ? take(ctx, JS_NewString(ctx, filename)) : Value(ctx, JS_NULL)};
    JSValue plain[3] = {args[0].v, args[1].v, args[2].v};
    invoke_callback_in(ctx, context.v, callback.v, JS_UNDEFINED, 3, plain);
    return 0;
  });
  // An exception here is the engine running out of memory: the run goes on
  // without that one event, as a lost event would.
  if (JS_HasException(ctx)) JS_FreeValue(ctx, JS_GetException(ctx));
}

Watch* watch_of(JSContext* ctx, JSValueConst value) {
  Watch* w = static_cast<Watch*>(JS_GetOpaque2(ctx, value, watch_class_id));
  if (!w) throw ScriptException();
  return w;
}

// watch(path, recursive, onchange): a handle object, watching already.
JSValue js_watch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 3) return JS_ThrowTypeError(ctx, "watch: three arguments expected");
  size_t n;
  const char* s = JS_ToCStringLen(ctx, &n, argv[0]);
  if (!s) return JS_EXCEPTION;
  std::string path(s, n);
  JS_FreeCString(ctx, s);
  int recursive = JS_ToBool(ctx, argv[1]);

  Value object = take(ctx, JS_NewObjectClass(ctx, static_cast<int>(watch_class_id)));
  check(JS_SetPropertyStr(ctx, object.v, "onchange", JS_DupValue(ctx, argv[2])));
  keep_async_context(ctx, object.v);
  Watch* w = new Watch{};
  w->runtime = &runtime_of(ctx);
  w->ctx = ctx;
  w->object = object.v;
  w->handle.data = w;
  int r = uv_fs_event_init(uv_loop_of(ctx), &w->handle);
  if (r < 0) {
    delete w;
    return throw_system_error(ctx, r, "watch", path.c_str());
  }
  JS_SetOpaque(object.v, w);
  r = uv_fs_event_start(&w->handle, on_event, path.c_str(), recursive ? UV_FS_EVENT_RECURSIVE : 0);
  if (r < 0) {
    // The object's finalizer frees the handle once it is closed.
    close_watch(w);
    return throw_system_error(ctx, r, "watch", path.c_str());
  }
  return object.release();
}

// unwatch(handle): stops for good.
JSValue js_unwatch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 1) return JS_UNDEFINED;
  close_watch(watch_of(ctx, argv[0]));
  return JS_UNDEFINED;
}

// refWatch(handle, on): whether the watcher keeps the run going.
JSValue js_ref_watch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 2) return JS_UNDEFINED;
  Watch* w = watch_of(ctx, argv[0]);
  auto* h = reinterpret_cast<uv_handle_t*>(&w->handle);
  if (uv_is_closing(h)) return JS_UNDEFINED;
  if (JS_ToBool(ctx, argv[1])) uv_ref(h);
  else uv_unref(h);
  return JS_UNDEFINED;
}

const JSCFunctionListEntry kWatchFunctions[] = {
    function_entry("watch", 3, guarded<js_watch>),
    function_entry("unwatch", 1, guarded<js_unwatch>),
    function_entry("refWatch", 2, guarded<js_ref_watch>),
};

}  // namespace

void install_watch(JSContext* ctx, JSValueConst binding) {
  register_class(ctx, &watch_class_id, "FSEvent", finalize_watch);
  set_function_list(ctx, binding, kWatchFunctions);
}

}  // namespace norv
