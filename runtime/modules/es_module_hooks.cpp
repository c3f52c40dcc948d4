/*
 * Connects the engine's module loader to the runtime's module records, so `import` finds files the
 * same way `require` does. The normalize hook resolves a specifier against the importing record
 * and records that import edge. The load hook then turns the resolved file name into an engine
 * module: a compiled ES module, a synthetic JSON module, or a synthetic facade for a CommonJS
 * module whose named exports are fixed at load time. `running_facades` is the shared state: each
 * facade is pushed on it while its CommonJS code runs, and `require_es_module` checks it to refuse
 * synchronous requires that would re-enter an import graph still being evaluated.
 */
#include "modules/es_module_hooks.h"

#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "builtins/builtins.h"
#include "engine/js_value.h"
#include "host/host_system.h"
#include "loop/event_loop.h"
#include "modules/common_js_modules.h"
#include "modules/module_kind.h"
#include "modules/module_lookup.h"
#include "modules/module_records.h"

namespace norv {
namespace {

// Defines an enumerable, writable, configurable string property on `object`, owned by the define
// call.
void set_string(JSContext* ctx, JSValueConst object, const char* key, const std::string& value) {
  JS_DefinePropertyValueStr(ctx, object, key, JS_NewStringLen(ctx, value.data(), value.size()), JS_PROP_C_W_E);
}

// True when the ES module `m` imports, directly or not, a CommonJS module that
// an import graph is running right now: the engine is then still evaluating
// some of what `m` needs, and cannot start evaluating `m` on its own.
bool imports_running_facade(const ModulesState& s, ModuleRecord& m) {
  // With no facade running, there is nothing to reach, so the graph walk is skipped.
  if (s.running_facades.empty()) return false;
  // `m` is marked seen from the start, and each record is queued at most once, so import cycles
  // end the walk.
  std::unordered_set<const ModuleRecord*> seen{&m};
  std::vector<ModuleRecord*> todo{&m};
  while (!todo.empty()) {
    ModuleRecord* next = todo.back();
    todo.pop_back();
    for (ModuleRecord* running : s.running_facades)
      if (running == next) return true;
    // These edges are the ones `normalize_module` appended; repeated imports of one module are
    // dropped by `seen`.
    for (ModuleRecord* imported : next->imports)
      if (seen.insert(imported).second) todo.push_back(imported);
  }
  return false;
}

// "file:///app/lib/x.mjs": the path with what a URL cannot hold escaped.
std::string file_url(std::string path) {
  // With backslash separators, "C:\app\x.mjs" first becomes "C:/app/x.mjs".
  if (backslash_separates())
    for (char& c : path)
      if (c == '\\') c = '/';
  std::string out = path.starts_with("/") ? "file://" : "file:///";
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : path) {
    // Any other byte, including a space or each byte of a UTF-8 character, is written as %XX.
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::strchr("/-_.~!$&'()*+,;=:@", c) != nullptr;
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // For a space (0x20), c >> 4 is 2 and c & 15 is 0, giving "%20".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// import.meta.resolve(specifier), for the module whose file name is data[0]:
// the URL an import of `specifier` would load, as Node 20 gives it: paths and
// URLs joined to the module's URL without looking for the file, built-ins as
// "node:fs", packages as their file's URL (or Node's error).
JSValue js_import_meta_resolve(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, JSValue* data) {
  ModulesState& s = modules_of(ctx);
  std::string specifier = to_text(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  // data[0] is the file name that `set_import_meta` bound, so the record is looked up afresh on
  // each call.
  auto found = s.records_by_file.find(to_text(ctx, data[0]));
  if (found == s.records_by_file.end()) return JS_ThrowReferenceError(ctx, "unknown module");
  ModuleRecord* m = found->second;
  // "node:" specifiers come back unchanged, with no check that the built-in exists.
  if (specifier.starts_with("node:")) return JS_NewStringLen(ctx, specifier.data(), specifier.size());
  const bool path_like = specifier.starts_with("/") || specifier.starts_with("./") || specifier.starts_with("../") ||
                         specifier == "." || specifier == "..";
  if (path_like || specifier.find(':') != std::string::npos) {
    Value url_module = take(ctx, require_builtin(ctx, "url"));
    Value url_class = take(ctx, JS_GetPropertyStr(ctx, url_module.v, "URL"));
    Value args[] = {take(ctx, JS_NewStringLen(ctx, specifier.data(), specifier.size())),
                    take(ctx, JS_NewString(ctx, file_url(m->path).c_str()))};
    JSValueConst values[] = {args[0].v, args[1].v};
    Value url = take(ctx, JS_CallConstructor(ctx, url_class.v, 2, values));
    return JS_GetPropertyStr(ctx, url.v, "href");
  }
  // Bare specifiers take the same lookup an import uses; on failure, `look_up`'s exception is left
  // pending.
  std::optional<Target> target = look_up(ctx, specifier, m, ResolveMode::Import);
  if (!target) return JS_EXCEPTION;
  // A target without a module is a built-in: "fs" gives "node:fs".
  if (!target->module) return JS_NewString(ctx, ("node:" + target->builtin).c_str());
  return JS_NewString(ctx, file_url(target->module->path).c_str());
}

// Called only from `compile_es_module`, and only for modules that may read import.meta; `main` is
// true when the module's name is the run's main name.
void set_import_meta(JSContext* ctx, ModuleRecord& m, JSModuleDef* def) {
  ModulesState& s = modules_of(ctx);
  JSValue meta = JS_GetImportMeta(ctx, def);
  // On failure the exception stays pending and no property is set.
  if (JS_IsException(meta)) return;
  JSValue file_name = JS_NewStringLen(ctx, m.file_name.data(), m.file_name.size());
  JSValue resolve = JS_NewCFunctionData(ctx, guarded_data<js_import_meta_resolve>, 1, 0, 1, &file_name);
  // The created function holds its own reference to the data value, so this one can be released.
  JS_FreeValue(ctx, file_name);
  JS_DefinePropertyValueStr(ctx, meta, "resolve", resolve, JS_PROP_C_W_E);
  set_string(ctx, meta, "url", file_url(m.path));
  set_string(ctx, meta, "filename", m.path);
  set_string(ctx, meta, "dirname", path_folder(m.path));
  JS_DefinePropertyValueStr(ctx, meta, "main", JS_NewBool(ctx, m.name == s.main_name), JS_PROP_C_W_E);
  JS_FreeValue(ctx, meta);
}

std::string engine_module_name(JSContext* ctx, JSModuleDef* def) {
  JSAtom atom = JS_GetModuleName(ctx, def);
  const char* file = JS_AtomToCString(ctx, atom);
  JS_FreeAtom(ctx, atom);
  if (!file) return {};
  std::string out = file;
  JS_FreeCString(ctx, file);
  return out;
}

ModuleRecord* record_of_engine_module(JSContext* ctx, JSModuleDef* def) {
  ModulesState& s = modules_of(ctx);
  auto found = s.records_by_file.find(engine_module_name(ctx, def));
  return found == s.records_by_file.end() ? nullptr : found->second;
}

// Consumes `exports`: it is freed on failure or handed over as the default export. When `exports`
// is not an object, every named export is undefined.
int set_exports_of(JSContext* ctx, JSModuleDef* def, JSValue exports, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    JSValue value = JS_IsObject(exports) ? JS_GetPropertyStr(ctx, exports, name.c_str()) : JS_UNDEFINED;
    if (JS_IsException(value) || JS_SetModuleExport(ctx, def, name.c_str(), value) < 0) {
      JS_FreeValue(ctx, exports);
      return -1;
    }
  }
  return JS_SetModuleExport(ctx, def, "default", exports);
}

// An imported CommonJS module: runs it when the importing graph evaluates it,
// and exports its module.exports as the default.
int init_common_js_facade(JSContext* ctx, JSModuleDef* def) {
  ModuleRecord* m = record_of_engine_module(ctx, def);
  if (!m) {
    JS_ThrowReferenceError(ctx, "unknown module");
    return -1;
  }
  ModulesState& s = modules_of(ctx);
  // While the CommonJS code runs, a `require` of an ES module reached from it sees this facade as
  // running.
  s.running_facades.push_back(m);
  // An import gives the module no CommonJS parent.
  JSValue exports = run_common_js(ctx, *m, nullptr);
  s.running_facades.pop_back();
  if (JS_IsException(exports)) return -1;
  // Names were fixed by `load_module`; any that the finished exports lack become undefined.
  return set_exports_of(ctx, def, exports, m->export_names);
}

// An imported JSON module: its value is the default export.
int init_json_module(JSContext* ctx, JSModuleDef* def) {
  ModuleRecord* m = record_of_engine_module(ctx, def);
  if (!m) {
    JS_ThrowReferenceError(ctx, "unknown module");
    return -1;
  }
  // Source already read is reused; otherwise it is read now, and a file that has gone is reported
  // as ERR_MODULE_NOT_FOUND.
  if (!m->source_block && !load_source(modules_of(ctx), *m)) {
    throw_gone(ctx, "ERR_MODULE_NOT_FOUND", *m);
    return -1;
  }
  JSValue value = parse_json(ctx, *m);
  // The source is released whether or not parsing succeeded.
  release_source(*m);
  if (JS_IsException(value)) return -1;
  return JS_SetModuleExport(ctx, def, "default", value);
}

// The engine calls these through C: failures inside become a return of -1.
int init_common_js_facade_hook(JSContext* ctx, JSModuleDef* def) {
  return guard_or(ctx, -1, [&] { return init_common_js_facade(ctx, def); });
}

int init_json_module_hook(JSContext* ctx, JSModuleDef* def) {
  return guard_or(ctx, -1, [&] { return init_json_module(ctx, def); });
}

// Collects only enumerable string keys. "default" is left out because the facade always exports
// its own default.
std::vector<std::string> own_keys(JSContext* ctx, JSValueConst object) {
  std::vector<std::string> names;
  JSPropertyEnum* properties = nullptr;
  uint32_t count = 0;
  if (JS_IsObject(object) &&
      JS_GetOwnPropertyNames(ctx, &properties, &count, object, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) == 0) {
    for (uint32_t i = 0; i < count; ++i) {
      const char* name = JS_AtomToCString(ctx, properties[i].atom);
      if (name && std::strcmp(name, "default") != 0) names.emplace_back(name);
      JS_FreeCString(ctx, name);
      JS_FreeAtom(ctx, properties[i].atom);
    }
    js_free(ctx, properties);
  }
  // Listing is best effort: an exception it raised is cleared, so the caller gets the names
  // collected so far and no pending error.
  if (JS_HasException(ctx)) JS_FreeValue(ctx, JS_GetException(ctx));
  return names;
}

// The names an importer may take from a CommonJS module: the keys of its
// exports when it has already run, else what its source visibly assigns.
std::vector<std::string> export_names_of(JSContext* ctx, ModuleRecord& m) {
  // Found or Loading: the exports are not final yet, so the names come from scanning the source.
  if (m.state != ModuleRecord::State::Loaded) {
    // Packed with bytecode, the source has not been read yet.
    if (!m.source_block && !load_source(modules_of(ctx), m)) return {};
    return common_js_export_names(m.source);
  }
  JSValue exports = module_exports(ctx, m);
  std::vector<std::string> names = own_keys(ctx, exports);
  JS_FreeValue(ctx, exports);
  return names;
}

// `base` is the importer's file name. A base with no record is resolved as if the main module
// imported it.
char* normalize_module(JSContext* ctx, const char* base, const char* specifier) {
  ModulesState& s = modules_of(ctx);
  auto from = s.records_by_file.find(base);
  ModuleRecord* from_record = from == s.records_by_file.end() ? nullptr : from->second;
  if (!from_record) {
    auto main = s.records.find(s.main_name);
    if (main != s.records.end()) from_record = main->second.get();
  }
  std::optional<Target> target = look_up(ctx, specifier, from_record, ResolveMode::Import);
  if (!target) return nullptr;
  // The engine gets a built-in's module name, which `load_module` recognises through
  // `builtin_of_module_name`.
  if (!target->module) return js_strdup(ctx, builtin_module_name(target->builtin).c_str());
  // The edge is recorded only for a real importer, not for the main-module fallback;
  // `imports_running_facade` walks these edges.
  if (from != s.records_by_file.end()) from->second->imports.push_back(target->module);
  // This file name is the key `load_module` later looks up in `records_by_file`.
  return js_strdup(ctx, target->module->file_name.c_str());
}

JSModuleDef* load_module(JSContext* ctx, const char* file_name) {
  ModulesState& s = modules_of(ctx);
  // Built-in names are checked before records.
  if (std::optional<std::string> builtin = builtin_of_module_name(file_name)) return load_builtin_module(ctx, *builtin);
  auto found = s.records_by_file.find(file_name);
  if (found == s.records_by_file.end()) {
    JS_ThrowReferenceError(ctx, "could not load module '%s'", file_name);
    return nullptr;
  }
  ModuleRecord& m = *found->second;
  if (m.es_module) return compile_es_module(ctx, m);
  if (m.format == ModuleFormat::Json) {
    JSModuleDef* def = JS_NewCModule(ctx, file_name, init_json_module_hook);
    if (!def || JS_AddModuleExport(ctx, def, "default") < 0) return nullptr;
    m.engine_module = def;
    return def;
  }
  JSModuleDef* def = JS_NewCModule(ctx, file_name, init_common_js_facade_hook);
  if (!def || JS_AddModuleExport(ctx, def, "default") < 0) return nullptr;
  // Names are decided here, before the module runs if an import loads it first; keys that its run
  // adds later cannot be imported by name.
  m.export_names = export_names_of(ctx, m);
  for (const std::string& name : m.export_names)
    if (JS_AddModuleExport(ctx, def, name.c_str()) < 0) return nullptr;
  // `engine_module` is set only once every export was added.
  m.engine_module = def;
  return def;
}

char* normalize_hook(JSContext* ctx, const char* base, const char* specifier, void*) {
  return guard_or(ctx, static_cast<char*>(nullptr), [&] { return normalize_module(ctx, base, specifier); });
}

JSModuleDef* load_hook(JSContext* ctx, const char* file_name, void*) {
  return guard_or(ctx, static_cast<JSModuleDef*>(nullptr), [&] { return load_module(ctx, file_name); });
}

}  // namespace

// Every context of this runtime shares these hooks.
void install_es_module_hooks(JSRuntime* engine) {
  JS_SetModuleLoaderFunc(engine, normalize_hook, load_hook, nullptr);
}

JSModuleDef* compile_es_module(JSContext* ctx, ModuleRecord& m) {
  // Undefined means the record has no bytecode, so the source is compiled instead.
  JSValue value = read_bytecode(ctx, m);
  if (!JS_IsUndefined(value)) {
    // Read, its imports are loaded as compiling would have loaded them.
    if (JS_ResolveModule(ctx, value) < 0) {
      JS_FreeValue(ctx, value);
      value = JS_EXCEPTION;
    }
  } else if (!m.source_block && !load_es_source(modules_of(ctx), m)) {
    throw_gone(ctx, "ERR_MODULE_NOT_FOUND", m);
    return nullptr;
  } else {
    // The scan is made before compiling, while the source is still held; with bytecode,
    // `reads_import_meta` keeps what the record already holds.
    m.reads_import_meta = may_read_import_meta(m.source);
    value = JS_Eval(ctx, m.source.data(), m.source.size(), m.file_name.c_str(),
                    JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  }
  // Reached after either path, so the source is released whether or not compiling succeeded.
  release_source(m);
  if (JS_IsException(value)) return nullptr;
  JSModuleDef* def = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(value));
  JS_FreeValue(ctx, value);
  m.engine_module = def;
  // Filling import.meta costs about as much as reading the module's bytecode; most never look.
  if (m.reads_import_meta) set_import_meta(ctx, m, def);
  return def;
}

JSValue require_es_module(JSContext* ctx, ModuleRecord& m) {
  // A module already evaluating or evaluated is not run again: the caller gets its namespace as it
  // is now.
  if (m.state != ModuleRecord::State::Found) return JS_GetModuleNamespace(ctx, m.engine_module);
  if (!m.engine_module && !compile_es_module(ctx, m)) return JS_EXCEPTION;
  // Checked after compiling, because compiling resolves the imports and so records the edges this
  // walk needs.
  if (imports_running_facade(modules_of(ctx), m))
    return JS_ThrowTypeError(ctx, "Cannot require() ES module '%s' in a cycle of imports", m.path.c_str());
  // Marked Loading first, so a require of this module that re-enters during evaluation returns the
  // namespace instead of evaluating it again.
  m.state = ModuleRecord::State::Loading;
  // `JS_EvalFunction` takes ownership of its argument; the duplicate keeps the record's reference
  // valid.
  JSValue promise = JS_EvalFunction(ctx, JS_DupValue(ctx, JS_MKPTR(JS_TAG_MODULE, m.engine_module)));
  if (JS_IsException(promise)) return promise;
  JSPromiseStateEnum state = JS_PromiseState(ctx, promise);
  if (state == JS_PROMISE_REJECTED) {
    // The caller gets the error; it is no longer an unhandled rejection.
    forget_rejection(runtime_of(ctx), promise);
    JSValue reason = JS_PromiseResult(ctx, promise);
    JS_FreeValue(ctx, promise);
    // Loaded even after an error, so a later require returns the namespace instead of retrying.
    m.state = ModuleRecord::State::Loaded;
    return JS_Throw(ctx, reason);
  }
  JS_FreeValue(ctx, promise);
  m.state = ModuleRecord::State::Loaded;
  // Pending means evaluation stopped at a top-level await; require throws even though the module
  // stays marked Loaded.
  if (state == JS_PROMISE_PENDING)
    return JS_ThrowTypeError(ctx, "require() cannot load '%s': it uses top-level await", m.path.c_str());
  return JS_GetModuleNamespace(ctx, m.engine_module);
}

}  // namespace norv
