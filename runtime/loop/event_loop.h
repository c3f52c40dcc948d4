// The run's event loop on libuv: timers, immediates, process.nextTick,
// microtasks and promise rejections, which keep a run going after the main
// module has returned, as in Node.
#pragma once

#include <uv.h>

#include <cstddef>
#include <cstdint>
#include <exception>

#include "quickjs.h"

namespace norv {

struct Runtime;

// The run's libuv loop, set up on first use.
uv_loop_t* uv_loop_of(JSContext* ctx);
uv_loop_t* start_loop(Runtime& r);
bool loop_started(const Runtime& r);

// For performance.eventLoopUtilization(): the nanoseconds since the loop first
// ran and those it spent waiting in its poll; false before it first ran.
bool loop_times(const Runtime& r, uint64_t& since_start, uint64_t& idle);

// True once the runtime's loop has closed every handle: what still holds one
// has only memory left to free.
bool loop_closed(const Runtime& r);

// Calls a JS callback from a libuv callback, with Node's semantics: an
// exception goes the uncaught-exception path (process 'uncaughtException' or
// failing the run, which stops the loop), then the nextTick queue and the
// microtasks are drained. Arguments are borrowed.
void invoke_callback(JSContext* ctx, JSValueConst fn, JSValueConst this_val, int argc,
                     JSValueConst* argv);
// The same with `async_context` current (loop/async_context.h): the one taken
// when the callback was handed over.
void invoke_callback_in(JSContext* ctx, JSValueConst async_context, JSValueConst fn, JSValueConst this_val,
                        int argc, JSValueConst* argv);

// For the libuv callbacks, which no C++ exception may cross either: runs
// `body`; a thrown exception fails the run. Either way the loop stops once the
// run has ended (failed, or process.exit).
void fail_run(Runtime& r, const std::exception* e);
void stop_loop_if_ended(Runtime& r);
template <typename Body>
void loop_guard(Runtime& r, Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    fail_run(r, &e);
  } catch (...) {
    fail_run(r, nullptr);
  }
  stop_loop_if_ended(r);
}

// process.nextTick(fn, ...args).
JSValue js_next_tick(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);

// Checks a value that came back from script code: an exception stops the run,
// as a failure (r.error set) unless process.exit asked for it. True to go on.
bool check_result(Runtime& r, JSValue result);

// Runs the nextTick queue, then the microtasks, until both are empty; then an
// unhandled rejection fails the run. After an ES main module, whose body the
// engine runs as a job, the microtasks go first as in Node. True to go on.
bool run_jobs(Runtime& r, bool microtasks_first = false);

// Runs the libuv loop until nothing keeps it alive, with process 'beforeExit',
// or until the run fails or process.exit is called.
void run_event_loop(Runtime& r);

// The timers (setTimeout, setInterval) and immediates that keep the run going.
struct TimerCounts {
  size_t timeouts = 0;
  size_t immediates = 0;
};
TimerCounts referenced_timers(const Runtime& r);

// Stops tracking `promise` as an unhandled rejection: its reason has been dealt with.
void forget_rejection(Runtime& r, JSValueConst promise);

}  // namespace norv
