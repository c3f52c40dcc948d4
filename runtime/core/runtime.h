// The state of one runtime instance: the engine, the modules it has found, the
// timers and jobs still to run, and the outcome of the run.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "builtins/builtins.h"
#include "engine/primordials.h"
#include "norv_runtime.h"
#include "quickjs.h"

namespace norv {

struct EventLoop;     // event_loop.cpp
struct ModulesState;  // modules/modules_state.h
struct SignalEvents;  // signal_events.cpp

// One process.on listener; `id` tells apart two entries of the same function.
struct ProcessListener {
  uint64_t id = 0;
  JSValue fn = JS_UNDEFINED;
  bool once = false;
};

struct EngineHeap;
struct ConsoleState;  // console/console.h

struct Runtime {
  EngineHeap* heap = nullptr;  // the engine's memory; outlives `engine`
  JSRuntime* engine = nullptr;
  JSContext* context = nullptr;

  Primordials primordials;  // the engine's originals, captured before any script runs
  unsigned intrinsics_made = 0;  // the lazily made intrinsics made so far, a bit each

  ModulesState* modules = nullptr;  // the modules found, and what they share

  // The libuv loop with the timers, immediates and nextTick queue on it.
  EventLoop* loop = nullptr;
  // Signals the run watches: to end it cleanly, or for process.on('SIGxxx').
  SignalEvents* signals = nullptr;

  // Rejected promises that no handler has claimed yet: (promise, reason).
  std::vector<std::pair<JSValue, JSValue>> unhandled_rejections;

  // The process object as the runtime made it; what scripts do to
  // globalThis.process does not change what the runtime calls.
  JSValue process = JS_UNDEFINED;  // made on first use: see process_object()
  std::string main_path;           // process.argv[1]
  JSValue process_global = JS_UNDEFINED;  // what a script assigned to globalThis.process
  bool process_replaced = false;
  JSValue exit_code_value = JS_UNDEFINED;  // process.exitCode as assigned, validated
  // process.on listeners by event name, in the order they were added.
  std::map<JSAtom, std::vector<ProcessListener>> process_listeners;
  uint64_t next_listener_id = 1;

  // Loaded built-ins: name -> module object (its `exports` is what scripts get);
  // native halves by name.
  std::unordered_map<std::string, JSValue> builtin_modules;
  std::unordered_map<std::string, JSValue> builtin_bindings;
  // Globals that load a built-in on first access, and the engine's entries for them.
  std::deque<LazyGlobal> lazy_globals;
  std::deque<std::vector<JSCFunctionListEntry>> lazy_global_entries;

  ConsoleState* console = nullptr;  // console.group's depth, the labels of count and time

  bool exiting = false;
  int32_t exit_code = 0;
  std::string error;
};

Runtime& runtime_of(JSContext* ctx);

// Caps the engine's heap of the runtime behind `handle` (not exported: for
// tests that need memory to run out).
void set_memory_limit(RuntimeHandle handle, size_t bytes);

}  // namespace norv
