// The built-in modules: native halves and JavaScript halves, loaded on first
// use, found before any file for `require` and `import`, plain or with the
// "node:" prefix.
//
// Adding a module: a JavaScript file js/<name>.js (the build embeds every file
// below js/ and the name is its path), and/or a native file builtins/<name>.cpp
// with `JSValue init_<name>_binding(JSContext*)` ('/' in names becomes '_'),
// named once in the table of native halves in builtins.cpp. A native half that
// keeps state of its own for a runtime keeps it in native_state() and names its
// free function in the same table entry. A JavaScript half is a strict
// CommonJS body run as (function (exports, require, module, internalBinding)),
// where `require` reaches only built-ins and `internalBinding(name)` gives a
// built-in's native half.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quickjs.h"

namespace norv {

struct BuiltinModule {
  const char* name;                    // "fs", "fs/promises", "internal/errors"
  JSValue (*native_init)(JSContext*);  // native half, or nullptr; returns a new object
  // Frees the native half's state (see native_state), before the context goes.
  void (*free_state)(JSContext*, void*) = nullptr;
};

// A global that comes from a built-in: `global_name` is `builtin`'s export
// `export_name`, loaded on first access.
struct LazyGlobal {
  const char* global_name;  // "Buffer"
  const char* builtin;      // "buffer"
  const char* export_name;  // "Buffer"
};

// True for a name scripts may load ("fs", "fs/promises"); "internal/..." names are not.
bool is_builtin(std::string_view name);

// The names scripts may load, sorted: "assert", "assert/strict", ...
std::vector<std::string> builtin_names();

// The built-in a specifier names: "fs" for "fs" and "node:fs"; nullopt when it
// names none. A "node:" specifier with an unknown name gives its name too, so
// that require_builtin reports it as Node does.
std::optional<std::string> builtin_of_specifier(std::string_view specifier);

// Loads the built-in on first use (cached per runtime); a new reference or
// JS_EXCEPTION. An unknown name throws ERR_UNKNOWN_BUILTIN_MODULE.
JSValue require_builtin(JSContext* ctx, std::string_view name);

// require_builtin for a script's require or import: "internal/..." names are
// unknown to scripts and throw ERR_UNKNOWN_BUILTIN_MODULE.
JSValue require_script_builtin(JSContext* ctx, std::string_view name);

// The native half of a built-in, made once per runtime; JS_EXCEPTION when it has none.
JSValue builtin_binding(JSContext* ctx, std::string_view name);

// The exports of a built-in loaded already, or undefined: loads nothing.
JSValue loaded_builtin(JSContext* ctx, std::string_view name);

// Where the native half `name` keeps its state for this runtime: null until it
// puts something there; freed by the free_state its table entry names.
void*& native_state(JSContext* ctx, std::string_view name);

// The engine module name under which `import` sees a built-in ("node:fs"), and
// back; nullopt when `module_name` is not a built-in's.
std::string builtin_module_name(std::string_view builtin);
std::optional<std::string> builtin_of_module_name(std::string_view module_name);

// Makes the ES module facade of a built-in for `import`: a default export and
// one named export per own enumerable property of what require_builtin gives.
JSModuleDef* load_builtin_module(JSContext* ctx, std::string_view builtin);

// Gives the named exports of every built-in facade an import has evaluated the
// values its exports object holds now (module.syncBuiltinESMExports).
void sync_builtin_facades(JSContext* ctx);

// Installs the lazy globals of `table` on globalThis: accessors that load the
// built-in on first access and then become plain writable, configurable data
// properties. Costs nothing until a script touches one.
void install_lazy_globals(JSContext* ctx, std::span<const LazyGlobal> table);

}  // namespace norv
