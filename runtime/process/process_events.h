// Node's events on `process`: on, once, off and emit for scripts, and the
// "exit", "uncaughtException" and "unhandledRejection" events the runtime raises.
#pragma once

#include "core/runtime.h"

namespace norv {

// Adds on/addListener, once, off/removeListener, removeAllListeners, emit,
// listeners and listenerCount to `process`.
void install_process_events(Runtime& r, JSValueConst process);

bool has_process_listeners(Runtime& r, const char* event);

// Calls the listeners of `event` in order with `this` the process object;
// undefined, or JS_EXCEPTION when one of them throws.
JSValue emit_process_event(Runtime& r, const char* event, int argc, JSValueConst* argv);

// Releases the listeners, before the context goes.
void free_process_events(Runtime& r);

}  // namespace norv
