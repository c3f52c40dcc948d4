// The process subsystem's state in a runtime: the process object as the
// runtime made it, what scripts did to globalThis.process, process.exitCode and
// the process.on listeners. Only process/ looks inside.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "quickjs.h"

namespace norv {

struct Runtime;

// One process.on listener; `id` tells apart two entries of the same function.
struct ProcessListener {
  uint64_t id = 0;
  JSValue fn = JS_UNDEFINED;
  bool once = false;
};

struct ProcessState {
  // What scripts do to globalThis.process does not change what the runtime calls.
  JSValue object = JS_UNDEFINED;  // made on first use: see process_object()
  std::string main_path;          // process.argv[1]
  JSValue global = JS_UNDEFINED;  // what a script assigned to globalThis.process
  bool replaced = false;
  JSValue exit_code_value = JS_UNDEFINED;  // process.exitCode as assigned, validated
  // process.on listeners by event name, in the order they were added.
  std::map<JSAtom, std::vector<ProcessListener>> listeners;
  uint64_t next_listener_id = 1;
};

// The object itself is made by each run (install_process).
void make_process_state(Runtime& r);

// Releases the listeners, the process object and process.exitCode, then the
// state; before the context goes.
void free_process_state(Runtime& r);

}  // namespace norv
