/*
 * Loads CommonJS and ES modules for the engine. find_module reads each module's source once into a
 * ModuleRecord, owned by r.modules and indexed by file name in r.modules_by_file, and remembers
 * unreadable names in r.missing. A script's require goes through js_require, resolve and
 * require_module, which either runs a CommonJS wrapper function (run_common_js) or evaluates an ES
 * module at once (require_es_module). The engine's import hooks turn a specifier into a record's
 * file name (normalize_module) and that file name into a compiled module or a CommonJS facade
 * (load_module). A record moves from Found to Loading to Loaded, and a CommonJS module that throws
 * goes back to Found.
 */
#include "module_loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "builtins.h"
#include "common_js.h"
#include "event_loop.h"
#include "js_value.h"
#include "module_kind.h"
#include "module_resolution.h"

namespace norv {

namespace {

// __filename and __dirname: "/lib/util.js" and "/lib" when packed; the
// file's path and folder when loose.
std::string module_path(const Runtime& r, const ModuleRecord& m) {
  return module_script_path(r.source, m.name, m.file_name);
}

// The module called `name`, read the first time it is asked for; null when
// there is no such module.
ModuleRecord* find_module(Runtime& r, const std::string& name) {
  // A cached record or a name already known to be unreadable answers without reading again, so
  // trying the same candidate from many requires costs one read.
  auto found = r.modules.find(name);
  if (found != r.modules.end()) return found->second.get();
  if (r.missing.count(name)) return nullptr;

  std::optional<std::string> source = read_module(r.source, name);
  if (!source) {
    r.missing.insert(name);
    return nullptr;
  }
  auto record = std::make_unique<ModuleRecord>();
  record->source = std::move(*source);
  record->name = name;
  record->file_name = module_file_name(r.source, name);
  record->es_module = is_es_module(record->source);
  ModuleRecord* m = record.get();
  // Both maps point at the one record; the unique_ptr in r.modules owns it, so the pointer in
  // modules_by_file stays valid while the record is kept.
  r.modules_by_file.emplace(m->file_name, m);
  r.modules.emplace(name, std::move(record));
  return m;
}

// The message is defined writable and configurable but not enumerable, while code is enumerable:
// "./x" required from "/lib/a" gives "Cannot find module './x' from '/lib/a'" with code
// MODULE_NOT_FOUND.
JSValue throw_not_found(JSContext* ctx, const std::string& specifier, const std::string& from) {
  JSValue error = JS_NewError(ctx);
  if (JS_IsException(error)) return error;
  std::string message = "Cannot find module '" + specifier + "' from '" + from + "'";
  JS_DefinePropertyValueStr(ctx, error, "message", JS_NewString(ctx, message.c_str()),
                            JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  JS_DefinePropertyValueStr(ctx, error, "code", JS_NewString(ctx, "MODULE_NOT_FOUND"), JS_PROP_C_W_E);
  return JS_Throw(ctx, error);
}

// The module `specifier` names when required from the module `from`; null with
// a pending exception when there is none.
ModuleRecord* resolve(JSContext* ctx, const std::string& specifier, const std::string& from) {
  Runtime& r = runtime_of(ctx);
  // The first candidate that can be read wins: "./b" from "/lib/a" tries "/lib/b", then
  // "/lib/b/index". A specifier that leaves the root gives no candidates and goes straight to the
  // not-found error.
  for (const std::string& candidate : resolution_candidates(specifier, from)) {
    if (ModuleRecord* m = find_module(r, candidate)) return m;
  }
  throw_not_found(ctx, specifier, from);
  return nullptr;
}

JSModuleDef* compile_es_module(JSContext* ctx, ModuleRecord& m);
JSValue require_module(JSContext* ctx, ModuleRecord& m);

// data[0] is the name of the requiring module, bound to this function by make_require; it is the
// `from` that relative specifiers resolve against.
JSValue js_require(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, JSValue* data) {
  std::string from_name = to_text(ctx, data[0]);
  if (argc < 1 || !JS_IsString(argv[0]))
    return JS_ThrowTypeError(ctx, "The \"id\" argument must be a string");
  std::string specifier = to_text(ctx, argv[0]);
  // Built-ins come before any file.
  if (std::optional<std::string> builtin = builtin_of_specifier(specifier)) return require_script_builtin(ctx, *builtin);
  ModuleRecord* m = resolve(ctx, specifier, from_name);
  if (!m) return JS_EXCEPTION;
  return require_module(ctx, *m);
}

JSValue make_require(JSContext* ctx, const ModuleRecord& m) {
  JSValue name = JS_NewString(ctx, m.name.c_str());
  if (JS_IsException(name)) return name;
  JSValue require = JS_NewCFunctionData(ctx, guarded_data<js_require>, 1, 0, 1, &name);
  JS_FreeValue(ctx, name);
  if (JS_IsException(require)) return require;
  Runtime& r = runtime_of(ctx);
  // require.main is set only when the main module is CommonJS and already has a module object. The
  // main's module object exists before its own require is made, so its require.main is its own
  // module. An ES main module gives no require.main.
  ModuleRecord* main = r.modules.count(r.main_name) ? r.modules[r.main_name].get() : nullptr;
  if (main && !main->es_module && JS_IsObject(main->module_object))
    JS_DefinePropertyValueStr(ctx, require, "main", JS_DupValue(ctx, main->module_object), JS_PROP_C_W_E);
  return require;
}

// The property is read each time, so a module that replaces module.exports is seen with its new
// value.
JSValue module_exports(JSContext* ctx, const ModuleRecord& m) {
  return JS_GetPropertyStr(ctx, m.module_object, "exports");
}

// Runs a CommonJS module once and gives its module.exports; a module still
// running (a cycle) gives its exports so far.
JSValue run_common_js(JSContext* ctx, ModuleRecord& m) {
  // Loaded gives the finished exports; Loading means a require cycle reached this module, and the
  // caller gets whatever it has exported so far.
  if (m.state != ModuleRecord::State::Found) return module_exports(ctx, m);
  Runtime& r = runtime_of(ctx);

  std::string path = module_path(r, m);
  JSValue module = JS_NewObject(ctx);
  if (JS_IsException(module)) return module;
  JSValue exports = JS_NewObject(ctx);
  if (JS_IsException(exports)) {
    JS_FreeValue(ctx, module);
    return exports;
  }
  // module.exports and the local `exports` each hold a reference to the one object; the local one
  // is released after the call.
  JS_DefinePropertyValueStr(ctx, module, "exports", JS_DupValue(ctx, exports), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, module, "id", JS_NewString(ctx, m.name.c_str()), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, module, "filename", JS_NewString(ctx, path.c_str()), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, module, "loaded", JS_FALSE, JS_PROP_C_W_E);
  // module_object takes the reference to `module`. It and the Loading state are set before the
  // body runs, so a require cycle back here stops at the check at the top.
  m.module_object = module;
  m.state = ModuleRecord::State::Loading;

  // A shebang line is not JavaScript inside a function: make it a comment.
  std::string code = kCommonJsOpening;
  // body is the offset where the source starts inside the wrapper. Turning "#!" into "//" keeps
  // every later column where it was.
  size_t body = code.size();
  code += m.source;
  if (code.compare(body, 2, "#!") == 0) code.replace(body, 2, "//");
  // The closing brace goes on a new line so that a source ending in a line comment does not hide
  // it.
  code += "\n}";
  JSValue function = JS_Eval(ctx, code.c_str(), code.size(), m.file_name.c_str(), JS_EVAL_TYPE_GLOBAL);
  JSValue result = JS_EXCEPTION;
  if (!JS_IsException(function)) {
    JSValue require = make_require(ctx, m);
    if (!JS_IsException(require)) {
      JSValue dirname = JS_NewString(ctx, path_folder(path).c_str());
      JSValue filename = JS_NewString(ctx, path.c_str());
      // The wrapper is called with (exports, require, module, __filename, __dirname) and with
      // `this` set to exports.
      JSValueConst args[] = {exports, require, module, filename, dirname};
      result = JS_Call(ctx, function, exports, 5, args);
      JS_FreeValue(ctx, filename);
      JS_FreeValue(ctx, dirname);
      JS_FreeValue(ctx, require);
    }
    JS_FreeValue(ctx, function);
  }
  JS_FreeValue(ctx, exports);
  // Compile and run failures both end here: the record is back to Found with no module object, so
  // the next require starts from scratch.
  if (JS_IsException(result)) {
    // Like Node, a module that threw is forgotten and runs again when required again.
    m.state = ModuleRecord::State::Found;
    JS_FreeValue(ctx, m.module_object);
    m.module_object = JS_UNDEFINED;
    return result;
  }
  JS_FreeValue(ctx, result);
  m.state = ModuleRecord::State::Loaded;
  // Swapping with an empty string gives the memory back, which clear() would not; after this,
  // export_names_of reads the live exports instead of the source.
  std::string().swap(m.source);
  JS_DefinePropertyValueStr(ctx, module, "loaded", JS_TRUE, JS_PROP_C_W_E);
  return module_exports(ctx, m);
}

// True when the ES module `m` imports, directly or not, a CommonJS module that
// an import graph is running right now: the engine is then still evaluating
// some of what `m` needs, and cannot start evaluating `m` on its own.
bool imports_running_facade(const Runtime& r, ModuleRecord& m) {
  // A depth-first walk over the import edges that normalize_module records, comparing each module
  // with the stack of facades whose bodies are running. `seen` stops the walk from going round
  // cyclic imports. Example: facade B is running and requires ES module C, which imports B; the
  // walk reaches B and the require is refused.
  if (r.running_facades.empty()) return false;
  std::unordered_set<const ModuleRecord*> seen{&m};
  std::vector<ModuleRecord*> todo{&m};
  while (!todo.empty()) {
    ModuleRecord* next = todo.back();
    todo.pop_back();
    for (ModuleRecord* running : r.running_facades)
      if (running == next) return true;
    for (ModuleRecord* imported : next->imports)
      if (seen.insert(imported).second) todo.push_back(imported);
  }
  return false;
}

// Evaluates an ES module for `require` and gives its namespace.
JSValue require_es_module(JSContext* ctx, ModuleRecord& m) {
  // A module already evaluated or being evaluated gives its namespace without evaluating again.
  if (m.state != ModuleRecord::State::Found) return JS_GetModuleNamespace(ctx, m.engine_module);
  // An import may already have compiled the module; only a module never compiled is compiled here.
  if (!m.engine_module && !compile_es_module(ctx, m)) return JS_EXCEPTION;
  if (imports_running_facade(runtime_of(ctx), m))
    return JS_ThrowTypeError(ctx, "Cannot require() ES module '%s' in a cycle of imports", m.name.c_str());
  m.state = ModuleRecord::State::Loading;
  // The module value is duplicated because JS_EvalFunction takes its argument, and engine_module
  // must stay usable afterwards.
  JSValue promise = JS_EvalFunction(ctx, JS_DupValue(ctx, JS_MKPTR(JS_TAG_MODULE, m.engine_module)));
  if (JS_IsException(promise)) return promise;
  // Without top-level await the evaluation promise is settled on return. A rejection is thrown to
  // the caller at once, and the module still counts as Loaded, so a later require gives its
  // namespace and does not evaluate it again.
  JSPromiseStateEnum state = JS_PromiseState(ctx, promise);
  if (state == JS_PROMISE_REJECTED) {
    // The caller gets the error; it is no longer an unhandled rejection.
    forget_rejection(runtime_of(ctx), promise);
    JSValue reason = JS_PromiseResult(ctx, promise);
    JS_FreeValue(ctx, promise);
    m.state = ModuleRecord::State::Loaded;
    return JS_Throw(ctx, reason);
  }
  JS_FreeValue(ctx, promise);
  m.state = ModuleRecord::State::Loaded;
  // A pending promise means top-level await; the module is left Loaded and an error is thrown.
  if (state == JS_PROMISE_PENDING)
    return JS_ThrowTypeError(ctx, "require() cannot load '%s': it uses top-level await",
                             m.name.c_str());
  return JS_GetModuleNamespace(ctx, m.engine_module);
}

JSValue require_module(JSContext* ctx, ModuleRecord& m) {
  return m.es_module ? require_es_module(ctx, m) : run_common_js(ctx, m);
}

// url, filename and dirname all come from module_path: in a packed run "/lib/util.js" gives
// dirname "/lib". When import.meta cannot be made, nothing is set.
void set_import_meta(JSContext* ctx, ModuleRecord& m, JSModuleDef* def) {
  Runtime& r = runtime_of(ctx);
  JSValue meta = JS_GetImportMeta(ctx, def);
  if (JS_IsException(meta)) return;
  std::string path = module_path(r, m);
  JS_SetPropertyStr(ctx, meta, "url", JS_NewString(ctx, path.c_str()));
  JS_SetPropertyStr(ctx, meta, "filename", JS_NewString(ctx, path.c_str()));
  JS_SetPropertyStr(ctx, meta, "dirname", JS_NewString(ctx, path_folder(path).c_str()));
  JS_SetPropertyStr(ctx, meta, "main", JS_NewBool(ctx, m.name == r.main_name));
  JS_FreeValue(ctx, meta);
}

// Compiles an ES module; the engine resolves and loads its imports meanwhile.
JSModuleDef* compile_es_module(JSContext* ctx, ModuleRecord& m) {
  // COMPILE_ONLY links the module without evaluating it; m.file_name becomes the engine's module
  // name, which record_of_engine_module later looks up.
  JSValue value = JS_Eval(ctx, m.source.c_str(), m.source.size(), m.file_name.c_str(),
                          JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  if (JS_IsException(value)) return nullptr;
  JSModuleDef* def = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(value));
  JS_FreeValue(ctx, value);
  m.engine_module = def;
  set_import_meta(ctx, m, def);
  // The source is not needed once the module is compiled, so its memory is given back.
  std::string().swap(m.source);
  return def;
}

// The engine names each module by the file name that normalize_module returned, and
// modules_by_file is keyed by that same file name, so the lookup finds the record back.
ModuleRecord* record_of_engine_module(JSContext* ctx, JSModuleDef* def) {
  JSAtom atom = JS_GetModuleName(ctx, def);
  const char* file = JS_AtomToCString(ctx, atom);
  JS_FreeAtom(ctx, atom);
  if (!file) return nullptr;
  Runtime& r = runtime_of(ctx);
  auto found = r.modules_by_file.find(file);
  JS_FreeCString(ctx, file);
  return found == r.modules_by_file.end() ? nullptr : found->second;
}

// An imported CommonJS module: runs it when the importing graph evaluates it,
// and exports its module.exports as the default.
int init_common_js_facade(JSContext* ctx, JSModuleDef* def) {
  ModuleRecord* m = record_of_engine_module(ctx, def);
  if (!m) {
    JS_ThrowReferenceError(ctx, "unknown module");
    return -1;
  }
  Runtime& r = runtime_of(ctx);
  // The facade is pushed onto running_facades only while its body runs, so require_es_module can
  // refuse an ES module that needs it; it is popped before the result is checked, which keeps the
  // stack balanced when the body throws.
  r.running_facades.push_back(m);
  JSValue exports = run_common_js(ctx, *m);
  r.running_facades.pop_back();
  if (JS_IsException(exports)) return -1;
  // Each name declared by load_module gets the matching property of module.exports, or undefined
  // when exports is not an object. A name the body adds later is reachable only through default.
  for (const std::string& name : m->export_names) {
    JSValue value = JS_IsObject(exports) ? JS_GetPropertyStr(ctx, exports, name.c_str()) : JS_UNDEFINED;
    if (JS_IsException(value) || JS_SetModuleExport(ctx, def, name.c_str(), value) < 0) {
      JS_FreeValue(ctx, exports);
      return -1;
    }
  }
  return JS_SetModuleExport(ctx, def, "default", exports);
}

int init_common_js_facade_hook(JSContext* ctx, JSModuleDef* def) {
  return guard_or(ctx, -1, [&] { return init_common_js_facade(ctx, def); });
}

// The names an importer may take from a CommonJS module: the keys of its
// exports when it has already run, else what its source visibly assigns.
std::vector<std::string> export_names_of(JSContext* ctx, const ModuleRecord& m) {
  // Before the module runs, names are guessed from its source. Once it is Loaded its source is
  // gone, so the enumerable string keys of its exports are used instead, without "default", which
  // the facade reserves.
  if (m.state != ModuleRecord::State::Loaded) return common_js_export_names(m.source);
  std::vector<std::string> names;
  JSValue exports = module_exports(ctx, m);
  JSPropertyEnum* properties = nullptr;
  uint32_t count = 0;
  if (JS_IsObject(exports) &&
      JS_GetOwnPropertyNames(ctx, &properties, &count, exports, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) == 0) {
    for (uint32_t i = 0; i < count; ++i) {
      const char* name = JS_AtomToCString(ctx, properties[i].atom);
      if (name && std::strcmp(name, "default") != 0) names.emplace_back(name);
      JS_FreeCString(ctx, name);
      JS_FreeAtom(ctx, properties[i].atom);
    }
    js_free(ctx, properties);
  }
  // An exception raised while listing the keys is dropped, so that a failure here does not stop
  // the module from loading.
  if (JS_HasException(ctx)) JS_FreeValue(ctx, JS_GetException(ctx));
  JS_FreeValue(ctx, exports);
  return names;
}

// base is the importing module's file name. An importer that has no record resolves as if it were
// the main module.
char* normalize_module(JSContext* ctx, const char* base, const char* specifier) {
  if (std::optional<std::string> builtin = builtin_of_specifier(specifier)) {
    if (!is_builtin(*builtin)) {
      // Asking for an unknown built-in makes require_script_builtin throw the error; its value is
      // discarded and the pending exception is kept.
      JS_FreeValue(ctx, require_script_builtin(ctx, *builtin));  // throws Node's unknown built-in error
      return nullptr;
    }
    return js_strdup(ctx, builtin_module_name(*builtin).c_str());
  }
  Runtime& r = runtime_of(ctx);
  auto from = r.modules_by_file.find(base);
  const std::string& from_name = from == r.modules_by_file.end() ? r.main_name : from->second->name;
  ModuleRecord* m = resolve(ctx, specifier, from_name);
  if (!m) return nullptr;
  // Records the import edge that imports_running_facade walks.
  if (from != r.modules_by_file.end()) from->second->imports.push_back(m);
  // The name is copied with js_strdup because the engine takes ownership of the returned string.
  return js_strdup(ctx, m->file_name.c_str());
}

JSModuleDef* load_module(JSContext* ctx, const char* file_name) {
  if (std::optional<std::string> builtin = builtin_of_module_name(file_name)) return load_builtin_module(ctx, *builtin);
  Runtime& r = runtime_of(ctx);
  auto found = r.modules_by_file.find(file_name);
  if (found == r.modules_by_file.end()) {
    JS_ThrowReferenceError(ctx, "could not load module '%s'", file_name);
    return nullptr;
  }
  ModuleRecord& m = *found->second;
  if (m.es_module) return compile_es_module(ctx, m);
  // Every export of a C module must be declared before the graph is linked, so the names are taken
  // now, from source or from live exports, and kept for init_common_js_facade.
  JSModuleDef* def = JS_NewCModule(ctx, file_name, init_common_js_facade_hook);
  if (!def || JS_AddModuleExport(ctx, def, "default") < 0) return nullptr;
  m.export_names = export_names_of(ctx, m);
  for (const std::string& name : m.export_names)
    if (JS_AddModuleExport(ctx, def, name.c_str()) < 0) return nullptr;
  m.engine_module = def;
  return def;
}

char* normalize_hook(JSContext* ctx, const char* base, const char* specifier, void*) {
  return guard_or(ctx, static_cast<char*>(nullptr), [&] { return normalize_module(ctx, base, specifier); });
}

JSModuleDef* load_hook(JSContext* ctx, const char* file_name, void*) {
  return guard_or(ctx, static_cast<JSModuleDef*>(nullptr), [&] { return load_module(ctx, file_name); });
}

JSValue run_main(Runtime& r, const std::string& name) {
  JSContext* ctx = r.context;
  // main_module_name also fixes the folder that loose modules are read from, so it must come
  // before find_module reads anything; main_name is stored first so that make_require and
  // set_import_meta can recognise the main module.
  std::string main_name = main_module_name(r.source, name);
  r.main_name = main_name;
  ModuleRecord* m = find_module(r, main_name);
  if (!m) {
    // Nothing requires the main module: name what was looked for instead.
    return throw_error(ctx, "Cannot find module '" + main_looked_for(r.source, main_name) + "'");
  }
  if (!m->es_module) return run_common_js(ctx, *m);
  if (!compile_es_module(ctx, *m)) return JS_EXCEPTION;
  // The main ES module is marked Loaded before evaluation, so a require of it from inside its own
  // graph gives its namespace instead of evaluating it again.
  m->state = ModuleRecord::State::Loaded;
  return JS_EvalFunction(ctx, JS_DupValue(ctx, JS_MKPTR(JS_TAG_MODULE, m->engine_module)));
}

}  // namespace

void install_module_loader(Runtime& r) {
  JS_SetModuleLoaderFunc(r.engine, normalize_hook, load_hook, nullptr);
}

JSValue run_main_module(Runtime& r, const std::string& name) {
  return guard(r.context, [&] { return run_main(r, name); });
}

// Module objects are released and reset to undefined, so a second free does nothing; the records
// themselves stay in r.modules.
void free_modules(Runtime& r) {
  for (auto& [name, m] : r.modules) {
    JS_FreeValue(r.context, m->module_object);
    m->module_object = JS_UNDEFINED;
  }
}

}  // namespace norv
