// The built-ins' state in a runtime: what has been loaded, the lazy globals,
// and what each native half keeps for itself. Only builtins.cpp looks inside.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "builtins/builtins.h"
#include "quickjs.h"

namespace norv {

struct Runtime;

struct BuiltinsState {
  // Loaded built-ins: name -> module object (its `exports` is what scripts get);
  // native halves by name.
  std::unordered_map<std::string, JSValue> modules;
  std::unordered_map<std::string, JSValue> bindings;
  // Globals that load a built-in on first access, and the engine's entries for them.
  std::deque<LazyGlobal> lazy_globals;
  std::deque<std::vector<JSCFunctionListEntry>> lazy_global_entries;
  // The native halves' own state, by their place in the table: see native_state().
  std::vector<void*> native_states;
  // The built-ins' ES module facades evaluated so far, for sync_builtin_facades.
  std::vector<JSModuleDef*> facades;
};

// Makes the state and installs the runtime's own lazy globals.
void make_builtins_state(Runtime& r);

// Frees what the native halves keep, through the free functions the table
// names: their calls still running end without calling back. Freed with the
// loop's pending work, before the modules and the loaded built-ins.
void free_native_states(Runtime& r);

// Releases the loaded built-ins and frees the state, before the context goes.
void free_builtins_state(Runtime& r);

}  // namespace norv
