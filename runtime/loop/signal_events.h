// Signals during a run. SIGINT, SIGTERM and SIGHUP (on Windows Ctrl+C,
// Ctrl+Break and closing the console) end the run with the output kept, then
// as the signal would, even in the middle of an endless loop; a script that
// listens for one gets it as a process event instead, as do listeners of the
// other signals (through libuv).
#pragma once

#include <uv.h>

#include <string_view>

#include "loop/signal_names.h"
#include "quickjs.h"

namespace norv {

struct Runtime;

// Takes over the ending signals for this run and lets the engine be
// interrupted by them.
void install_signal_events(Runtime& r);

// Lets the ending signals wake `uv`, the run's loop, now that it is set up.
void attach_signal_wake(Runtime& r, uv_loop_t* uv);

// Watches or stops watching the signals whose process listeners changed;
// `event` is the event name, or undefined for all.
void signal_listeners_changed(Runtime& r, JSValueConst event);

// Stops script code that still runs at `deadline` (uv_hrtime(), 0 for none)
// with the engine's uncatchable interrupt; returns the deadline it replaces.
uint64_t set_script_deadline(Runtime& r, uint64_t deadline);

// Gives the ending signals back and closes the watchers; before the loop closes.
void free_signal_events(Runtime& r);

}  // namespace norv
