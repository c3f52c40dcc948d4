/*
 * Runs timers, immediates, microtasks and promise-rejection tracking for the runtime. Timers live
 * in r.timers by id. Scheduled ones also have an entry in r.timer_order keyed by (due time,
 * sequence), and immediates wait in r.immediates with due set to -1. run_event_loop repeatedly
 * fires due timers, then the immediates queued so far. After each callback, run_jobs drains the
 * engine's job queue and hands unhandled rejections to listeners, while check_result turns a
 * thrown error into the run's recorded error or an uncaughtException event. The loop returns when
 * nothing referenced is left or a callback ends the run.
 */
#include "event_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "error_message.h"
#include "host_system.h"
#include "js_value.h"
#include "process_events.h"

namespace norv {
namespace {

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void free_timer(JSContext* ctx, Timer& t) {
  JS_FreeValue(ctx, t.callback);
  for (JSValue& v : t.arguments) JS_FreeValue(ctx, v);
  t.arguments.clear();
  t.callback = JS_UNDEFINED;
}

// Timers are handed to scripts as Timeout/Immediate objects, as in Node: they
// hold the timer's id and have ref, unref, hasRef and refresh.
JSClassID timer_class_id = 0;

// A Timeout handle gives the id stored as its opaque. A number between 1 and 2^32 - 1 is taken as
// an id, with any fraction truncated. Anything else, including a failed conversion, gives 0.
uint32_t timer_id(JSContext* ctx, JSValueConst value) {
  if (JS_IsNumber(value)) {
    double number = 0;
    if (JS_ToFloat64(ctx, &number, value)) return 0;
    return number >= 1 && number <= 4294967295.0 ? static_cast<uint32_t>(number) : 0;
  }
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(JS_GetOpaque(value, timer_class_id)));
}

void schedule(Runtime& r, uint32_t id, Timer& t, double due);

// ref (magic 0), unref (1), hasRef (2), refresh (3).
JSValue js_timer_method(JSContext* ctx, JSValueConst this_value, int, JSValueConst*, int magic) {
  Runtime& r = runtime_of(ctx);
  auto found = r.timers.find(timer_id(ctx, this_value));
  // hasRef is false once the timer is gone, as for a one-shot timer inside its own callback, since
  // fire erases it before calling.
  if (magic == 2) return JS_NewBool(ctx, found != r.timers.end() && found->second.referenced);
  if (found != r.timers.end()) {
    Timer& t = found->second;
    if (magic == 0 || magic == 1) t.referenced = magic == 0;
    // Only a timer with a place in timer_order is refreshed; an immediate, or a timer taken out of
    // the order this round, is left alone. Its old key is removed first so the order keeps one
    // entry per timer.
    if (magic == 3 && t.due >= 0 && t.delay >= 0) {
      r.timer_order.erase(std::make_pair(t.due, t.sequence));
      schedule(r, found->first, t, now_ms() + t.delay);
    }
  }
  return JS_DupValue(ctx, this_value);
}

JSValue js_timer_to_primitive(JSContext* ctx, JSValueConst this_value, int, JSValueConst*) {
  return JS_NewUint32(ctx, timer_id(ctx, this_value));
}

void install_timer_class(Runtime& r) {
  JSContext* ctx = r.context;
  // The class id is allocated once per process, the class and its prototype once per runtime.
  if (timer_class_id == 0) JS_NewClassID(&timer_class_id);
  JSClassDef def{};
  def.class_name = "Timeout";
  JS_NewClass(r.engine, timer_class_id, &def);
  JSValue proto = JS_NewObject(ctx);
  const char* names[] = {"ref", "unref", "hasRef", "refresh"};
  for (int i = 0; i < 4; ++i)
    JS_SetPropertyStr(ctx, proto, names[i],
                      JS_NewCFunctionMagic(ctx, guarded_magic<js_timer_method>, names[i], 0, JS_CFUNC_generic_magic, i));
  // Gives Number(timeout) the id, which timer_id accepts, so a handle turned into a number can
  // still be cleared.
  JSAtom atom = well_known_symbol(ctx, "toPrimitive");
  JS_DefinePropertyValue(ctx, proto, atom, JS_NewCFunction(ctx, guarded<js_timer_to_primitive>, "[Symbol.toPrimitive]", 1),
                         JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE);
  JS_FreeAtom(ctx, atom);
  JS_SetClassProto(ctx, timer_class_id, proto);
}

void schedule(Runtime& r, uint32_t id, Timer& t, double due) {
  t.due = due;
  // The sequence breaks ties between equal due times, so timers due together fire in the order
  // they were scheduled.
  t.sequence = r.next_sequence++;
  r.timer_order.emplace(std::make_pair(t.due, t.sequence), id);
}

// setTimeout, setInterval (magic 1) and setImmediate (magic 2).
JSValue js_set_timer(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  Runtime& r = runtime_of(ctx);
  if (argc < 1 || !JS_IsFunction(ctx, argv[0]))
    return JS_ThrowTypeError(ctx, "The \"callback\" argument must be a function");
  Timer t;
  // setTimeout(f, ms, a, b) passes a and b; setImmediate(f, a) has no delay, so its arguments
  // start one earlier.
  int first_argument = magic == 2 ? 1 : 2;
  double delay = 0;
  // NaN fails both comparisons and also becomes 1 ms, as does a missing delay.
  if (magic != 2 && argc >= 2) {
    if (JS_ToFloat64(ctx, &delay, argv[1])) return JS_EXCEPTION;
    // Like Node: delays below 1 ms, or beyond a 32-bit count, become 1 ms.
    if (!(delay >= 1 && delay <= 2147483647.0)) delay = 1;
  } else if (magic != 2) {
    delay = 1;
  }
  t.callback = JS_DupValue(ctx, argv[0]);
  for (int i = first_argument; i < argc; ++i) t.arguments.push_back(JS_DupValue(ctx, argv[i]));
  JSValue handle = JS_NewObjectClass(ctx, static_cast<int>(timer_class_id));
  // The callback and arguments were already duplicated, so a failed handle releases them before
  // returning.
  if (JS_IsException(handle)) {
    free_timer(ctx, t);
    return handle;
  }
  uint32_t id = r.next_timer_id++;
  JS_SetOpaque(handle, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
  // Only setInterval sets repeat, which fire uses to reschedule; setImmediate sets neither.
  if (magic == 1) t.repeat = delay;
  if (magic != 2) t.delay = delay;
  auto [it, inserted] = r.timers.emplace(id, std::move(t));
  if (magic == 2) {
    it->second.due = -1;
    r.immediates.push_back(id);
  } else {
    schedule(r, id, it->second, now_ms() + delay);
  }
  return handle;
}

JSValue js_clear_timer(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  Runtime& r = runtime_of(ctx);
  if (argc < 1) return JS_UNDEFINED;
  auto found = r.timers.find(timer_id(ctx, argv[0]));
  if (found == r.timers.end()) return JS_UNDEFINED;
  // Immediates stay in their queue and are skipped once their entry is gone.
  if (found->second.due >= 0) r.timer_order.erase(std::make_pair(found->second.due, found->second.sequence));
  free_timer(ctx, found->second);
  r.timers.erase(found);
  return JS_UNDEFINED;
}

JSValue call_job(JSContext* ctx, int argc, JSValueConst* argv) {
  // The only job data is the callback, called with no arguments and undefined as this.
  return JS_Call(ctx, argv[0], JS_UNDEFINED, argc - 1, argv + 1);
}

JSValue js_queue_microtask(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 1 || !JS_IsFunction(ctx, argv[0]))
    return JS_ThrowTypeError(ctx, "The \"callback\" argument must be a function");
  if (JS_EnqueueJob(ctx, call_job, 1, argv) < 0) return JS_EXCEPTION;
  return JS_UNDEFINED;
}

void track_rejection(JSContext* ctx, JSValueConst promise, JSValueConst reason, JS_BOOL is_handled,
                     void*) {
  Runtime& r = runtime_of(ctx);
  guard_or(ctx, 0, [&] {
    // A rejection handled later is dropped from the list. An unhandled one is kept with its
    // promise and reason until run_jobs reports it or hands it on.
    if (is_handled)
      forget_rejection(r, promise);
    else
      r.unhandled_rejections.emplace_back(JS_DupValue(ctx, promise), JS_DupValue(ctx, reason));
    return 0;
  });
}

// Runs one timer or immediate callback and the jobs it queues.
bool fire(Runtime& r, uint32_t id) {
  JSContext* ctx = r.context;
  auto found = r.timers.find(id);
  if (found == r.timers.end()) return true;
  Timer& t = found->second;
  // The callback and arguments are duplicated first because a one-shot timer is freed before the
  // call, and the callback may clear or refresh its own timer.
  JSValue callback = JS_DupValue(ctx, t.callback);
  std::vector<JSValue> arguments;
  for (JSValue& v : t.arguments) arguments.push_back(JS_DupValue(ctx, v));
  // An interval is rescheduled before its callback runs, so clearInterval inside the callback
  // removes the new schedule.
  if (t.repeat >= 0) {
    schedule(r, id, t, now_ms() + t.repeat);
  } else {
    free_timer(ctx, t);
    r.timers.erase(found);
  }
  JSValue result = JS_Call(ctx, callback, JS_UNDEFINED, static_cast<int>(arguments.size()),
                           arguments.data());
  JS_FreeValue(ctx, callback);
  for (JSValue& v : arguments) JS_FreeValue(ctx, v);
  // Each callback is followed by all the microtasks it queued.
  return check_result(r, result) && run_jobs(r);
}

}  // namespace

void install_event_loop(Runtime& r) {
  JSContext* ctx = r.context;
  install_timer_class(r);
  JSValue global = JS_GetGlobalObject(ctx);
  JS_SetPropertyStr(ctx, global, "setTimeout",
                    JS_NewCFunctionMagic(ctx, guarded_magic<js_set_timer>, "setTimeout", 2, JS_CFUNC_generic_magic, 0));
  JS_SetPropertyStr(ctx, global, "setInterval",
                    JS_NewCFunctionMagic(ctx, guarded_magic<js_set_timer>, "setInterval", 2, JS_CFUNC_generic_magic, 1));
  JS_SetPropertyStr(ctx, global, "setImmediate",
                    JS_NewCFunctionMagic(ctx, guarded_magic<js_set_timer>, "setImmediate", 1, JS_CFUNC_generic_magic, 2));
  for (const char* name : {"clearTimeout", "clearInterval", "clearImmediate"})
    JS_SetPropertyStr(ctx, global, name, JS_NewCFunction(ctx, guarded<js_clear_timer>, name, 1));
  JS_SetPropertyStr(ctx, global, "queueMicrotask",
                    JS_NewCFunction(ctx, guarded<js_queue_microtask>, "queueMicrotask", 1));
  JS_FreeValue(ctx, global);
  // Lets the engine report every rejection without a handler, and every late handler, to
  // track_rejection.
  JS_SetHostPromiseRejectionTracker(r.engine, track_rejection, nullptr);
}

bool check_result(Runtime& r, JSValue result) {
  if (!JS_IsException(result)) {
    JS_FreeValue(r.context, result);
    // A success still ends the run once r.exiting is set.
    return !r.exiting;
  }
  JSValue exception = JS_GetException(r.context);
  // Only the first error of a run is recorded or handed to listeners; with r.error already set, a
  // later one is just freed.
  if (!r.exiting && r.error.empty() && has_process_listeners(r, "uncaughtException")) {
    // Handed to process.on('uncaughtException') listeners, the run goes on;
    // an error they throw themselves ends it.
    JSValue args[] = {exception, JS_NewString(r.context, "uncaughtException")};
    JSValue handled = emit_process_event(r, "uncaughtException", 2, args);
    JS_FreeValue(r.context, args[1]);
    JS_FreeValue(r.context, exception);
    if (!JS_IsException(handled)) return !r.exiting;
    exception = JS_GetException(r.context);
  }
  if (!r.exiting && r.error.empty()) r.error = describe_exception(r, exception);
  JS_FreeValue(r.context, exception);
  return false;
}

bool run_jobs(Runtime& r) {
  for (;;) {
    JSContext* job_context = nullptr;
    int ran = JS_ExecutePendingJob(r.engine, &job_context);
    if (r.exiting) return false;
    // A failing job leaves its exception pending; check_result fetches it through JS_EXCEPTION.
    if (ran < 0 && !check_result(r, JS_EXCEPTION)) return false;
    if (ran != 0) continue;
    if (r.unhandled_rejections.empty() || !has_process_listeners(r, "unhandledRejection")) break;
    // process.on('unhandledRejection') listeners take them; what they queue runs next.
    auto rejections = std::move(r.unhandled_rejections);
    r.unhandled_rejections.clear();
    bool go_on = true;
    for (auto& [promise, reason] : rejections) {
      JSValueConst args[] = {reason, promise};
      // Listeners receive (reason, promise). Once one fails, the rest are not emitted but are
      // still freed.
      if (go_on) go_on = check_result(r, emit_process_event(r, "unhandledRejection", 2, args));
      JS_FreeValue(r.context, promise);
      JS_FreeValue(r.context, reason);
    }
    if (!go_on) return false;
  }
  // With no listeners, the first rejection left ends the run; for a non-Error reason, the
  // 9-character "Uncaught " prefix of describe_exception is replaced.
  if (!r.unhandled_rejections.empty()) {
    JSValue reason = r.unhandled_rejections.front().second;
    if (JS_IsError(r.context, reason))
      r.error = describe_exception(r, reason);
    else
      r.error = "Unhandled promise rejection: " + describe_exception(r, reason).substr(9);
    return false;
  }
  return true;
}

void run_event_loop(Runtime& r) {
  for (;;) {
    // Timers that are due, earliest first; those they add wait for the next round.
    double now = now_ms();
    std::vector<uint32_t> due;
    for (auto it = r.timer_order.begin(); it != r.timer_order.end() && it->first.first <= now;)
    {
      due.push_back(it->second);
      it = r.timer_order.erase(it);
    }
    // Marking them unscheduled keeps clearTimeout and refresh from looking for keys already
    // erased.
    for (uint32_t id : due) {
      auto found = r.timers.find(id);
      if (found != r.timers.end()) found->second.due = -1;
    }
    for (size_t i = 0; i < due.size(); ++i) {
      if (!fire(r, due[i])) {
        // Leave the timers not yet run where clearTimeout and shutdown find them.
        for (size_t j = i + 1; j < due.size(); ++j) {
          auto found = r.timers.find(due[j]);
          if (found != r.timers.end()) schedule(r, due[j], found->second, now);
        }
        return;
      }
    }
    // Immediates queued so far; those they queue run in the next round.
    size_t count = r.immediates.size();
    for (size_t i = 0; i < count; ++i) {
      uint32_t id = r.immediates.front();
      r.immediates.pop_front();
      // A cleared immediate still pops here; fire finds no entry and returns true.
      if (!fire(r, id)) return;
    }
    if (r.immediates.empty()) {
      // Unref'd timers alone do not keep the run going.
      bool referenced = false;
      for (auto& [key, id] : r.timer_order) {
        auto found = r.timers.find(id);
        if (found != r.timers.end() && found->second.referenced) {
          referenced = true;
          break;
        }
      }
      // This also ends the run when timer_order is empty, which keeps begin() below from being
      // read on an empty map.
      if (!referenced) return;
      // The wait is to the earliest timer, referenced or not, after which the loop looks again.
      double wait = r.timer_order.begin()->first.first - now_ms();
      if (wait > 0) sleep_milliseconds(wait);
    }
  }
}

void forget_rejection(Runtime& r, JSValueConst promise) {
  auto& list = r.unhandled_rejections;
  // Promises are compared by object identity, not by value.
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) {
    return JS_VALUE_GET_PTR(entry.first) == JS_VALUE_GET_PTR(promise);
  });
  if (found == list.end()) return;
  // The engine runs an ES module's body as an async function whose own promise
  // is rejected, unseen by scripts, with the same error as the promise they
  // get: once that error is handled, its hidden twins are too.
  JSValue reason = JS_DupValue(r.context, found->second);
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

void free_event_loop(Runtime& r) {
  for (auto& [id, t] : r.timers) free_timer(r.context, t);
  r.timers.clear();
  r.timer_order.clear();
  r.immediates.clear();
  for (auto& [promise, reason] : r.unhandled_rejections) {
    JS_FreeValue(r.context, promise);
    JS_FreeValue(r.context, reason);
  }
  r.unhandled_rejections.clear();
}

}  // namespace norv
