// The state of one runtime instance: the engine, and one state struct per
// subsystem (modules, loop, process, built-ins, console), each made and freed
// by its subsystem in the order runtime_api.cpp keeps; and the outcome of the run.
#pragma once

#include <cstdint>
#include <string>

#include "engine/primordials.h"
#include "norv_runtime.h"
#include "quickjs.h"

namespace norv {

struct BuiltinsState;  // builtins/builtins_state.h
struct ConsoleState;   // console/console.h
struct EngineHeap;
struct LoopState;      // loop/loop_state.h
struct ModulesState;   // modules/modules_state.h
struct ProcessState;   // process/process_state.h

struct Runtime {
  EngineHeap* heap = nullptr;  // the engine's memory; outlives `engine`
  JSRuntime* engine = nullptr;
  JSContext* context = nullptr;

  Primordials primordials;  // the engine's originals, captured before any script runs
  unsigned intrinsics_made = 0;  // the lazily made intrinsics made so far, a bit each

  ModulesState* modules = nullptr;    // the modules found, and what they share
  LoopState* loop = nullptr;          // timers, immediates, ticks, signals, rejections
  ProcessState* process = nullptr;    // the process object, exitCode, process.on listeners
  BuiltinsState* builtins = nullptr;  // loaded built-ins, their native halves, lazy globals
  ConsoleState* console = nullptr;    // console.group's depth, the labels of count and time

  // How the run ends, which the loop, process.exit and the runtime's own
  // functions all decide: process.exit's code, or the failure's message.
  bool exiting = false;
  int32_t exit_code = 0;
  std::string error;
};

Runtime& runtime_of(JSContext* ctx);

// Caps the engine's heap of the runtime behind `handle` (not exported: for
// tests that need memory to run out).
void set_memory_limit(RuntimeHandle handle, size_t bytes);

}  // namespace norv
