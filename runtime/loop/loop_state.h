// The loop's state in a runtime: the libuv loop with its timers, immediates and
// nextTick queue, the signals the run watches, and the promise rejections not
// yet handled. Made with the runtime; only loop/ looks inside.
#pragma once

#include <uv.h>

#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quickjs.h"

namespace norv {

struct Runtime;
struct Timer;  // event_loop.cpp

struct Tick {
  JSValue callback;
  std::vector<JSValue> arguments;
  JSValue async_context;  // loop/async_context.h
};

struct EventLoop {
  bool started = false;  // the libuv loop is set up on first use: hello world needs none
  uv_loop_t uv;
  uv_check_t check;  // runs the immediates after each poll
  uv_idle_t idle;    // active while referenced immediates wait: the poll must not block
  std::unordered_map<uint32_t, Timer*> timers;  // timers and immediates share one id space
  std::deque<uint32_t> immediates;
  size_t referenced_immediates = 0;
  uint32_t next_timer_id = 1;
  std::deque<Tick> ticks;
  bool timer_class = false;  // registered with the first timer
  uint64_t run_start = 0;     // uv_hrtime() when the loop first ran; 0 before
};

struct SignalEvents {
  bool installed = false;  // by the first run
  uv_async_t wake;  // sent by the handler of the ending signals, once the loop is set up
  bool wake_ready = false;
  std::map<int, bool> listened;          // ending signals a script listens for
  std::map<int, uv_signal_t*> watchers;  // other signals listened for, through libuv
  std::vector<int> deferred;             // caught inside script code, for listeners
  uint64_t deadline = 0;                 // uv_hrtime() at which running code is stopped; 0 none
};

struct LoopState {
  EventLoop events;
  SignalEvents signals;
  // Rejected promises that no handler has claimed yet: (promise, reason).
  std::vector<std::pair<JSValue, JSValue>> unhandled_rejections;
};

// Makes the loop's state; defines setTimeout, setInterval, setImmediate, their
// clear functions and queueMicrotask, and tracks promise rejections.
void make_loop_state(Runtime& r);

// Gives the ending signals back, drops every pending timer, immediate, tick and
// tracked rejection and closes the loop's own handles; before the context goes.
void free_loop_values(Runtime& r);

// Lets the handles that finalizers closed finish, closes the libuv loop and
// frees the state; after the engine has gone.
void free_loop_state(Runtime& r);

}  // namespace norv
