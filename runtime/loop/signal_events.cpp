#include "loop/signal_events.h"

#include <signal.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/runtime.h"
#include "engine/js_value.h"
#include "host/signal_handling.h"
#include "loop/event_loop.h"
#include "loop/loop_state.h"
#include "process/process_events.h"
#include "process/process_object.h"

namespace norv {

namespace {

// Emits the signal to its listeners, or ends the run as the signal would.
void deliver(Runtime& r, int signal) {
  const char* name = signal_name(signal);
  if (name && has_process_listeners(r, name)) {
    if (r.exiting || !r.error.empty()) return;
    JSValue args[] = {JS_NewString(r.context, name), JS_NewInt32(r.context, signal)};
    if (check_result(r, emit_process_event(r, name, 2, args))) run_jobs(r);
    JS_FreeValue(r.context, args[0]);
    // A once-listener may be gone now.
    signal_listeners_changed(r, JS_UNDEFINED);
    return;
  }
  flush_output();
  end_by_signal(signal);
}

void on_wake(uv_async_t* handle) {
  Runtime& r = *static_cast<Runtime*>(handle->data);
  loop_guard(r, [&] {
    SignalEvents& s = r.loop->signals;
    std::vector<int> deferred = std::move(s.deferred);
    s.deferred.clear();
    for (int signal : deferred) deliver(r, signal);
    while (int signal = take_pending_signal()) deliver(r, signal);
  });
}

// The engine asks this now and then while script code runs: an ending signal
// nobody listens for stops even an endless loop, as does a passed deadline.
int on_interrupt(JSRuntime*, void* opaque) {
  Runtime& r = *static_cast<Runtime*>(opaque);
  SignalEvents& s = r.loop->signals;
  if (s.deadline != 0 && uv_hrtime() >= s.deadline) return 1;
  if (!signal_pending()) return 0;
  return guard_or(r.context, 0, [&] {
    while (int signal = take_pending_signal()) {
      if (!s.listened[signal]) {
        flush_output();
        end_by_signal(signal);
      }
      // Left for the loop to deliver once the script yields, as in Node.
      s.deferred.push_back(signal);
      if (s.wake_ready) uv_async_send(&s.wake);
    }
    return 0;
  });
}

void on_libuv_signal(uv_signal_t* handle, int signal) {
  Runtime& r = *static_cast<Runtime*>(handle->data);
  loop_guard(r, [&] { deliver(r, signal); });
}

}  // namespace

void install_signal_events(Runtime& r) {
  SignalEvents& s = r.loop->signals;
  if (s.installed) return;
  s.installed = true;
  watch_ending_signals();
  JS_SetInterruptHandler(r.engine, on_interrupt, &r);
  // A loop already set up (by a timer of an earlier run) gets the wake now.
  if (loop_started(r)) attach_signal_wake(r, uv_loop_of(r.context));
}

uint64_t set_script_deadline(Runtime& r, uint64_t deadline) {
  SignalEvents& s = r.loop->signals;
  // A runtime that runs no script of its own (norv_init alone) has no handler yet.
  if (!s.installed) JS_SetInterruptHandler(r.engine, on_interrupt, &r);
  return std::exchange(s.deadline, deadline);
}

void attach_signal_wake(Runtime& r, uv_loop_t* uv) {
  SignalEvents& s = r.loop->signals;
  if (!s.installed || s.wake_ready) return;
  uv_async_init(uv, &s.wake, on_wake);
  s.wake.data = &r;
  // Waiting for a signal alone does not keep a run going.
  uv_unref(reinterpret_cast<uv_handle_t*>(&s.wake));
  s.wake_ready = true;
  set_signal_wake(&s.wake);
  // Signals that came before the loop was there.
  if (signal_pending() || !s.deferred.empty()) uv_async_send(&s.wake);
}

void signal_listeners_changed(Runtime& r, JSValueConst event) {
  SignalEvents& s = r.loop->signals;
  if (!s.installed) return;
  const char* only = nullptr;
  if (JS_IsString(event)) {
    only = JS_ToCString(r.context, event);
    if (!only) {
      JS_FreeValue(r.context, JS_GetException(r.context));
      return;
    }
  }
  for (const SignalName& entry : known_signals()) {
    if (only && std::strcmp(only, entry.name) != 0) continue;
    // An alias (SIGIOT) shares its number's watcher with the first name (SIGABRT).
    if (signal_name(entry.number) != entry.name) continue;
    bool listened = has_process_listeners(r, entry.name);
    // Signals reach listeners through the loop.
    if (listened) uv_loop_of(r.context);
    if (watching_signal(entry.number)) {
      s.listened[entry.number] = listened;
      continue;
    }
    auto found = s.watchers.find(entry.number);
    if (listened && found == s.watchers.end()) {
      uv_signal_t* watcher = new uv_signal_t;
      uv_signal_init(uv_loop_of(r.context), watcher);
      watcher->data = &r;
      if (uv_signal_start(watcher, on_libuv_signal, entry.number) != 0) {
        // SIGKILL, SIGSTOP and the like cannot be caught; the listener stays unused.
        uv_close(reinterpret_cast<uv_handle_t*>(watcher),
                 [](uv_handle_t* h) { delete reinterpret_cast<uv_signal_t*>(h); });
        continue;
      }
      uv_unref(reinterpret_cast<uv_handle_t*>(watcher));
      s.watchers.emplace(entry.number, watcher);
    } else if (!listened && found != s.watchers.end()) {
      uv_close(reinterpret_cast<uv_handle_t*>(found->second),
               [](uv_handle_t* h) { delete reinterpret_cast<uv_signal_t*>(h); });
      s.watchers.erase(found);
    }
  }
  if (only) JS_FreeCString(r.context, only);
}

void free_signal_events(Runtime& r) {
  SignalEvents& s = r.loop->signals;
  if (!s.installed) return;
  s.installed = false;
  JS_SetInterruptHandler(r.engine, nullptr, nullptr);
  unwatch_ending_signals();
  for (auto& [number, watcher] : s.watchers)
    uv_close(reinterpret_cast<uv_handle_t*>(watcher),
             [](uv_handle_t* h) { delete reinterpret_cast<uv_signal_t*>(h); });
  s.watchers.clear();
  // The async handle lives in the loop's state, which outlives the loop.
  if (s.wake_ready) uv_close(reinterpret_cast<uv_handle_t*>(&s.wake), nullptr);
}

}  // namespace norv
