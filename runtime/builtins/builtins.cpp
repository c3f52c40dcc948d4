/*
 * Loads the runtime's built-in modules and keeps them cached in its BuiltinsState. A name is
 * looked up first among the embedded JavaScript halves, then in the native table. A JavaScript
 * half is wrapped as a CommonJS function and called with a require limited to built-ins and with
 * internalBinding. A built-in with only a native half uses its binding object as its exports. For
 * import, load_builtin_module builds a C module facade whose export names are fixed when it is
 * made; init_builtin_facade fills it, and sync_builtin_facades refreshes it later. Lazy globals
 * are accessors installed by make_builtins_state that load their built-in on first touch and then
 * replace themselves with data properties.
 */
#include "builtins/builtins.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "at_scope_exit.h"
#include "builtins/builtins_state.h"
#include "builtins/embedded_js.h"
#include "core/runtime.h"
#include "engine/js_value.h"
#include "engine/lazy_intrinsics.h"
#include "failure.h"

namespace norv {

// Each returns a new binding object. builtin_binding calls it, and after a success the result is
// cached, so it runs at most once per runtime.
JSValue init_async_hooks_binding(JSContext* ctx);
JSValue init_buffer_binding(JSContext* ctx);
JSValue init_crypto_binding(JSContext* ctx);
JSValue init_fs_binding(JSContext* ctx);
JSValue init_internal_stdio_binding(JSContext* ctx);
JSValue init_module_binding(JSContext* ctx);
JSValue init_perf_hooks_binding(JSContext* ctx);
JSValue init_util_binding(JSContext* ctx);
JSValue init_child_process_binding(JSContext* ctx);
JSValue init_os_binding(JSContext* ctx);
JSValue init_tty_binding(JSContext* ctx);
JSValue init_v8_binding(JSContext* ctx);
JSValue init_vm_binding(JSContext* ctx);
JSValue init_zlib_binding(JSContext* ctx);
// fs is the only table entry that names a free function, so native_state accepts only "fs".
void free_fs_state(JSContext* ctx, void* state);

namespace {

// The native halves, the one list of them. A built-in is a native half, a
// JavaScript half (js/<name>.js, embedded by the build) or both.
const BuiltinModule kNativeHalves[] = {
    {"async_hooks", init_async_hooks_binding},
    {"buffer", init_buffer_binding},
    {"child_process", init_child_process_binding},
    {"crypto", init_crypto_binding},
    {"fs", init_fs_binding, free_fs_state},
    {"internal/stdio", init_internal_stdio_binding},
    {"module", init_module_binding},
    {"os", init_os_binding},
    {"perf_hooks", init_perf_hooks_binding},
    {"tty", init_tty_binding},
    {"util", init_util_binding},
    {"v8", init_v8_binding},
    {"vm", init_vm_binding},
    {"zlib", init_zlib_binding},
};

// Globals that come from built-ins, loaded on first access.
const LazyGlobal kLazyGlobals[] = {
    {"Buffer", "buffer", "Buffer"},
    {"atob", "buffer", "atob"},
    {"btoa", "buffer", "btoa"},
    {"DOMException", "internal/dom_exception", "DOMException"},
    {"TextEncoder", "internal/encoding", "TextEncoder"},
    {"TextDecoder", "internal/encoding", "TextDecoder"},
    {"structuredClone", "internal/structured_clone", "structuredClone"},
    {"crypto", "crypto", "webcrypto"},
    {"URL", "url", "URL"},
    {"URLSearchParams", "url", "URLSearchParams"},
    {"AbortController", "internal/abort_controller", "AbortController"},
    {"AbortSignal", "internal/abort_controller", "AbortSignal"},
    {"Event", "internal/event_target", "Event"},
    {"EventTarget", "internal/event_target", "EventTarget"},
    {"CustomEvent", "internal/event_target", "CustomEvent"},
    {"performance", "perf_hooks", "performance"},
};

// require inside built-ins and builtin_of_specifier strip this prefix; builtin_module_name adds it
// back to form engine module names.
constexpr std::string_view kNodePrefix = "node:";
// Built-ins can load names with this prefix, but is_builtin, builtin_names and
// require_script_builtin hide them from scripts.
constexpr std::string_view kInternalPrefix = "internal/";

// The returned pointer points into kNativeHalves, and native_state turns its offset into a slot
// index.
const BuiltinModule* find_native_half(std::string_view name) {
  for (const BuiltinModule& m : kNativeHalves)
    if (name == m.name) return &m;
  return nullptr;
}

// The script table ends with an entry whose name is null, which stops the walk.
const EmbeddedScript* find_script(std::string_view name) {
  for (const EmbeddedScript* s = kEmbeddedScripts; s->name; ++s)
    if (name == s->name) return s;
  return nullptr;
}

bool has_builtin(std::string_view name) { return find_script(name) || find_native_half(name); }

// The message always carries the "node:" prefix, even when the name was asked for without it.
JSValue throw_unknown_builtin(JSContext* ctx, std::string_view name) {
  return throw_error(ctx, "No such built-in module: node:" + std::string(name), "ERR_UNKNOWN_BUILTIN_MODULE");
}

// A new object without going through setters a script put on Object.prototype.
void define(JSContext* ctx, JSValueConst object, const char* name, JSValue value, int flags = JS_PROP_C_W_E) {
  check(JS_DefinePropertyValueStr(ctx, object, name, value, flags));
}

// Returns a new reference and is read on every call, so a body that reassigns module.exports is
// what callers get.
JSValue module_exports(JSContext* ctx, JSValueConst module) { return JS_GetPropertyStr(ctx, module, "exports"); }

// require() inside a built-in: built-ins only, internal ones included.
JSValue js_builtin_require(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // Unlike a script's require, this one accepts internal names; "node:fs" and "fs" load the same
  // module.
  if (argc < 1 || !JS_IsString(argv[0]))
    return throw_error(ctx, "The \"id\" argument must be of type string", "ERR_INVALID_ARG_TYPE",
                       ErrorKind::TypeError);
  std::string name = to_text(ctx, argv[0]);
  // Only one leading prefix is removed.
  if (std::string_view(name).starts_with(kNodePrefix)) name.erase(0, kNodePrefix.size());
  return require_builtin(ctx, name);
}

JSValue js_internal_binding(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // A missing argument is looked up as whatever undefined converts to, and builtin_binding throws
  // "No such binding" for a name with no native half.
  return builtin_binding(ctx, to_text(ctx, argc > 0 ? argv[0] : JS_UNDEFINED));
}

// Runs a built-in's JavaScript half; the module object is cached before it
// runs, so that a cycle between built-ins sees the exports so far.
JSValue run_script(JSContext* ctx, BuiltinsState& state, const std::string& name, const EmbeddedScript& script) {
  // Not "(function": see kCommonJsOpening.
  static constexpr char kOpening[] = "0, function (exports, require, module, internalBinding) {'use strict';";
  std::string code;
  // sizeof kOpening already counts its terminating NUL, and the spare 4 bytes cover the closing
  // "\n}".
  code.reserve(sizeof kOpening + script.size + 4);
  code += kOpening;
  append_embedded_text(script, code);
  // The brace goes on a new line so that a trailing line comment at the end of the script cannot
  // swallow it.
  code += "\n}";
  // This becomes the file name in stack traces, for example "node:fs".
  std::string file_name = "node:" + name;

  Value module = take(ctx, JS_NewObject(ctx));
  Value exports = take(ctx, JS_NewObject(ctx));
  define(ctx, module.v, "exports", exports.dup());
  define(ctx, module.v, "id", JS_NewString(ctx, name.c_str()));
  // The map takes its own reference. It is released by forget, or later by free_builtins_state.
  state.modules.emplace(name, module.dup());
  // Removing the entry after a failure means the next require runs the body again instead of
  // handing back half-filled exports.
  auto forget = [&] {
    auto found = state.modules.find(name);
    if (found == state.modules.end()) return;
    JS_FreeValue(ctx, found->second);
    state.modules.erase(found);
  };
  try {
    Value function = take(ctx, JS_Eval(ctx, code.c_str(), code.size(), file_name.c_str(), JS_EVAL_TYPE_GLOBAL));
    Value require = take(ctx, JS_NewCFunction(ctx, guarded<js_builtin_require>, "require", 1));
    Value binding = take(ctx, JS_NewCFunction(ctx, guarded<js_internal_binding>, "internalBinding", 1));
    JSValueConst args[] = {exports.v, require.v, module.v, binding.v};
    // As in CommonJS, `this` is exports. Anything the body throws leaves take as an exception and
    // reaches the catch.
    take(ctx, JS_Call(ctx, function.v, exports.v, 4, args));
    // module.exports is read after the body has run, so a reassignment counts.
    return module_exports(ctx, module.v);
  } catch (...) {
    forget();
    throw;
  }
}

JSValue load_builtin(JSContext* ctx, std::string_view name) {
  BuiltinsState& state = *runtime_of(ctx).builtins;
  std::string key(name);
  auto found = state.modules.find(key);
  // This also hits a module whose body is still running, which is how a cycle gets the exports so
  // far.
  if (found != state.modules.end()) return module_exports(ctx, found->second);
  // The JavaScript half wins. When both halves exist, the native half is reachable only through
  // internalBinding.
  if (const EmbeddedScript* script = find_script(name)) return run_script(ctx, state, key, *script);
  if (!find_native_half(name)) return throw_unknown_builtin(ctx, name);
  // Only a native half: that object is the module.
  Value exports = take(ctx, builtin_binding(ctx, name));
  Value module = take(ctx, JS_NewObject(ctx));
  define(ctx, module.v, "exports", exports.dup());
  // The map takes over the module's own reference. The returned exports is a second reference; the
  // module holds the dup.
  state.modules.emplace(key, module.release());
  return exports.release();
}

// Own enumerable string keys of a built-in's exports, "default" left out.
std::vector<std::string> export_names(JSContext* ctx, JSValueConst exports) {
  std::vector<std::string> names;
  // Exports that are not an object give no names, so the facade ends up with only "default".
  if (!JS_IsObject(exports)) return names;
  JSPropertyEnum* properties = nullptr;
  uint32_t count = 0;
  // Symbol keys and non-enumerable keys are left out.
  check(JS_GetOwnPropertyNames(ctx, &properties, &count, exports, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY));
  // Frees the atoms and the array on every exit, including the throw below.
  AtScopeExit free_later([&] {
    for (uint32_t i = 0; i < count; ++i) JS_FreeAtom(ctx, properties[i].atom);
    js_free(ctx, properties);
  });
  for (uint32_t i = 0; i < count; ++i) {
    const char* text = JS_AtomToCString(ctx, properties[i].atom);
    if (!text) throw ScriptException();
    std::string name = text;
    JS_FreeCString(ctx, text);
    // The facade always adds its own "default", which is the whole exports object, so a property
    // with that name is not repeated.
    if (name != "default") names.push_back(std::move(name));
  }
  return names;
}

// The facade's named exports from `exports` as it is now.
int set_facade_exports(JSContext* ctx, JSModuleDef* def, JSValueConst exports) {
  // Names are enumerated again on each call, because values, and even names, may have changed
  // since the facade was made.
  for (const std::string& name : export_names(ctx, exports)) {
    JSValue value = JS_GetPropertyStr(ctx, exports, name.c_str());
    if (JS_IsException(value)) return -1;
    // Names that appeared since the facade was made are not exports: skip them.
    if (JS_SetModuleExport(ctx, def, name.c_str(), value) < 0 && JS_HasException(ctx)) return -1;
  }
  return 0;
}

// The engine calls this when it evaluates a facade. "node:fs" yields "fs"; a name without the
// prefix is looked up as it stands.
int init_builtin_facade(JSContext* ctx, JSModuleDef* def) {
  return guard_or(ctx, -1, [&] {
    Atom atom(ctx, JS_GetModuleName(ctx, def));
    const char* text = JS_AtomToCString(ctx, atom.atom);
    if (!text) throw ScriptException();
    std::string module_name = text;
    JS_FreeCString(ctx, text);
    std::optional<std::string> builtin = builtin_of_module_name(module_name);
    // require_builtin is enough here, because load_builtin_module has already refused internal and
    // unknown names.
    Value exports = take(ctx, require_builtin(ctx, builtin ? *builtin : module_name));
    if (set_facade_exports(ctx, def, exports.v) < 0) return -1;
    // The facade is recorded only after its named exports are set, so sync_builtin_facades touches
    // only facades that got this far.
    runtime_of(ctx).builtins->facades.push_back(def);
    // The default export takes ownership of the exports reference.
    return JS_SetModuleExport(ctx, def, "default", exports.release());
  });
}

// A lazy global's accessors; magic is its place in the runtime's list.
JSValue lazy_global_value(JSContext* ctx, const LazyGlobal& g, JSValueConst assigned, bool setter) {
  Value value;
  // The setter stores the assigned value and never loads the built-in.
  if (setter) {
    value = Value(ctx, JS_DupValue(ctx, assigned));
  } else {
    Value exports = take(ctx, require_builtin(ctx, g.builtin));
    value = take(ctx, JS_GetPropertyStr(ctx, exports.v, g.export_name));
  }
  Value global = take(ctx, JS_GetGlobalObject(ctx));
  // The accessor replaces itself with a writable, configurable, non-enumerable data property, so
  // it runs only once. For example, the first read of Buffer requires "buffer" and leaves
  // exports.Buffer in its place.
  check(JS_DefinePropertyValueStr(ctx, global.v, g.global_name, value.dup(), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE));
  return setter ? JS_UNDEFINED : value.release();
}

// at() throws std::out_of_range for a magic outside the deque, which holds one entry per installed
// global.
const LazyGlobal& lazy_global(JSContext* ctx, int magic) { return runtime_of(ctx).builtins->lazy_globals.at(magic); }

JSValue js_lazy_global_get(JSContext* ctx, JSValueConst, int magic) {
  return guard(ctx, [&] { return lazy_global_value(ctx, lazy_global(ctx, magic), JS_UNDEFINED, false); });
}

JSValue js_lazy_global_set(JSContext* ctx, JSValueConst, JSValueConst value, int magic) {
  return guard(ctx, [&] { return lazy_global_value(ctx, lazy_global(ctx, magic), value, true); });
}

}  // namespace

bool is_builtin(std::string_view name) {
  // Returns true for "fs" and false for "internal/errors", although a built-in's own require can
  // load the latter.
  return !name.starts_with(kInternalPrefix) && has_builtin(name);
}

std::vector<std::string> builtin_names() {
  std::vector<std::string> names;
  for (const EmbeddedScript* s = kEmbeddedScripts; s->name; ++s) names.emplace_back(s->name);
  for (const BuiltinModule& m : kNativeHalves) names.emplace_back(m.name);
  // Internal names are removed before sorting.
  std::erase_if(names, [](const std::string& name) { return name.starts_with(kInternalPrefix); });
  std::sort(names.begin(), names.end());
  // A built-in with both halves appears once in each table, and the sort puts its two copies next
  // to each other so unique removes one.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::optional<std::string> builtin_of_specifier(std::string_view specifier) {
  if (specifier.starts_with(kNodePrefix)) return std::string(specifier.substr(kNodePrefix.size()));
  // A bare name must pass is_builtin, so a bare internal or unknown name gives nullopt.
  if (is_builtin(specifier)) return std::string(specifier);
  return std::nullopt;
}

JSValue require_builtin(JSContext* ctx, std::string_view name) {
  // load_builtin reports failure by throwing; guard hands the caller JS_EXCEPTION instead.
  return guard(ctx, [&] { return load_builtin(ctx, name); });
}

JSValue require_script_builtin(JSContext* ctx, std::string_view name) {
  if (name.starts_with(kInternalPrefix)) return throw_unknown_builtin(ctx, name);
  return require_builtin(ctx, name);
}

JSValue builtin_binding(JSContext* ctx, std::string_view name) {
  return guard(ctx, [&]() -> JSValue {
    BuiltinsState& state = *runtime_of(ctx).builtins;
    std::string key(name);
    auto found = state.bindings.find(key);
    // Returns a new reference to the cached binding. A failed init caches nothing, so the next
    // call tries again.
    if (found != state.bindings.end()) return JS_DupValue(ctx, found->second);
    const BuiltinModule* entry = find_native_half(name);
    if (!entry) return throw_error(ctx, "No such binding: " + key);
    // Bindings make buffers and arrays through the engine's C functions.
    make_all_intrinsics(ctx);
    Value binding = take(ctx, entry->native_init(ctx));
    // The map keeps a dup, and the caller gets the original reference.
    state.bindings.emplace(key, binding.dup());
    return binding.release();
  });
}

std::string builtin_module_name(std::string_view builtin) {
  return std::string(kNodePrefix) + std::string(builtin);
}

std::optional<std::string> builtin_of_module_name(std::string_view module_name) {
  if (!module_name.starts_with(kNodePrefix)) return std::nullopt;
  return std::string(module_name.substr(kNodePrefix.size()));
}

JSModuleDef* load_builtin_module(JSContext* ctx, std::string_view builtin) {
  return guard_or(ctx, static_cast<JSModuleDef*>(nullptr), [&]() -> JSModuleDef* {
    // Internal and unknown names are refused before a module is made.
    if (!is_builtin(builtin)) {
      throw_unknown_builtin(ctx, builtin);
      return nullptr;
    }
    // The built-in is loaded now so its export names are known when the module is created. Names
    // that appear later can never become exports.
    Value exports = take(ctx, require_builtin(ctx, builtin));
    std::vector<std::string> names = export_names(ctx, exports.v);
    JSModuleDef* def = JS_NewCModule(ctx, builtin_module_name(builtin).c_str(), init_builtin_facade);
    if (!def) return nullptr;
    // "default" comes first, followed by each own enumerable name, with symbols left out.
    check(JS_AddModuleExport(ctx, def, "default"));
    for (const std::string& name : names) check(JS_AddModuleExport(ctx, def, name.c_str()));
    return def;
  });
}

void sync_builtin_facades(JSContext* ctx) {
  // Only facades whose init has run are in this list. A failure here throws ScriptException and is
  // not guarded.
  for (JSModuleDef* def : runtime_of(ctx).builtins->facades) {
    Atom atom(ctx, JS_GetModuleName(ctx, def));
    const char* text = JS_AtomToCString(ctx, atom.atom);
    if (!text) throw ScriptException();
    std::optional<std::string> builtin = builtin_of_module_name(text);
    JS_FreeCString(ctx, text);
    // A facade name without the "node:" prefix is skipped here, although init_builtin_facade
    // accepted such a name.
    if (!builtin) continue;
    // If the built-in is not in the cache this gives undefined, which has no names, so nothing is
    // set.
    Value exports = take(ctx, loaded_builtin(ctx, *builtin));
    if (set_facade_exports(ctx, def, exports.v) < 0) throw ScriptException();
  }
}

void install_lazy_globals(JSContext* ctx, std::span<const LazyGlobal> table) {
  BuiltinsState& state = *runtime_of(ctx).builtins;
  // The engine keeps pointers to the entries: they live as long as the runtime.
  auto& entries = state.lazy_global_entries.emplace_back(table.size());
  size_t count = 0;
  for (const LazyGlobal& g : table) {
    // Rows with a null global_name are skipped, and count only counts the rows actually installed.
    if (!g.global_name) continue;
    entries[count++] = accessor_entry(g.global_name, js_lazy_global_get, js_lazy_global_set,
                                      static_cast<int16_t>(state.lazy_globals.size()));
    state.lazy_globals.push_back(g);
  }
  Value global = take(ctx, JS_GetGlobalObject(ctx));
  JS_SetPropertyFunctionList(ctx, global.v, entries.data(), static_cast<int>(count));
}

JSValue loaded_builtin(JSContext* ctx, std::string_view name) {
  return guard(ctx, [&] {
    BuiltinsState& state = *runtime_of(ctx).builtins;
    // Reads only the cache and never loads anything.
    auto found = state.modules.find(std::string(name));
    return found == state.modules.end() ? JS_UNDEFINED : module_exports(ctx, found->second);
  });
}

void*& native_state(JSContext* ctx, std::string_view name) {
  const BuiltinModule* entry = find_native_half(name);
  // Throws Failure for an unknown name, or for a half with no free function.
  if (!entry || !entry->free_state) throw Failure("no state for the native half " + std::string(name));
  std::vector<void*>& states = runtime_of(ctx).builtins->native_states;
  // One slot per table entry, allocated on first use. fs, the fifth entry, uses slot 4.
  if (states.empty()) states.resize(std::size(kNativeHalves));
  return states[static_cast<size_t>(entry - kNativeHalves)];
}

void make_builtins_state(Runtime& r) {
  // The state must exist before install_lazy_globals reads it through the context.
  r.builtins = new BuiltinsState;
  install_lazy_globals(r.context, kLazyGlobals);
}

void free_native_states(Runtime& r) {
  if (!r.builtins) return;
  std::vector<void*>& states = r.builtins->native_states;
  // Empty slots are skipped, and every slot is reset to null, so a repeated call frees nothing
  // twice.
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i]) kNativeHalves[i].free_state(r.context, states[i]);
    states[i] = nullptr;
  }
}

void free_builtins_state(Runtime& r) {
  if (!r.builtins) return;
  // Each cached module and each binding holds exactly one reference, released here.
  for (auto& [name, module] : r.builtins->modules) JS_FreeValue(r.context, module);
  for (auto& [name, binding] : r.builtins->bindings) JS_FreeValue(r.context, binding);
  delete r.builtins;
  r.builtins = nullptr;
}

}  // namespace norv
