// CommonJS and ES modules: finding a module's source, `require`, and the
// engine's hooks for `import`.
#pragma once

#include <string>

#include "runtime.h"

namespace norv {

// The text a CommonJS module's source is wrapped in; stack columns on the first
// line are shifted by the opening's length.
extern const char kCommonJsOpening[];

// Points the engine's module hooks at `r`.
void install_module_loader(Runtime& r);

// Runs the main module: `name` is the run name (provider mode) or the script's
// path without ".js" (file mode). Returns JS_EXCEPTION when it throws, else a
// value to free (an ES module's evaluation promise, or undefined).
JSValue run_main_module(Runtime& r, const std::string& name);

// True when `file_name` (as stack traces show it) is a CommonJS module's.
bool is_common_js_file(const Runtime& r, const std::string& file_name);

// Releases every value the modules hold, before the context goes.
void free_modules(Runtime& r);

}  // namespace norv
