// tty's native half: whether a descriptor is a terminal, and its size.
#include <uv.h>

#include "engine/js_value.h"
#include "engine/system_error.h"

namespace norv {
namespace {

JSValue js_isatty(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int fd = int32_arg(ctx, argc, argv, 0, -1);
  return JS_NewBool(ctx, fd >= 0 && uv_guess_handle(fd) == UV_TTY);
}

// windowSize(fd): [columns, rows]. A terminal handle on a private loop, so
// that asking does not touch the run's loop.
JSValue js_window_size(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int fd = int32_arg(ctx, argc, argv, 0, -1);
  uv_loop_t loop;
  int rc = uv_loop_init(&loop);
  if (rc < 0) return throw_system_error(ctx, rc, "uv_loop_init");
  uv_tty_t tty;
  int width = 0, height = 0;
  rc = uv_tty_init(&loop, &tty, fd, 0);
  if (rc == 0) {
    rc = uv_tty_get_winsize(&tty, &width, &height);
    uv_close(reinterpret_cast<uv_handle_t*>(&tty), nullptr);
  }
  uv_run(&loop, UV_RUN_DEFAULT);
  uv_loop_close(&loop);
  if (rc < 0) return throw_system_error(ctx, rc, "uv_tty_get_winsize");
  Value size = take(ctx, JS_NewArray(ctx));
  check(JS_DefinePropertyValueUint32(ctx, size.v, 0, JS_NewInt32(ctx, width), JS_PROP_C_W_E));
  check(JS_DefinePropertyValueUint32(ctx, size.v, 1, JS_NewInt32(ctx, height), JS_PROP_C_W_E));
  return size.release();
}

const JSCFunctionListEntry kFunctions[] = {
    function_entry("isatty", 1, guarded<js_isatty>),
    function_entry("windowSize", 1, guarded<js_window_size>),
};

}  // namespace

JSValue init_tty_binding(JSContext* ctx) {
  return new_binding(ctx, kFunctions);
}

}  // namespace norv
