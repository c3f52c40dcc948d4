/*
 * Runs the script's event loop on libuv, in Node's manner. Timers and intervals sit on uv timers;
 * immediates sit on a queue that a check handle drains, and an idle handle keeps the poll from
 * blocking while referenced immediates wait. Every timer lives in loop.timers under its id, and
 * scripts hold Timeout objects that carry only the id, so a fired or cleared timer is simply not
 * found. After each callback, run_jobs drains nextTick callbacks and then microtasks, and reports
 * unhandled rejections; check_result turns exceptions into uncaughtException events or into
 * r.error, which, like r.exiting, stops every later callback. free_loop_values releases script
 * values and starts closing handles before free_loop_state finishes the closes.
 */
#include "loop/event_loop.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "core/runtime.h"
#include "engine/error_message.h"
#include "engine/js_value.h"
#include "loop/async_context.h"
#include "loop/loop_state.h"
#include "loop/signal_events.h"
#include "process/process_events.h"
#include "process/process_object.h"

namespace norv {

// A timer or an immediate. Scripts hold its id inside a Timeout object; the
// loop owns it until it has fired for good or been cleared.
struct Timer {
  // handle.data points back to this Timer, which is how on_timer and the close callback find it.
  uv_timer_t handle;  // unused for an immediate
  Runtime* runtime = nullptr;
  // The key in loop.timers, and the value a Timeout object stores as its opaque.
  uint32_t id = 0;
  bool immediate = false;
  bool repeat = false;
  bool referenced = true;  // an unref'd timer does not keep the run going
  uint64_t delay = 0;      // milliseconds, for refresh()
  JSValue callback = JS_UNDEFINED;
  std::vector<JSValue> arguments;
  JSValue async_context = JS_UNDEFINED;  // current when it was set
};

namespace {

// Timers are handed to scripts as Timeout objects, as in Node: they hold the
// timer's id and have ref, unref, hasRef and refresh.
JSClassID timer_class_id = 0;

uint32_t timer_id(JSContext* ctx, JSValueConst value) {
  if (JS_IsNumber(value)) {
    double number = 0;
    if (JS_ToFloat64(ctx, &number, value)) return 0;
    return number >= 1 && number <= 4294967295.0 ? static_cast<uint32_t>(number) : 0;
  }
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(JS_GetOpaque(value, timer_class_id)));
}

Timer* find_timer(EventLoop& loop, uint32_t id) {
  auto found = loop.timers.find(id);
  return found == loop.timers.end() ? nullptr : found->second;
}

// While referenced immediates wait, an active idle handle keeps uv_run from blocking in poll, so
// the check phase runs them promptly; the idle callback itself does nothing.
void update_idle(EventLoop& loop) {
  if (!loop.started) return;
  if (loop.referenced_immediates > 0)
    uv_idle_start(&loop.idle, [](uv_idle_t*) {});
  else
    uv_idle_stop(&loop.idle);
}

// Forgets the timer: its values go now, its memory once libuv lets go of the handle.
void drop_timer(Runtime& r, Timer* t) {
  EventLoop& loop = r.loop->events;
  // Once erased, find_timer misses it, so a second clear, or a clear from inside its own callback,
  // does nothing.
  loop.timers.erase(t->id);
  JS_FreeValue(r.context, t->callback);
  for (JSValue& v : t->arguments) JS_FreeValue(r.context, v);
  JS_FreeValue(r.context, t->async_context);
  t->callback = t->async_context = JS_UNDEFINED;
  t->arguments.clear();
  if (t->immediate) {
    // It stays in the queue, skipped once its entry is gone.
    if (t->referenced) --loop.referenced_immediates;
    update_idle(loop);
    delete t;
    return;
  }
  // The handle must finish closing before its memory goes, so deletion waits for the close
  // callback, which finds the Timer through handle.data.
  uv_close(reinterpret_cast<uv_handle_t*>(&t->handle),
           [](uv_handle_t* h) { delete static_cast<Timer*>(h->data); });
}

void on_timer(uv_timer_t* handle);

void start_timer(Timer* t) {
  // The loop's clock is read once a round; a timer set after a long piece of
  // script counts from now.
  uv_update_time(t->handle.loop);
  // A zero repeat makes the timer one-shot. Starting a running handle again, as refresh does,
  // restarts its countdown.
  uv_timer_start(&t->handle, on_timer, t->delay, t->repeat ? t->delay : 0);
}

// Calls the timer's callback with the ticks and jobs it queues.
void fire(Runtime& r, Timer* t) {
  JSContext* ctx = r.context;
  // Copies are taken because dropping a one-shot timer frees the timer's own references before the
  // call.
  JSValue callback = JS_DupValue(ctx, t->callback);
  JSValue async_context = JS_DupValue(ctx, t->async_context);
  std::vector<JSValue> arguments;
  for (JSValue& v : t->arguments) arguments.push_back(JS_DupValue(ctx, v));
  // A one-shot timer is gone before its callback runs, so hasRef inside it is false; an interval
  // stays and can clear itself.
  if (!t->repeat) drop_timer(r, t);
  invoke_callback_in(ctx, async_context, callback, JS_UNDEFINED, static_cast<int>(arguments.size()),
                     arguments.data());
  JS_FreeValue(ctx, callback);
  JS_FreeValue(ctx, async_context);
  for (JSValue& v : arguments) JS_FreeValue(ctx, v);
}

void on_timer(uv_timer_t* handle) {
  Timer* t = static_cast<Timer*>(handle->data);
  loop_guard(*t->runtime, [&] { fire(*t->runtime, t); });
}

// The immediates queued so far; those they queue run in the next round.
void on_check(uv_check_t* handle) {
  Runtime& r = *static_cast<Runtime*>(handle->data);
  EventLoop& loop = r.loop->events;
  loop_guard(r, [&] {
    // Only the immediates queued before this round run. With 3 queued and the first queueing 2
    // more, 3 run now and the 2 wait for the next check; cleared ones still count toward the 3.
    size_t count = loop.immediates.size();
    for (size_t i = 0; i < count && !loop.immediates.empty(); ++i) {
      uint32_t id = loop.immediates.front();
      loop.immediates.pop_front();
      if (Timer* t = find_timer(loop, id)) fire(r, t);
      // An ending run stops at once; the rest stay queued.
      if (r.exiting || !r.error.empty()) return;
    }
  });
}

// ref (magic 0), unref (1), hasRef (2), refresh (3).
JSValue js_timer_method(JSContext* ctx, JSValueConst this_value, int, JSValueConst*, int magic) {
  EventLoop& loop = runtime_of(ctx).loop->events;
  Timer* t = find_timer(loop, timer_id(ctx, this_value));
  // hasRef is false for a fired or cleared timer.
  if (magic == 2) return JS_NewBool(ctx, t && t->referenced);
  // The other methods do nothing on a gone timer and still return it, for chaining.
  if (!t) return JS_DupValue(ctx, this_value);
  if (magic == 0 || magic == 1) {
    bool referenced = magic == 0;
    // The immediate count moves only on a real change, so repeated unref calls cannot drive it
    // below its starting value.
    if (t->immediate && t->referenced != referenced) {
      if (referenced)
        ++loop.referenced_immediates;
      else
        --loop.referenced_immediates;
      update_idle(loop);
    } else if (!t->immediate) {
      if (referenced)
        uv_ref(reinterpret_cast<uv_handle_t*>(&t->handle));
      else
        uv_unref(reinterpret_cast<uv_handle_t*>(&t->handle));
    }
    t->referenced = referenced;
  }
  // refresh restarts the countdown from now with the stored delay; on an immediate it does
  // nothing.
  if (magic == 3 && !t->immediate) start_timer(t);
  return JS_DupValue(ctx, this_value);
}

// Lets +timeout or `${timeout}` yield the id, which the clear functions also accept.
JSValue js_timer_to_primitive(JSContext* ctx, JSValueConst this_value, int, JSValueConst*) {
  return JS_NewUint32(ctx, timer_id(ctx, this_value));
}

// Function lists: the engine makes each function object on first use.
const JSCFunctionListEntry kTimerMethods[] = {
    function_entry("ref", 0, guarded_magic<js_timer_method>, 0),
    function_entry("unref", 0, guarded_magic<js_timer_method>, 1),
    function_entry("hasRef", 0, guarded_magic<js_timer_method>, 2),
    function_entry("refresh", 0, guarded_magic<js_timer_method>, 3),
    function_entry("[Symbol.toPrimitive]", 1, guarded<js_timer_to_primitive>),
};

// Registered once per runtime, guarded by loop.timer_class; the class id is process-wide and made
// once.
void install_timer_class(Runtime& r) {
  JSContext* ctx = r.context;
  EventLoop& loop = r.loop->events;
  if (loop.timer_class) return;
  loop.timer_class = true;
  if (timer_class_id == 0) JS_NewClassID(&timer_class_id);
  JSClassDef def{};
  def.class_name = "Timeout";
  JS_NewClass(r.engine, timer_class_id, &def);
  JSValue proto = JS_NewObject(ctx);
  set_function_list(ctx, proto, kTimerMethods);
  JS_SetClassProto(ctx, timer_class_id, proto);
}

// setTimeout, setInterval (magic 1) and setImmediate (magic 2).
JSValue js_set_timer(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  Runtime& r = runtime_of(ctx);
  EventLoop& loop = r.loop->events;
  if (argc < 1 || !JS_IsFunction(ctx, argv[0]))
    return JS_ThrowTypeError(ctx, "The \"callback\" argument must be a function");
  double delay = 1;
  if (magic != 2 && argc >= 2) {
    if (JS_ToFloat64(ctx, &delay, argv[1])) return JS_EXCEPTION;
    // Like Node: delays below 1 ms, or beyond a 32-bit count, become 1 ms.
    if (!(delay >= 1 && delay <= 2147483647.0)) delay = 1;
  }
  install_timer_class(r);
  JSValue object = JS_NewObjectClass(ctx, static_cast<int>(timer_class_id));
  if (JS_IsException(object)) return object;
  Timer* t = new Timer;
  t->runtime = &r;
  t->id = loop.next_timer_id++;
  t->immediate = magic == 2;
  t->repeat = magic == 1;
  // Truncates, so a delay of 2.9 becomes 2 ms.
  t->delay = static_cast<uint64_t>(delay);
  t->callback = JS_DupValue(ctx, argv[0]);
  t->async_context = JS_GetAsyncContext(ctx);
  // Extra arguments start after the delay, or right after the callback for setImmediate.
  for (int i = magic == 2 ? 1 : 2; i < argc; ++i) t->arguments.push_back(JS_DupValue(ctx, argv[i]));
  // The object stores the id rather than the pointer, so it cannot dangle after the Timer is
  // deleted.
  JS_SetOpaque(object, reinterpret_cast<void*>(static_cast<uintptr_t>(t->id)));
  loop.timers.emplace(t->id, t);
  // The first timer starts the loop, so uv_timer_init gets an initialized loop.
  uv_loop_t* uv = start_loop(r);
  if (t->immediate) {
    loop.immediates.push_back(t->id);
    // Every new immediate is referenced and keeps the run going until it fires or is unref'd.
    ++loop.referenced_immediates;
    update_idle(loop);
  } else {
    uv_timer_init(uv, &t->handle);
    t->handle.data = t;
    start_timer(t);
  }
  return object;
}

JSValue js_clear_timer(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  Runtime& r = runtime_of(ctx);
  if (argc < 1) return JS_UNDEFINED;
  // All three clear functions clear any kind of timer, since the ids share one map.
  if (Timer* t = find_timer(r.loop->events, timer_id(ctx, argv[0]))) drop_timer(r, t);
  return JS_UNDEFINED;
}

// argv[0] is the function queueMicrotask queued; it gets no arguments of its own.
JSValue call_job(JSContext* ctx, int argc, JSValueConst* argv) {
  return JS_Call(ctx, argv[0], JS_UNDEFINED, argc - 1, argv + 1);
}

JSValue js_queue_microtask(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 1 || !JS_IsFunction(ctx, argv[0]))
    return JS_ThrowTypeError(ctx, "The \"callback\" argument must be a function");
  if (JS_EnqueueJob(ctx, call_job, 1, argv) < 0) return JS_EXCEPTION;
  return JS_UNDEFINED;
}

// Engine hook: an unhandled rejection is stored with new references to promise and reason, and a
// handler attached later removes it again through forget_rejection.
void track_rejection(JSContext* ctx, JSValueConst promise, JSValueConst reason, JS_BOOL is_handled,
                     void*) {
  Runtime& r = runtime_of(ctx);
  guard_or(ctx, 0, [&] {
    if (is_handled)
      forget_rejection(r, promise);
    else
      r.loop->unhandled_rejections.emplace_back(JS_DupValue(ctx, promise), JS_DupValue(ctx, reason));
    return 0;
  });
}

// Runs engine jobs until none are left. It is false when the run is exiting or a job's exception
// ended it; an exception that uncaughtException listeners take lets the draining go on.
bool run_microtasks(Runtime& r) {
  for (;;) {
    JSContext* job_context = nullptr;
    int ran = JS_ExecutePendingJob(r.engine, &job_context);
    if (r.exiting) return false;
    if (ran == 0) return true;
    if (ran < 0 && !check_result(r, JS_EXCEPTION)) return false;
  }
}

bool run_ticks(Runtime& r) {
  EventLoop& loop = r.loop->events;
  while (!loop.ticks.empty()) {
    // Taken off the queue before the call, so a tick that queues more ticks or throws leaves the
    // queue consistent; the new ones run in this same loop, before any microtask.
    Tick tick = std::move(loop.ticks.front());
    loop.ticks.pop_front();
    JSValue result = JS_UNDEFINED;
    {
      AsyncContextScope scope(r.context, tick.async_context);
      result = JS_Call(r.context, tick.callback, JS_UNDEFINED, static_cast<int>(tick.arguments.size()),
                       tick.arguments.data());
    }
    JS_FreeValue(r.context, tick.callback);
    JS_FreeValue(r.context, tick.async_context);
    for (JSValue& v : tick.arguments) JS_FreeValue(r.context, v);
    if (!check_result(r, result)) return false;
  }
  return true;
}

// Hands unhandled rejections to process.on('unhandledRejection') listeners.
// False when the run ends; `emitted` tells whether listeners ran.
bool emit_rejections(Runtime& r, bool& emitted) {
  emitted = false;
  if (r.loop->unhandled_rejections.empty() || !has_process_listeners(r, "unhandledRejection")) return true;
  emitted = true;
  // Moved out first, so rejections raised by the listeners collect afresh for the next pass of
  // run_jobs.
  auto rejections = std::move(r.loop->unhandled_rejections);
  r.loop->unhandled_rejections.clear();
  bool go_on = true;
  for (auto& [promise, reason] : rejections) {
    JSValueConst args[] = {reason, promise};
    // Once a listener's failure ends the run, the remaining entries are only freed.
    if (go_on) go_on = check_result(r, emit_process_event(r, "unhandledRejection", 2, args));
    JS_FreeValue(r.context, promise);
    JS_FreeValue(r.context, reason);
  }
  return go_on;
}


const JSCFunctionListEntry kTimerGlobals[] = {
    function_entry("setTimeout", 2, guarded_magic<js_set_timer>, 0),
    function_entry("setInterval", 2, guarded_magic<js_set_timer>, 1),
    function_entry("setImmediate", 1, guarded_magic<js_set_timer>, 2),
    function_entry("clearTimeout", 1, guarded<js_clear_timer>),
    function_entry("clearInterval", 1, guarded<js_clear_timer>),
    function_entry("clearImmediate", 1, guarded<js_clear_timer>),
    function_entry("queueMicrotask", 1, guarded<js_queue_microtask>),
};

}  // namespace

// Installs the timer globals and the rejection hook; the libuv loop itself starts lazily, in
// start_loop.
void make_loop_state(Runtime& r) {
  JSContext* ctx = r.context;
  r.loop = new LoopState;
  JSValue global = JS_GetGlobalObject(ctx);
  set_function_list(ctx, global, kTimerGlobals);
  JS_FreeValue(ctx, global);
  JS_SetHostPromiseRejectionTracker(r.engine, track_rejection, nullptr);
}

// False until the first uv_run sets run_start; both times are in nanoseconds.
bool loop_times(const Runtime& r, uint64_t& since_start, uint64_t& idle) {
  const EventLoop& loop = r.loop->events;
  if (!loop.started || !loop.run_start) return false;
  since_start = uv_hrtime() - loop.run_start;
  idle = uv_metrics_idle_time(const_cast<uv_loop_t*>(&loop.uv));
  return true;
}

uv_loop_t* start_loop(Runtime& r) {
  EventLoop& loop = r.loop->events;
  if (loop.started) return &loop.uv;
  // A failed init is reported like an allocation failure, which fail_run words as out of memory.
  if (uv_loop_init(&loop.uv) != 0) throw std::bad_alloc();
  // Idle time as Node keeps it: two clock reads a poll.
  uv_loop_configure(&loop.uv, UV_METRICS_IDLE_TIME);
  loop.started = true;
  loop.uv.data = &r;
  uv_check_init(&loop.uv, &loop.check);
  loop.check.data = &r;
  uv_check_start(&loop.check, on_check);
  // Unref'd, so the check handle runs immediates each round but never keeps the loop alive by
  // itself; the idle handle does that while referenced immediates wait.
  uv_unref(reinterpret_cast<uv_handle_t*>(&loop.check));
  uv_idle_init(&loop.uv, &loop.idle);
  update_idle(loop);
  attach_signal_wake(r, &loop.uv);
  return &loop.uv;
}

// Any native code that asks for the loop starts it.
uv_loop_t* uv_loop_of(JSContext* ctx) { return start_loop(runtime_of(ctx)); }

bool loop_started(const Runtime& r) { return r.loop && r.loop->events.started; }

// True once free_loop_state has deleted the state, and also before make_loop_state has run.
bool loop_closed(const Runtime& r) { return !r.loop; }

void stop_loop_if_ended(Runtime& r) {
  if ((r.exiting || !r.error.empty()) && loop_started(r)) uv_stop(&r.loop->events.uv);
}

void invoke_callback(JSContext* ctx, JSValueConst fn, JSValueConst this_val, int argc, JSValueConst* argv) {
  Runtime& r = runtime_of(ctx);
  // A run that is ending calls nothing more.
  if (r.exiting || !r.error.empty()) return;
  loop_guard(r, [&] {
    JSValue result = JS_Call(ctx, fn, this_val, argc, argv);
    // Jobs the callback queued run before control goes back to libuv, as Node drains ticks and
    // microtasks after each callback.
    if (check_result(r, result)) run_jobs(r);
  });
}

void invoke_callback_in(JSContext* ctx, JSValueConst async_context, JSValueConst fn, JSValueConst this_val,
                        int argc, JSValueConst* argv) {
  AsyncContextScope scope(ctx, async_context);
  invoke_callback(ctx, fn, this_val, argc, argv);
}

void fail_run(Runtime& r, const std::exception* e) {
  if (r.error.empty()) {
    // A null exception is reported as out of memory; only the first failure of a run is kept.
    bool out_of_memory = !e || dynamic_cast<const std::bad_alloc*>(e);
    r.error = out_of_memory ? "InternalError: out of memory" : e->what();
  }
}

JSValue js_next_tick(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 1 || !JS_IsFunction(ctx, argv[0]))
    return JS_ThrowTypeError(ctx, "The \"callback\" argument must be a function");
  Tick tick{JS_DupValue(ctx, argv[0]), {}, JS_GetAsyncContext(ctx)};
  for (int i = 1; i < argc; ++i) tick.arguments.push_back(JS_DupValue(ctx, argv[i]));
  runtime_of(ctx).loop->events.ticks.push_back(std::move(tick));
  return JS_UNDEFINED;
}

// Consumes result. A value gives true unless the script is exiting; an exception goes to
// uncaughtException listeners when there are some, and otherwise ends the run.
bool check_result(Runtime& r, JSValue result) {
  if (!JS_IsException(result)) {
    JS_FreeValue(r.context, result);
    return !r.exiting;
  }
  JSValue exception = JS_GetException(r.context);
  if (!r.exiting && r.error.empty() && has_process_listeners(r, "uncaughtException")) {
    // Handed to process.on('uncaughtException') listeners, the run goes on;
    // an error they throw themselves ends it.
    JSValue args[] = {exception, JS_NewString(r.context, "uncaughtException")};
    JSValue handled = emit_process_event(r, "uncaughtException", 2, args);
    JS_FreeValue(r.context, args[1]);
    JS_FreeValue(r.context, exception);
    // Handled by the listeners, the run goes on unless one of them made the script exit.
    if (!JS_IsException(handled)) return !r.exiting;
    exception = JS_GetException(r.context);
  }
  // Only the first error of a run is kept.
  if (!r.exiting && r.error.empty()) r.error = describe_exception(r, exception);
  JS_FreeValue(r.context, exception);
  return false;
}

// For example, a tick that queues a microtask, which in turn queues a tick, runs tick, microtask,
// then the second tick on the next pass.
bool run_jobs(Runtime& r, bool microtasks_first) {
  // Node's order: every queued tick, then every microtask; again while either
  // queued more or rejection listeners ran.
  EventLoop& loop = r.loop->events;
  // microtasks_first lets a caller drain the engine's jobs before any tick.
  if (microtasks_first && !run_microtasks(r)) return false;
  for (;;) {
    if (!run_ticks(r) || !run_microtasks(r)) return false;
    if (!loop.ticks.empty()) continue;
    bool emitted = false;
    if (!emit_rejections(r, emitted)) return false;
    if (!emitted) break;
  }
  // A rejection still unhandled, because no listener exists, ends the run with its description.
  // For a non-Error reason, the first 9 characters of the description give way to its own prefix.
  if (!r.loop->unhandled_rejections.empty()) {
    JSValue reason = r.loop->unhandled_rejections.front().second;
    if (JS_IsError(r.context, reason))
      r.error = describe_exception(r, reason);
    else
      r.error = "Unhandled promise rejection: " + describe_exception(r, reason).substr(9);
    return false;
  }
  return true;
}

// uv_run returns when nothing referenced is left or uv_stop was called. After that, beforeExit
// listeners may queue more, and the loop runs again only if that left it alive.
void run_event_loop(Runtime& r) {
  EventLoop& loop = r.loop->events;
  for (;;) {
    if (loop.started) {
      // Set on the first run only, for loop_times.
      if (!loop.run_start) loop.run_start = uv_hrtime();
      uv_run(&loop.uv, UV_RUN_DEFAULT);
    }
    if (r.exiting || !r.error.empty()) return;
    // Nothing keeps the loop alive: 'beforeExit' listeners may give it more to do.
    if (!has_process_listeners(r, "beforeExit")) return;
    JSValue code = JS_NewInt32(r.context, process_exit_code(r));
    if (!check_result(r, emit_process_event(r, "beforeExit", 1, &code)) || !run_jobs(r)) return;
    if (!loop.started || !uv_loop_alive(&loop.uv)) return;
  }
}

void forget_rejection(Runtime& r, JSValueConst promise) {
  auto& list = r.loop->unhandled_rejections;
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) {
    return JS_VALUE_GET_PTR(entry.first) == JS_VALUE_GET_PTR(promise);
  });
  if (found == list.end()) return;
  // The engine runs an ES module's body as an async function whose own promise
  // is rejected, unseen by scripts, with the same error as the promise they
  // get: once that error is handled, its hidden twins are too.
  JSValue reason = JS_DupValue(r.context, found->second);
  // Primitive reasons match by promise only, so equal primitive values are not treated as twins.
  bool by_identity = JS_IsObject(reason);
  for (auto it = list.begin(); it != list.end();) {
    bool same = JS_VALUE_GET_PTR(it->first) == JS_VALUE_GET_PTR(promise) ||
                (by_identity && JS_VALUE_GET_PTR(it->second) == JS_VALUE_GET_PTR(reason));
    if (!same) {
      ++it;
      continue;
    }
    JS_FreeValue(r.context, it->first);
    JS_FreeValue(r.context, it->second);
    it = list.erase(it);
  }
  JS_FreeValue(r.context, reason);
}

void free_loop_values(Runtime& r) {
  if (!r.loop) return;
  free_signal_events(r);
  for (auto& [promise, reason] : r.loop->unhandled_rejections) {
    JS_FreeValue(r.context, promise);
    JS_FreeValue(r.context, reason);
  }
  r.loop->unhandled_rejections.clear();
  EventLoop& loop = r.loop->events;
  while (!loop.timers.empty()) drop_timer(r, loop.timers.begin()->second);
  loop.immediates.clear();
  for (Tick& tick : loop.ticks) {
    JS_FreeValue(r.context, tick.callback);
    JS_FreeValue(r.context, tick.async_context);
    for (JSValue& v : tick.arguments) JS_FreeValue(r.context, v);
  }
  loop.ticks.clear();
  if (!loop.started) return;
  // Closed without callbacks: both handles are members of the state, and the state is deleted only
  // after free_loop_state's uv_run has finished the closes.
  uv_close(reinterpret_cast<uv_handle_t*>(&loop.check), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&loop.idle), nullptr);
}

void free_loop_state(Runtime& r) {
  if (!r.loop) return;
  if (r.loop->events.started) {
    uv_loop_t* uv = &r.loop->events.uv;
    // Handles nobody closed (their owners' finalizers should have) are closed
    // here; their memory is the owners' to lose.
    uv_walk(uv, [](uv_handle_t* h, void*) {
      if (!uv_is_closing(h)) uv_close(h, nullptr);
    }, nullptr);
    // Runs the close callbacks, including those that delete Timers, before uv_loop_close, which
    // fails while handles remain open.
    uv_run(uv, UV_RUN_DEFAULT);
    uv_loop_close(uv);
  }
  delete r.loop;
  r.loop = nullptr;
}

// The counts that active_resources names "Timeout" and "Immediate".
TimerCounts referenced_timers(const Runtime& r) {
  TimerCounts counts;
  for (const auto& [id, t] : r.loop->events.timers)
    if (t->referenced) ++(t->immediate ? counts.immediates : counts.timeouts);
  return counts;
}

}  // namespace norv
