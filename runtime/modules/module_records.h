// The modules a run has found, one record each, and what they are read from:
// their source, or the bytecode the packing tool made for them.
#pragma once

#include <string>

#include "core/runtime.h"
#include "modules/modules_state.h"
#include "quickjs.h"

namespace norv {

inline ModulesState& modules_of(JSContext* ctx) { return *runtime_of(ctx).modules; }

// The module in the file `name` ("/lib/util.js"), reading it the first time;
// null when there is no such file.
ModuleRecord* find_module(ModulesState& s, const std::string& name);

// Reads the module's source (again, when it ran before); false when it is gone.
bool load_source(ModulesState& s, ModuleRecord& m);

// The same for an ES module about to be compiled: no import attributes left.
bool load_es_source(ModulesState& s, ModuleRecord& m);

void release_source(ModuleRecord& m);
void release_bytecode(ModuleRecord& m);

// The compiled module function or ES module read from the module's bytecode,
// once; JS_UNDEFINED when there is none or the engine refuses it.
JSValue read_bytecode(JSContext* ctx, ModuleRecord& m);

}  // namespace norv
