// Node's events on `process`: on, once, off and emit for scripts, and the
// "exit", "uncaughtException" and "unhandledRejection" events the runtime raises.
#pragma once

#include "quickjs.h"

namespace norv {

struct Runtime;

// Adds on/addListener, once, off/removeListener, removeAllListeners, emit,
// listeners and listenerCount to `process`.
void install_process_events(Runtime& r, JSValueConst process);

bool has_process_listeners(Runtime& r, const char* event);

// Calls the listeners of `event` in order with `this` the process object;
// undefined, or JS_EXCEPTION when one of them throws.
JSValue emit_process_event(Runtime& r, const char* event, int argc, JSValueConst* argv);

// Raises process 'exit' at the end of a run with the exit code, which listeners
// may change through process.exitCode or process.exit; what they schedule
// never runs. A failed run tells them 1, and stays failed.
void emit_process_exit(Runtime& r, bool failed);

// Releases the listeners, before the context goes.
void free_process_events(Runtime& r);

}  // namespace norv
