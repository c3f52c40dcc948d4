// CommonJS modules as Node runs them: the `module` object, `require` with
// require.cache, require.main and require.resolve, and running a module's code
// (or reading a JSON module) once.
#pragma once

#include <string>
#include <string_view>

#include "modules/modules_state.h"
#include "quickjs.h"

namespace norv {

// Makes require.cache and what every `module` object and `require` function share.
void install_common_js(JSContext* ctx, ModulesState& s);

// Runs a CommonJS module (or parses a JSON one) once and gives its
// module.exports; a module still running (a cycle) gives its exports so far.
JSValue run_common_js(JSContext* ctx, ModuleRecord& m, ModuleRecord* parent);

// A `require` function that finds modules as the module in the file `path`
// (an absolute path) would, for createRequire: that module's own when the run
// has it. Null when the path is outside the app's folder.
JSValue require_for_path(JSContext* ctx, const std::string& path);

// The function the CommonJS source `content` is wrapped in, compiled as the
// module in the file `filename` would be: module._compile's first half.
JSValue compile_module_wrapper(JSContext* ctx, std::string_view content, const std::string& filename);

// From now on, loading a CommonJS module asks `extensions` (Module._extensions)
// for a handler; one that is not the same as in `defaults` loads the module.
// And a module's require calls module.require and Module._load (of
// `module_class`) when they are no longer `defaults`' "require" and "_load".
void enable_require_hooks(JSContext* ctx, JSValueConst module_class, JSValueConst extensions, JSValueConst defaults);

// require(id) as the module in the file `path` would, past any replaced
// Module._load: what the original _load does. Null outside the app's folder.
JSValue require_without_hooks(JSContext* ctx, const std::string& path, JSValueConst id);

// The module's module.exports as it is now.
JSValue module_exports(JSContext* ctx, const ModuleRecord& m);

// A JSON file's value, from its source; a syntax error names the file.
JSValue parse_json(JSContext* ctx, ModuleRecord& m);

}  // namespace norv
