// CommonJS and ES modules: finding a module's source, `require`, and the
// engine's hooks for `import`.
#pragma once

#include <cstddef>
#include <string>

#include "core/runtime.h"

namespace norv {

// Points the engine's module hooks at `r`.
void install_module_loader(Runtime& r);

// Runs the main module: `name` is the run name (provider mode) or the script's
// path without ".js" (file mode). Returns JS_EXCEPTION when it throws, else a
// value to free (an ES module's evaluation promise, or undefined).
JSValue run_main_module(Runtime& r, const std::string& name);

// Releases every value the modules hold, before the context goes.
void free_modules(Runtime& r);

}  // namespace norv
