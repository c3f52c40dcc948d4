// spawnSync: the child runs on a private libuv loop, as Node runs it, so that
// nothing of the run's own loop (timers, other children) moves meanwhile.
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <uv.h>

#include "builtins/child_process.h"
#include "engine/buffer_bytes.h"
#include "engine/js_value.h"

namespace norv {
namespace {

// Declared early because each SyncPipe points back to its run.
struct SyncRun;

// The size of the single read buffer shared by all pipes of a run.
constexpr size_t kChunkBytes = 64 * 1024;

// One 'pipe' entry of stdio: written to (the input) or read from.
struct SyncPipe {
  // `output` is true when the child writes and this side reads. `input` holds the bytes to send,
  // and `data` collects what was read. The write and shutdown requests live in the pipe so that
  // they outlive the async calls using them.
  uv_pipe_t handle{};
  SyncRun* run = nullptr;
  bool output = false;
  std::string input;
  std::string data;
  uv_write_t write{};
  uv_shutdown_t shutdown{};
};

struct SyncRun {
  uv_loop_t loop{};
  uv_process_t process{};
  uv_timer_t timer{};
  bool timer_started = false;
  std::vector<std::unique_ptr<SyncPipe>> pipes;  // by stdio index; null where not a pipe
  int64_t exit_status = 0;
  int term_signal = 0;
  bool exited = false;
  int error = 0;
  // 15 unless the options give a positive killSignal. `buffered` totals the bytes read across
  // every pipe, and that total is what max_buffer limits.
  int kill_signal = 15;
  double max_buffer = 0;  // 0: no limit
  double buffered = 0;
  // Where the pipes read into; allocated with the run, not per process or thread.
  std::unique_ptr<char[]> chunk = std::make_unique<char[]>(kChunkBytes);
};

// on_exit, on_read, on_written and the final loop walk can all reach the same handle, and this
// check keeps it from being closed twice.
void close_handle(uv_handle_t* h) {
  if (!uv_is_closing(h)) uv_close(h, nullptr);
}

void kill_child(SyncRun* run, int error) {
  // The first error wins: a timeout that has already fired keeps UV_ETIMEDOUT even if the buffer
  // limit is passed later.
  if (run->error == 0) run->error = error;
  if (!run->exited) uv_process_kill(&run->process, run->kill_signal);
}

// Closing the process and timer handles, while pipes close on their own end-of-file, lets uv_run
// return once no handle remains active.
void on_exit(uv_process_t* process, int64_t exit_status, int term_signal) {
  auto* run = static_cast<SyncRun*>(process->data);
  run->exit_status = exit_status;
  run->term_signal = term_signal;
  run->exited = true;
  close_handle(reinterpret_cast<uv_handle_t*>(process));
  if (run->timer_started) close_handle(reinterpret_cast<uv_handle_t*>(&run->timer));
}

// One chunk can serve every pipe because on_read copies the bytes out before libuv asks for the
// next buffer.
void on_alloc(uv_handle_t* handle, size_t, uv_buf_t* buf) {
  SyncRun* run = static_cast<SyncPipe*>(handle->data)->run;
  buf->base = run->chunk.get();
  buf->len = kChunkBytes;
}

void on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
  auto* pipe = static_cast<SyncPipe*>(stream->data);
  if (nread > 0) {
    pipe->data.append(buf->base, static_cast<size_t>(nread));
    SyncRun* run = pipe->run;
    run->buffered += static_cast<double>(nread);
    // The limit is on the total across pipes. With maxBuffer 100, 60 bytes of stdout and then 50
    // of stderr make 110, which kills the child with UV_ENOBUFS. The bytes past the limit were
    // already appended and are kept.
    if (run->max_buffer > 0 && run->buffered > run->max_buffer) {
      kill_child(run, UV_ENOBUFS);
      close_handle(reinterpret_cast<uv_handle_t*>(stream));
    }
  } else if (nread < 0) {
    close_handle(reinterpret_cast<uv_handle_t*>(stream));
  }
}

void on_shutdown(uv_shutdown_t* req, int) {
  close_handle(reinterpret_cast<uv_handle_t*>(req->handle));
}

void on_written(uv_write_t* req, int status) {
  auto* pipe = static_cast<SyncPipe*>(req->data);
  auto* stream = reinterpret_cast<uv_stream_t*>(&pipe->handle);
  // After the input is written, shutdown gives the child end-of-file. A failed write, or a failed
  // shutdown, closes the pipe instead.
  if (status < 0 || uv_shutdown(&pipe->shutdown, stream, on_shutdown) < 0)
    close_handle(reinterpret_cast<uv_handle_t*>(stream));
}

void on_timeout(uv_timer_t* timer) {
  kill_child(static_cast<SyncRun*>(timer->data), UV_ETIMEDOUT);
}

void set(JSContext* ctx, JSValueConst object, const char* name, JSValue value) {
  check(JS_DefinePropertyValueStr(ctx, object, name, value, JS_PROP_C_W_E));
}

// Anything but a number reads as 0, which timeout, maxBuffer and killSignal all treat as not set.
double number_option(JSContext* ctx, JSValueConst options, const char* name) {
  Value value = take(ctx, JS_GetPropertyStr(ctx, options, name));
  double d = 0;
  if (JS_IsNumber(value.v)) check(JS_ToFloat64(ctx, &d, value.v));
  return d;
}

// Sets up the pipes of `options.stdio` on the run's loop: { type: 'pipe',
// input } for the child's input (input a Uint8Array or absent), others read.
void make_pipes(JSContext* ctx, JSValueConst options, SpawnRequest& request, SyncRun& run) {
  Value stdio = take(ctx, JS_GetPropertyStr(ctx, options, "stdio"));
  run.pipes.resize(request.stdio.size());
  for (size_t i = 0; i < request.stdio.size(); ++i) {
    Value entry = take(ctx, JS_GetPropertyUint32(ctx, stdio.v, static_cast<uint32_t>(i)));
    Value type = take(ctx, JS_GetPropertyStr(ctx, entry.v, "type"));
    // Only 'pipe' entries get a SyncPipe; the other slots stay null.
    if (to_text(ctx, type.v) != "pipe") continue;
    auto pipe = std::make_unique<SyncPipe>();
    pipe->run = &run;
    // Index 0 feeds the child and the rest are read. An `input` object makes any index an input
    // pipe. Index 0 without input is an input pipe with empty data, which start_pipes shuts down
    // at once so the child sees end-of-file.
    pipe->output = i != 0;
    Value input = take(ctx, JS_GetPropertyStr(ctx, entry.v, "input"));
    if (JS_IsObject(input.v)) {
      std::span<uint8_t> bytes = view_bytes(ctx, input.v);
      pipe->input.assign(bytes.begin(), bytes.end());
      pipe->output = false;
    }
    uv_pipe_init(&run.loop, &pipe->handle, 0);
    pipe->handle.data = pipe.get();
    // libuv names pipe direction from the child's side: a pipe the child writes is
    // UV_WRITABLE_PIPE.
    request.stdio[i].flags = static_cast<uv_stdio_flags>(
        UV_CREATE_PIPE | (pipe->output ? UV_WRITABLE_PIPE : UV_READABLE_PIPE));
    request.stdio[i].data.stream = reinterpret_cast<uv_stream_t*>(&pipe->handle);
    run.pipes[i] = std::move(pipe);
  }
}

// Runs only after a successful spawn, when the pipes are connected.
void start_pipes(SyncRun& run) {
  for (auto& pipe : run.pipes) {
    if (!pipe) continue;
    auto* stream = reinterpret_cast<uv_stream_t*>(&pipe->handle);
    if (pipe->output) {
      if (uv_read_start(stream, on_alloc, on_read) < 0) close_handle(reinterpret_cast<uv_handle_t*>(stream));
      continue;
    }
    pipe->write.data = pipe.get();
    uv_buf_t buf = uv_buf_init(pipe->input.data(), static_cast<unsigned int>(pipe->input.size()));
    // Empty input skips the write and goes straight to shutdown. If the write cannot start,
    // shutdown is tried too, and the pipe is closed when that also fails.
    if (pipe->input.empty() || uv_write(&pipe->write, stream, &buf, 1, on_written) < 0) {
      if (uv_shutdown(&pipe->shutdown, stream, on_shutdown) < 0)
        close_handle(reinterpret_cast<uv_handle_t*>(stream));
    }
  }
}

}  // namespace

// spawnSync(options): { pid, status, signal (a number, 0 for none), output:
// [ArrayBuffer or null per stdio entry], error (0 or libuv's code) }.
// options as for spawn, plus timeout, maxBuffer, killSignal, and an `input`
// on a pipe entry.
JSValue js_spawn_sync(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  JSValueConst options = argc > 0 ? argv[0] : JS_UNDEFINED;
  SpawnRequest request;
  read_spawn_request(ctx, options, request);
  auto run = std::make_unique<SyncRun>();
  int rc = uv_loop_init(&run->loop);
  if (rc < 0) return throw_error(ctx, std::string("uv_loop_init: ") + uv_strerror(rc));
  // Declared after `run`, so it is destroyed first. Every handle is closed, the loop runs to
  // deliver the close callbacks, and only then is the loop closed, all before `run`'s memory is
  // freed.
  struct CloseLoop {
    SyncRun* run;
    ~CloseLoop() {
      uv_walk(&run->loop, [](uv_handle_t* h, void*) { close_handle(h); }, nullptr);
      uv_run(&run->loop, UV_RUN_DEFAULT);
      uv_loop_close(&run->loop);
    }
  } close_loop{run.get()};

  double timeout = number_option(ctx, options, "timeout");
  run->max_buffer = number_option(ctx, options, "maxBuffer");
  double kill_signal = number_option(ctx, options, "killSignal");
  // Only a positive killSignal replaces the default 15.
  if (kill_signal > 0) run->kill_signal = static_cast<int>(kill_signal);
  // Must come after read_spawn_request and before process_options, since it fills in the request's
  // stdio containers that the options point to.
  make_pipes(ctx, options, request, *run);

  uv_process_options_t uv_options = process_options(request, on_exit);
  // Set before spawning so on_exit can find the run from the process handle.
  run->process.data = run.get();
  // Flushes the parent's buffered C output so it appears before anything the child writes to
  // shared descriptors.
  std::fflush(nullptr);
  rc = uv_spawn(&run->loop, &run->process, &uv_options);
  if (rc == 0) {
    start_pipes(*run);
    if (timeout > 0) {
      uv_timer_init(&run->loop, &run->timer);
      run->timer.data = run.get();
      // timer_started tells on_exit whether there is a timer to close.
      run->timer_started = true;
      uv_timer_start(&run->timer, on_timeout, static_cast<uint64_t>(timeout), 0);
    }
    // Blocks until the child has exited and every pipe and the timer are closed.
    uv_run(&run->loop, UV_RUN_DEFAULT);
  } else {
    // A failed spawn leaves pid, status and signal at 0, reports libuv's code as `error`, and
    // produces no `output` key.
    run->error = rc;
  }

  Value result = take(ctx, JS_NewObject(ctx));
  set(ctx, result.v, "pid", JS_NewInt32(ctx, rc == 0 ? run->process.pid : 0));
  set(ctx, result.v, "status", JS_NewInt64(ctx, run->exit_status));
  set(ctx, result.v, "signal", JS_NewInt32(ctx, run->term_signal));
  set(ctx, result.v, "error", JS_NewInt32(ctx, run->error));
  // `output` has one slot per stdio entry. Read pipes give an ArrayBuffer copy of what was read,
  // which may be empty; input pipes and non-pipe entries give null.
  if (rc == 0) {
    Value output = take(ctx, JS_NewArray(ctx));
    for (size_t i = 0; i < run->pipes.size(); ++i) {
      const SyncPipe* pipe = run->pipes[i].get();
      JSValue value = pipe && pipe->output
                          ? JS_NewArrayBufferCopy(ctx, reinterpret_cast<const uint8_t*>(pipe->data.data()),
                                                  pipe->data.size())
                          : JS_NULL;
      check(JS_DefinePropertyValueUint32(ctx, output.v, static_cast<uint32_t>(i), take(ctx, value).release(),
                                         JS_PROP_C_W_E));
    }
    set(ctx, result.v, "output", output.release());
  }
  // A child killed for timeout or maxBuffer still reports its status and signal, with the reason
  // in `error`.
  return result.release();
}

}  // namespace norv
