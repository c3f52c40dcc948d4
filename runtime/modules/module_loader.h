// CommonJS and ES modules: the engine's hooks for `import`, `require`, and the
// main module's run. The parts: module_records (what was found and read),
// module_lookup (what a specifier names, Node's errors), common_js_modules and
// es_module_hooks.
#pragma once

#include <string>

#include "core/runtime.h"

namespace norv {

// Points the engine's module hooks at the run's modules (`r.modules`, made
// with make_modules_state) and makes what CommonJS modules share.
void install_module_loader(Runtime& r);

// Runs the main module: `name` is the run name (provider mode) or the script's
// path without ".js" (file mode). Returns JS_EXCEPTION when it throws, else a
// value to free (an ES module's evaluation promise, or undefined).
JSValue run_main_module(Runtime& r, const std::string& name);

// Whether the main module, once run, is an ES module.
bool main_is_es_module(const Runtime& r);

// Releases every value the modules hold, before the context goes.
void free_modules(Runtime& r);

}  // namespace norv
