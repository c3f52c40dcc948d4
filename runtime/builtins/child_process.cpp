// child_process's native half: a Process object over uv_process_t and a Pipe
// object over uv_pipe_t, on the run's loop. The JS half keeps an object
// reachable while its handle is active (a running child, a pipe being read);
// the object's finalizer closes the handle, and its memory is freed once
// libuv is done with it. Native code holds no JS values: events call the
// object's own onexit/onread/onwrite/onshutdown/onclose, so that nothing here
// keeps a script's objects alive past the end of a run.
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include <uv.h>

#include "builtins/child_process.h"
#include "core/runtime.h"
#include "engine/buffer_bytes.h"
#include "engine/js_value.h"
#include "engine/system_error.h"
#include "loop/async_context.h"
#include "loop/event_loop.h"

namespace norv {
namespace {

JSClassID process_class_id = 0;
JSClassID pipe_class_id = 0;

// What Process and Pipe share: a handle, its object (not owned: the object
// owns this), and how its life ends.
template <typename Handle>
struct Wrap {
  Handle handle{};
  JSContext* ctx = nullptr;
  Runtime* runtime = nullptr;
  JSValue object = JS_UNDEFINED;
  bool initialized = false;  // the handle is on the loop
  bool orphaned = false;     // the object is gone: free on close
  bool closed = false;

  uv_handle_t* base() { return reinterpret_cast<uv_handle_t*>(&handle); }
};

// Calls object[method](...args) as a libuv event (Node's uncaught-exception
// path for what it throws); nothing when the object has no such method.
void call_method(JSContext* ctx, JSValueConst object, const char* method, int argc, JSValue* args) {
  guard_or(ctx, 0, [&] {
    Value callback = take(ctx, JS_GetPropertyStr(ctx, object, method));
    if (!JS_IsFunction(ctx, callback.v)) return 0;
    Value context = take(ctx, async_context_of(ctx, object));
    invoke_callback_in(ctx, context.v, callback.v, object, argc, args);
    return 0;
  });
  for (int i = 0; i < argc; ++i) JS_FreeValue(ctx, args[i]);
  // What is left is the engine out of memory while looking up the method:
  // the event is lost, as the run is about to fail anyway.
  if (JS_HasException(ctx)) JS_FreeValue(ctx, JS_GetException(ctx));
}

template <typename W>
void on_closed(uv_handle_t* h) {
  W* w = static_cast<W*>(h->data);
  w->closed = true;
  if (w->orphaned) {
    delete w;
    return;
  }
  call_method(w->ctx, w->object, "onclose", 0, nullptr);
}

template <typename W>
void close_wrap(W* w) {
  if (w->initialized && !uv_is_closing(w->base())) uv_close(w->base(), on_closed<W>);
}

// The finalizer of either object. Without a loop (the run is over and its loop
// closed every handle), or once closed, nothing refers to the wrap any more.
template <typename W>
void finalize_wrap(JSRuntime*, W* w) {
  if (!w) return;
  if (!w->initialized || w->closed || loop_closed(*w->runtime)) {
    delete w;
    return;
  }
  w->orphaned = true;
  close_wrap(w);
}

template <typename W>
struct NewWrap {
  Value object;
  W* wrap;
};

// `new Process()` or `new Pipe()`: the object, owning a new wrap of its handle.
template <typename W>
NewWrap<W> new_wrap(JSContext* ctx, JSValueConst new_target, JSClassID class_id) {
  Value proto = take(ctx, JS_GetPropertyStr(ctx, new_target, "prototype"));
  Value object = take(ctx, JS_NewObjectProtoClass(ctx, proto.v, class_id));
  auto* w = new W;
  w->ctx = ctx;
  w->runtime = &runtime_of(ctx);
  w->object = object.v;
  w->handle.data = w;
  JS_SetOpaque(object.v, w);
  keep_async_context(ctx, object.v);
  return {std::move(object), w};
}

// The wrap behind `this`; throws when it is not one of `class_id`'s objects.
template <typename W>
W* wrap_of(JSContext* ctx, JSValueConst value, JSClassID class_id) {
  auto* w = static_cast<W*>(JS_GetOpaque2(ctx, value, class_id));
  if (!w) throw ScriptException();
  return w;
}

// ---- Process

struct ProcessWrap : Wrap<uv_process_t> {};

void finalize_process(JSRuntime* rt, JSValue value) {
  finalize_wrap(rt, static_cast<ProcessWrap*>(JS_GetOpaque(value, process_class_id)));
}

ProcessWrap* process_of(JSContext* ctx, JSValueConst value) {
  return wrap_of<ProcessWrap>(ctx, value, process_class_id);
}

void on_exit(uv_process_t* handle, int64_t exit_status, int term_signal) {
  auto* w = static_cast<ProcessWrap*>(handle->data);
  if (w->orphaned) return;
  JSValue args[] = {JS_NewInt64(w->ctx, exit_status), JS_NewInt32(w->ctx, term_signal)};
  call_method(w->ctx, w->object, "onexit", 2, args);
}

JSValue js_process_new(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
  return new_wrap<ProcessWrap>(ctx, new_target, process_class_id).object.release();
}

// Reads the Pipe objects of stdio entries { type: 'pipe', handle }.
void attach_pipes(JSContext* ctx, JSValueConst options, SpawnRequest& request);

// spawn(options): 0, or libuv's error code; sets this.pid.
JSValue js_process_spawn(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv) {
  ProcessWrap* w = process_of(ctx, this_value);
  if (w->initialized) return throw_error(ctx, "The process was already spawned");
  JSValueConst options = argc > 0 ? argv[0] : JS_UNDEFINED;
  SpawnRequest request;
  read_spawn_request(ctx, options, request);
  attach_pipes(ctx, options, request);
  uv_process_options_t uv_options = process_options(request, on_exit);
  // What the script printed goes out before anything the child prints.
  std::fflush(nullptr);
  int rc = uv_spawn(uv_loop_of(ctx), &w->handle, &uv_options);
  // libuv puts the handle on the loop even when the spawn fails; it must be closed.
  w->initialized = true;
  if (rc == 0) check(JS_SetPropertyStr(ctx, this_value, "pid", JS_NewInt32(ctx, w->handle.pid)));
  return JS_NewInt32(ctx, rc);
}

// kill(signal): 0, or libuv's error code.
JSValue js_process_kill(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv) {
  ProcessWrap* w = process_of(ctx, this_value);
  int signal = 0;
  if (argc > 0) check(JS_ToInt32(ctx, &signal, argv[0]));
  if (!w->initialized || w->closed || uv_is_closing(w->base())) return JS_NewInt32(ctx, UV_ESRCH);
  return JS_NewInt32(ctx, uv_process_kill(&w->handle, signal));
}

// ---- Pipe

struct PipeWrap;

struct WriteRequest {
  uv_write_t req{};
  PipeWrap* pipe;
  std::string data;  // a copy: the script may change its buffer meanwhile
};

struct ShutdownRequest {
  uv_shutdown_t req{};
  PipeWrap* pipe;
};

struct PipeWrap : Wrap<uv_pipe_t> {
  // Requests in flight, so that a finalizer can drop their callbacks.
  std::list<WriteRequest*> writes;
  std::list<ShutdownRequest*> shutdowns;
};

void finalize_pipe(JSRuntime* rt, JSValue value) {
  auto* w = static_cast<PipeWrap*>(JS_GetOpaque(value, pipe_class_id));
  if (!w) return;
  for (WriteRequest* r : w->writes) r->pipe = nullptr;
  for (ShutdownRequest* r : w->shutdowns) r->pipe = nullptr;
  w->writes.clear();
  w->shutdowns.clear();
  finalize_wrap(rt, w);
}

PipeWrap* pipe_of(JSContext* ctx, JSValueConst value) { return wrap_of<PipeWrap>(ctx, value, pipe_class_id); }

JSValue js_pipe_new(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
  auto [object, w] = new_wrap<PipeWrap>(ctx, new_target, pipe_class_id);
  int rc = uv_pipe_init(uv_loop_of(ctx), &w->handle, 0);
  if (rc < 0) return throw_system_error(ctx, rc, "uv_pipe_init");
  w->initialized = true;
  return object.release();
}

void attach_pipes(JSContext* ctx, JSValueConst options, SpawnRequest& request) {
  Value stdio = take(ctx, JS_GetPropertyStr(ctx, options, "stdio"));
  for (size_t i = 0; i < request.stdio.size(); ++i) {
    Value entry = take(ctx, JS_GetPropertyUint32(ctx, stdio.v, static_cast<uint32_t>(i)));
    Value type = take(ctx, JS_GetPropertyStr(ctx, entry.v, "type"));
    if (to_text(ctx, type.v) != "pipe") continue;
    Value handle = take(ctx, JS_GetPropertyStr(ctx, entry.v, "handle"));
    PipeWrap* pipe = pipe_of(ctx, handle.v);
    request.stdio[i].flags = static_cast<uv_stdio_flags>(UV_CREATE_PIPE | UV_READABLE_PIPE | UV_WRITABLE_PIPE);
    request.stdio[i].data.stream = reinterpret_cast<uv_stream_t*>(&pipe->handle);
  }
}

void on_alloc(uv_handle_t*, size_t suggested, uv_buf_t* buf) {
  buf->base = static_cast<char*>(std::malloc(suggested));
  buf->len = buf->base ? suggested : 0;
}

// onread(chunk): an ArrayBuffer of what came, null at the end, or a negative
// libuv error code.
void on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
  auto* w = static_cast<PipeWrap*>(stream->data);
  if (nread == 0 || w->orphaned) {
    std::free(buf->base);
    return;
  }
  JSContext* ctx = w->ctx;
  Value chunk;
  guard_or(ctx, 0, [&] {
    if (nread > 0) {
      char* bytes = buf->base;
      JSValue data = JS_NewArrayBuffer(
          ctx, reinterpret_cast<uint8_t*>(bytes), static_cast<size_t>(nread),
          [](JSRuntime*, void*, void* ptr) { std::free(ptr); }, nullptr, false);
      if (JS_IsException(data)) std::free(bytes);
      chunk = take(ctx, data);
    } else {
      std::free(buf->base);
      chunk = Value(ctx, nread == UV_EOF ? JS_NULL : JS_NewInt32(ctx, static_cast<int>(nread)));
    }
    return 0;
  });
  // Out of memory for the chunk: the stream ends in an error rather than losing bytes quietly.
  if (JS_HasException(ctx)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    chunk = Value(ctx, JS_NewInt32(ctx, UV_ENOBUFS));
  }
  JSValue arg = chunk.release();
  call_method(ctx, w->object, "onread", 1, &arg);
}

JSValue js_pipe_read(JSContext* ctx, JSValueConst this_value, int, JSValueConst*, int start) {
  PipeWrap* w = pipe_of(ctx, this_value);
  if (w->closed || uv_is_closing(w->base())) return JS_NewInt32(ctx, UV_EBADF);
  auto* stream = reinterpret_cast<uv_stream_t*>(&w->handle);
  return JS_NewInt32(ctx, start ? uv_read_start(stream, on_alloc, on_read) : uv_read_stop(stream));
}

// Tells the pipe's object that a request finished, unless the object is gone.
void finish_request(PipeWrap* w, const char* method, int status) {
  if (!w || w->orphaned) return;
  JSValue error = JS_NewInt32(w->ctx, status);
  call_method(w->ctx, w->object, method, 1, &error);
}

void on_written(uv_write_t* req, int status) {
  auto* r = static_cast<WriteRequest*>(req->data);
  PipeWrap* w = r->pipe;
  if (w) w->writes.remove(r);
  finish_request(w, "onwrite", status);
  delete r;
}

// write(bytes or string): 0, or libuv's error code; this.onwrite(status) when done, in order: 0, or libuv's error code.
JSValue js_pipe_write(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv) {
  PipeWrap* w = pipe_of(ctx, this_value);
  if (w->closed || uv_is_closing(w->base())) return JS_NewInt32(ctx, UV_EPIPE);
  auto r = std::make_unique<WriteRequest>();
  JSValueConst data = argc > 0 ? argv[0] : JS_UNDEFINED;
  if (JS_IsString(data)) {
    r->data = to_text(ctx, data);
  } else {
    std::span<uint8_t> bytes = view_bytes(ctx, data);
    r->data.assign(bytes.begin(), bytes.end());
  }
  r->pipe = w;
  r->req.data = r.get();
  uv_buf_t buf = uv_buf_init(r->data.data(), static_cast<unsigned int>(r->data.size()));
  int rc = uv_write(&r->req, reinterpret_cast<uv_stream_t*>(&w->handle), &buf, 1, on_written);
  if (rc < 0) return JS_NewInt32(ctx, rc);
  w->writes.push_back(r.release());
  return JS_NewInt32(ctx, 0);
}

void on_shutdown(uv_shutdown_t* req, int status) {
  auto* r = static_cast<ShutdownRequest*>(req->data);
  PipeWrap* w = r->pipe;
  if (w) w->shutdowns.remove(r);
  finish_request(w, "onshutdown", status);
  delete r;
}

// shutdown(): this.onshutdown(status): ends the writing side once the writes are done.
JSValue js_pipe_shutdown(JSContext* ctx, JSValueConst this_value, int, JSValueConst*) {
  PipeWrap* w = pipe_of(ctx, this_value);
  if (w->closed || uv_is_closing(w->base())) return JS_NewInt32(ctx, UV_EPIPE);
  auto r = std::make_unique<ShutdownRequest>();
  r->pipe = w;
  r->req.data = r.get();
  int rc = uv_shutdown(&r->req, reinterpret_cast<uv_stream_t*>(&w->handle), on_shutdown);
  if (rc < 0) return JS_NewInt32(ctx, rc);
  w->shutdowns.push_back(r.release());
  return JS_NewInt32(ctx, 0);
}

// ---- What both share: close(callback), ref(), unref(), hasRef()

template <typename W, JSClassID* id>
W* wrap_of(JSContext* ctx, JSValueConst value) {
  auto* w = static_cast<W*>(JS_GetOpaque2(ctx, value, *id));
  if (!w) throw ScriptException();
  return w;
}

template <typename W, JSClassID* id>
JSValue js_close(JSContext* ctx, JSValueConst this_value, int, JSValueConst*) {
  W* w = wrap_of<W, id>(ctx, this_value);
  if (!w->initialized || w->closed || uv_is_closing(w->base())) return JS_UNDEFINED;
  close_wrap(w);
  return JS_UNDEFINED;
}

enum RefOp { kRef, kUnref, kHasRef };

template <typename W, JSClassID* id>
JSValue js_ref(JSContext* ctx, JSValueConst this_value, int, JSValueConst*, int op) {
  W* w = wrap_of<W, id>(ctx, this_value);
  bool live = w->initialized && !w->closed && !uv_is_closing(w->base());
  if (op == kHasRef) return JS_NewBool(ctx, live && uv_has_ref(w->base()));
  if (live) (op == kRef ? uv_ref : uv_unref)(w->base());
  return JS_UNDEFINED;
}

const JSCFunctionListEntry kProcessMethods[] = {
    function_entry("spawn", 1, guarded<js_process_spawn>),
    function_entry("kill", 1, guarded<js_process_kill>),
    function_entry("close", 1, guarded<js_close<ProcessWrap, &process_class_id>>),
    function_entry("ref", 0, guarded_magic<js_ref<ProcessWrap, &process_class_id>>, kRef),
    function_entry("unref", 0, guarded_magic<js_ref<ProcessWrap, &process_class_id>>, kUnref),
    function_entry("hasRef", 0, guarded_magic<js_ref<ProcessWrap, &process_class_id>>, kHasRef),
};

const JSCFunctionListEntry kPipeMethods[] = {
    function_entry("readStart", 0, guarded_magic<js_pipe_read>, 1),
    function_entry("readStop", 0, guarded_magic<js_pipe_read>, 0),
    function_entry("write", 2, guarded<js_pipe_write>),
    function_entry("shutdown", 1, guarded<js_pipe_shutdown>),
    function_entry("close", 1, guarded<js_close<PipeWrap, &pipe_class_id>>),
    function_entry("ref", 0, guarded_magic<js_ref<PipeWrap, &pipe_class_id>>, kRef),
    function_entry("unref", 0, guarded_magic<js_ref<PipeWrap, &pipe_class_id>>, kUnref),
    function_entry("hasRef", 0, guarded_magic<js_ref<PipeWrap, &pipe_class_id>>, kHasRef),
};

// errname(code): "ENOENT" for libuv's code.
JSValue js_errname(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int code = 0;
  if (argc > 0) check(JS_ToInt32(ctx, &code, argv[0]));
  return JS_NewString(ctx, uv_err_name(code));
}

const JSCFunctionListEntry kFunctions[] = {
    function_entry("spawnSync", 1, guarded<js_spawn_sync>),
    function_entry("errname", 1, guarded<js_errname>),
};

// Registers `id`'s class once per engine and defines the constructor on `binding`.
void define_class(JSContext* ctx, JSValueConst binding, JSClassID* id, const char* name, JSClassFinalizer* finalizer,
                  JSCFunction* constructor, const JSCFunctionListEntry* methods, int count) {
  register_class(ctx, id, name, finalizer);
  Value proto = take(ctx, JS_NewObject(ctx));
  JS_SetPropertyFunctionList(ctx, proto.v, methods, count);
  Value ctor = take(ctx, JS_NewCFunction2(ctx, constructor, name, 0, JS_CFUNC_constructor, 0));
  JS_SetConstructor(ctx, ctor.v, proto.v);
  check(JS_DefinePropertyValueStr(ctx, binding, name, ctor.release(), JS_PROP_C_W_E));
}

}  // namespace

JSValue init_child_process_binding(JSContext* ctx) {
  return guard(ctx, [&] {
    Value binding = take(ctx, new_binding(ctx, kFunctions));
    // The libuv codes the JS half tells apart; their numbers differ on Windows.
    const std::pair<const char*, int> codes[] = {
        {"UV_EACCES", UV_EACCES}, {"UV_EAGAIN", UV_EAGAIN}, {"UV_EMFILE", UV_EMFILE}, {"UV_ENFILE", UV_ENFILE},
        {"UV_ENOENT", UV_ENOENT}, {"UV_ESRCH", UV_ESRCH},   {"UV_EINVAL", UV_EINVAL}, {"UV_ENOSYS", UV_ENOSYS},
        {"UV_EPIPE", UV_EPIPE}};
    for (const auto& [name, code] : codes)
      check(JS_DefinePropertyValueStr(ctx, binding.v, name, JS_NewInt32(ctx, code), JS_PROP_ENUMERABLE));
    define_class(ctx, binding.v, &process_class_id, "Process", finalize_process, guarded<js_process_new>,
                 kProcessMethods, sizeof kProcessMethods / sizeof kProcessMethods[0]);
    define_class(ctx, binding.v, &pipe_class_id, "Pipe", finalize_pipe, guarded<js_pipe_new>, kPipeMethods,
                 sizeof kPipeMethods / sizeof kPipeMethods[0]);
    return binding.release();
  });
}

}  // namespace norv
