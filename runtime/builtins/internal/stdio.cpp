// The native half of the process's standard streams: what kind of handle a
// descriptor is, synchronous writes through the console output, and a reader
// for standard input over a libuv pipe, terminal or file, on the run's loop.
#include <uv.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/buffer_bytes.h"
#include "engine/js_value.h"
#include "host/console_output.h"
#include "loop/event_loop.h"
#include "process/process_object.h"

namespace norv {
namespace {

JSClassID reader_class_id = 0;

// guessHandle(fd): 'TTY', 'PIPE', 'FILE' or 'UNKNOWN', as libuv sees it.
JSValue js_guess_handle(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int fd = int32_arg(ctx, argc, argv, 0, -1);
  const char* kind = "UNKNOWN";
  if (fd >= 0) {
    switch (uv_guess_handle(fd)) {
      case UV_TTY: kind = "TTY"; break;
      case UV_NAMED_PIPE:
      case UV_TCP: kind = "PIPE"; break;
      case UV_FILE: kind = "FILE"; break;
      default: break;
    }
  }
  return JS_NewString(ctx, kind);
}

// libuv's code for a C library errno, the same on every system.
int uv_code_of(int error) {
  switch (error) {
    case EPIPE: return UV_EPIPE;
    case ENOSPC: return UV_ENOSPC;
    case EBADF: return UV_EBADF;
    case EAGAIN: return UV_EAGAIN;
    default: return UV_EIO;
  }
}

// write(fd, chunk): the bytes (a string as UTF-8, or a typed array) written to
// standard output (1) or error (2) before it returns, in order with console
// output; 0, or a negative libuv error code (UV_EPIPE for a closed pipe).
JSValue js_write(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int fd = int32_arg(ctx, argc, argv, 0, -1);
  std::FILE* stream = fd == 2 ? stderr : stdout;
  JSValueConst chunk = argc > 1 ? argv[1] : JS_UNDEFINED;
  bool ok = true;
  if (JS_IsString(chunk)) {
    size_t size = 0;
    const char* text = JS_ToCStringLen(ctx, &size, chunk);
    if (!text) return JS_EXCEPTION;
    ok = write_output(stream, text, size);
    JS_FreeCString(ctx, text);
  } else {
    std::span<uint8_t> bytes = view_bytes(ctx, chunk);
    ok = write_output(stream, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // A stream's write is done once the system has the bytes.
  if (ok) ok = std::fflush(stream) == 0;
  if (ok) return JS_NewInt32(ctx, 0);
  int error = errno;
  std::clearerr(stream);
  return JS_NewInt32(ctx, uv_code_of(error));
}

JSValue js_errname(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int code = int32_arg(ctx, argc, argv, 0, -1);
  return JS_NewString(ctx, uv_err_name(code));
}

// exitQuietly(): ends the run as process.exit() would, for a closed output
// pipe that nobody listens for errors of.
JSValue js_exit_quietly(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return exit_run(ctx);
}

// ---- Reader: standard input read on the run's loop. Calls its object's
// onread(chunk) with an ArrayBuffer, onread(null) at the end, onread(code)
// with a negative libuv error code. The JS half keeps the object while
// reading; the object owns the reader.
struct Reader {
  enum class Kind { Stream, File } kind = Kind::Stream;
  union {
    uv_pipe_t pipe;
    uv_tty_t tty;
  } handle{};
  bool is_tty = false;
  uv_fs_t request{};
  std::vector<char> file_buffer;
  int fd = 0;
  JSContext* ctx = nullptr;
  JSValue object = JS_UNDEFINED;  // not owned
  bool initialized = false;       // the stream handle is on the loop
  bool reading = false;
  bool request_busy = false;
  bool orphaned = false;  // the object is gone: free once nothing is in flight
  bool closed = false;

  uv_handle_t* base() { return reinterpret_cast<uv_handle_t*>(&handle); }
  uv_stream_t* stream() { return reinterpret_cast<uv_stream_t*>(&handle); }
};

void call_onread(Reader* w, JSValue arg) {
  JSContext* ctx = w->ctx;
  guard_or(ctx, 0, [&] {
    Value callback = take(ctx, JS_GetPropertyStr(ctx, w->object, "onread"));
    if (JS_IsFunction(ctx, callback.v)) invoke_callback(ctx, callback.v, w->object, 1, &arg);
    return 0;
  });
  JS_FreeValue(ctx, arg);
  if (JS_HasException(ctx)) JS_FreeValue(ctx, JS_GetException(ctx));
}

JSValue new_chunk(JSContext* ctx, const char* bytes, size_t size) {
  return JS_NewArrayBufferCopy(ctx, reinterpret_cast<const uint8_t*>(bytes), size);
}

void maybe_delete(Reader* w) {
  if (w->orphaned && !w->request_busy && (!w->initialized || w->closed)) delete w;
}

void on_closed(uv_handle_t* h) {
  auto* w = static_cast<Reader*>(h->data);
  w->closed = true;
  maybe_delete(w);
}

void close_reader(Reader* w) {
  w->reading = false;
  if (w->initialized && !uv_is_closing(w->base())) uv_close(w->base(), on_closed);
}

void finalize_reader(JSRuntime*, JSValue value) {
  auto* w = static_cast<Reader*>(JS_GetOpaque(value, reader_class_id));
  if (!w) return;
  w->orphaned = true;
  close_reader(w);
  maybe_delete(w);
}

Reader* reader_of(JSContext* ctx, JSValueConst value) {
  auto* w = static_cast<Reader*>(JS_GetOpaque2(ctx, value, reader_class_id));
  if (!w) throw ScriptException();
  return w;
}

void on_alloc(uv_handle_t*, size_t suggested, uv_buf_t* buf) {
  buf->base = new char[suggested];
  buf->len = static_cast<decltype(buf->len)>(suggested);
}

void on_stream_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
  auto* w = static_cast<Reader*>(stream->data);
  std::unique_ptr<char[]> owned(buf->base);
  if (nread == 0 || w->orphaned) return;
  if (nread == UV_EOF) {
    uv_read_stop(stream);
    w->reading = false;
    call_onread(w, JS_NULL);
  } else if (nread < 0) {
    uv_read_stop(stream);
    w->reading = false;
    call_onread(w, JS_NewInt32(w->ctx, static_cast<int32_t>(nread)));
  } else {
    call_onread(w, new_chunk(w->ctx, buf->base, static_cast<size_t>(nread)));
  }
}

void read_file_chunk(Reader* w);

void on_file_read(uv_fs_t* request) {
  auto* w = static_cast<Reader*>(request->data);
  ssize_t result = request->result;
  uv_fs_req_cleanup(request);
  w->request_busy = false;
  if (w->orphaned) {
    maybe_delete(w);
    return;
  }
  if (result > 0) {
    call_onread(w, new_chunk(w->ctx, w->file_buffer.data(), static_cast<size_t>(result)));
    if (w->reading) read_file_chunk(w);
    return;
  }
  w->reading = false;
  call_onread(w, result == 0 ? JS_NULL : JS_NewInt32(w->ctx, static_cast<int32_t>(result)));
}

void read_file_chunk(Reader* w) {
  if (w->request_busy) return;
  uv_buf_t buf = uv_buf_init(w->file_buffer.data(), static_cast<unsigned int>(w->file_buffer.size()));
  w->request.data = w;
  // -1: from the descriptor's own position, as a shell redirection left it.
  int rc = uv_fs_read(uv_loop_of(w->ctx), &w->request, w->fd, &buf, 1, -1, on_file_read);
  if (rc < 0) {
    w->reading = false;
    call_onread(w, JS_NewInt32(w->ctx, rc));
    return;
  }
  w->request_busy = true;
}

// new Reader(fd, kind): kind is 'TTY', 'PIPE' or 'FILE'.
JSValue js_reader_new(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  int fd = int32_arg(ctx, argc, argv, 0, -1);
  std::string kind = to_text(ctx, argc > 1 ? argv[1] : JS_UNDEFINED);
  Value proto = take(ctx, JS_GetPropertyStr(ctx, new_target, "prototype"));
  Value object = take(ctx, JS_NewObjectProtoClass(ctx, proto.v, reader_class_id));
  auto* w = new Reader;
  w->ctx = ctx;
  w->fd = fd;
  w->object = object.v;
  w->handle.pipe.data = w;
  JS_SetOpaque(object.v, w);
  uv_loop_t* loop = uv_loop_of(ctx);
  int rc = 0;
  if (kind == "FILE") {
    w->kind = Reader::Kind::File;
    w->file_buffer.resize(64 * 1024);
  } else if (kind == "TTY") {
    w->is_tty = true;
    rc = uv_tty_init(loop, &w->handle.tty, fd, 1);
    w->initialized = rc == 0;
  } else {
    rc = uv_pipe_init(loop, &w->handle.pipe, 0);
    w->initialized = rc == 0;
    if (rc == 0) rc = uv_pipe_open(&w->handle.pipe, fd);
  }
  w->handle.pipe.data = w;
  if (rc < 0) {
    close_reader(w);
    JSValue args[] = {JS_NewInt32(ctx, rc)};
    check(JS_DefinePropertyValueStr(ctx, object.v, "error", args[0], JS_PROP_C_W_E));
  }
  return object.release();
}

// readStart (magic 1) and readStop (0).
JSValue js_reader_read(JSContext* ctx, JSValueConst this_value, int, JSValueConst*, int start) {
  Reader* w = reader_of(ctx, this_value);
  if (w->closed || (w->initialized && uv_is_closing(w->base()))) return JS_NewInt32(ctx, UV_EOF);
  if (w->kind == Reader::Kind::File) {
    w->reading = start != 0;
    if (start) read_file_chunk(w);
    return JS_NewInt32(ctx, 0);
  }
  if (!w->initialized) return JS_NewInt32(ctx, UV_EBADF);
  w->reading = start != 0;
  int rc = start ? uv_read_start(w->stream(), on_alloc, on_stream_read) : uv_read_stop(w->stream());
  return JS_NewInt32(ctx, rc);
}

JSValue js_reader_close(JSContext* ctx, JSValueConst this_value, int, JSValueConst*) {
  close_reader(reader_of(ctx, this_value));
  return JS_UNDEFINED;
}

// ref (magic 1), unref (0): whether reading keeps the run going.
JSValue js_reader_ref(JSContext* ctx, JSValueConst this_value, int, JSValueConst*, int ref) {
  Reader* w = reader_of(ctx, this_value);
  if (w->initialized && !uv_is_closing(w->base())) {
    if (ref) uv_ref(w->base());
    else uv_unref(w->base());
  }
  return JS_UNDEFINED;
}

// setRawMode(on): a terminal's raw mode; 0 or a negative libuv error code.
JSValue js_reader_set_raw_mode(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv) {
  Reader* w = reader_of(ctx, this_value);
  if (!w->is_tty || !w->initialized) return JS_NewInt32(ctx, UV_EINVAL);
  bool on = argc > 0 && JS_ToBool(ctx, argv[0]) > 0;
  return JS_NewInt32(ctx, uv_tty_set_mode(&w->handle.tty, on ? UV_TTY_MODE_RAW : UV_TTY_MODE_NORMAL));
}

const JSCFunctionListEntry kReaderMethods[] = {
    function_entry("readStart", 0, guarded_magic<js_reader_read>, 1),
    function_entry("readStop", 0, guarded_magic<js_reader_read>, 0),
    function_entry("close", 0, guarded<js_reader_close>),
    function_entry("ref", 0, guarded_magic<js_reader_ref>, 1),
    function_entry("unref", 0, guarded_magic<js_reader_ref>, 0),
    function_entry("setRawMode", 1, guarded<js_reader_set_raw_mode>),
};

const JSCFunctionListEntry kFunctions[] = {
    function_entry("guessHandle", 1, guarded<js_guess_handle>),
    function_entry("write", 2, guarded<js_write>),
    function_entry("exitQuietly", 0, guarded<js_exit_quietly>),
    function_entry("errname", 1, guarded<js_errname>),
};

}  // namespace

JSValue init_internal_stdio_binding(JSContext* ctx) {
  return guard(ctx, [&] {
    register_class(ctx, &reader_class_id, "Reader", finalize_reader);
    Value binding = take(ctx, new_binding(ctx, kFunctions));
    check(JS_DefinePropertyValueStr(ctx, binding.v, "UV_EOF", JS_NewInt32(ctx, UV_EOF), JS_PROP_C_W_E));
    check(JS_DefinePropertyValueStr(ctx, binding.v, "UV_EPIPE", JS_NewInt32(ctx, UV_EPIPE), JS_PROP_C_W_E));
    Value proto = take(ctx, JS_NewObject(ctx));
    set_function_list(ctx, proto.v, kReaderMethods);
    Value ctor = take(ctx, JS_NewCFunction2(ctx, guarded<js_reader_new>, "Reader", 2, JS_CFUNC_constructor, 0));
    JS_SetConstructor(ctx, ctor.v, proto.v);
    check(JS_DefinePropertyValueStr(ctx, binding.v, "Reader", ctor.release(), JS_PROP_C_W_E));
    return binding.release();
  });
}

}  // namespace norv
