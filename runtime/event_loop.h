// Timers, immediates, microtasks and promise rejections: what keeps a run going
// after the main module has returned.
#pragma once

#include "runtime.h"

namespace norv {

// Defines setTimeout, setInterval, setImmediate, their clear functions and
// queueMicrotask, and tracks promise rejections.
void install_event_loop(Runtime& r);

// Checks a value that came back from script code: an exception stops the run,
// as a failure (r.error set) unless process.exit asked for it. True to go on.
bool check_result(Runtime& r, JSValue result);

// Runs pending jobs until none is left; then an unhandled rejection fails the
// run. True to go on.
bool run_jobs(Runtime& r);

// Runs timers and immediates, with the jobs they queue, until nothing is
// pending, the run fails or process.exit is called.
void run_event_loop(Runtime& r);

// Stops tracking `promise` as an unhandled rejection: its reason has been dealt with.
void forget_rejection(Runtime& r, JSValueConst promise);

// Drops every pending timer, immediate and tracked rejection.
void free_event_loop(Runtime& r);

}  // namespace norv
