// ES modules through the engine's hooks: naming and loading what an import
// asks for, facades that give importers a CommonJS or JSON module, import.meta,
// and evaluating an ES module for `require`.
#pragma once

#include "modules/modules_state.h"
#include "quickjs.h"

namespace norv {

// Points the engine's module normalizer and loader at the run's modules.
void install_es_module_hooks(JSRuntime* engine);

// Compiles an ES module (or reads its bytecode); the engine resolves and loads
// its imports meanwhile. Null with an exception pending when it cannot.
JSModuleDef* compile_es_module(JSContext* ctx, ModuleRecord& m);

// Evaluates an ES module for `require` and gives its namespace.
JSValue require_es_module(JSContext* ctx, ModuleRecord& m);

}  // namespace norv
