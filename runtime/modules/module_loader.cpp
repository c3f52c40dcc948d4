#include "modules/module_loader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "builtins/builtins.h"
#include "engine/js_value.h"
#include "engine/precompiled.h"
#include "host/host_system.h"
#include "loop/event_loop.h"
#include "modules/common_js.h"
#include "modules/module_kind.h"

namespace norv {

namespace {

constexpr size_t kOpeningLength = sizeof kCommonJsOpening - 1;

// Source blocks come from malloc: the provider's from norv_alloc, the files' from here.
void free_source(char* block) { std::free(block); }

std::string real_path(const Runtime& r, const std::string& name) { return module_script_path(r.source, name); }

ModuleRecord* make_module(Runtime& r, const std::string& name, SourceText bytecode, SourceText source);

bool is_file(Runtime& r, const std::string& name) {
  if (!r.source.packed) return module_file_exists(r.source, name);
  // An archive does not change during a run: what was found or missed once stays so.
  if (r.modules.count(name)) return true;
  if (r.missing.count(name)) return false;
  // A file found is the file a lookup gives: its module is made now, from its
  // bytecode (a module with bytecode was packed with its source, which is then
  // read only if needed) or from the source just read.
  SourceText bytecode = read_module_bytecode(r.source, name);
  if (bytecode.block) return make_module(r, name, bytecode, {}) != nullptr;
  SourceText s = read_module(r.source, name);
  if (!s.block) {
    r.missing.insert(name);
    return false;
  }
  return make_module(r, name, {}, s) != nullptr;
}

const PackageJson* package_json(Runtime& r, const std::string& folder) {
  auto found = r.packages.find(folder);
  if (found != r.packages.end()) return found->second.parsed.get();
  PackageEntry entry;
  SourceText s = read_module(r.source, (folder == "/" ? "" : folder) + "/package.json");
  if (s.block) {
    entry.parsed = std::make_unique<PackageJson>(parse_package_json(std::string_view(s.block, s.size)));
    free_source(s.block);
  }
  return r.packages.emplace(folder, std::move(entry)).first->second.parsed.get();
}

void release_source(ModuleRecord& m) {
  free_source(m.source_block);
  m.source_block = nullptr;
  m.source = {};
}

void release_bytecode(ModuleRecord& m) {
  free_source(m.bytecode_block);
  m.bytecode_block = nullptr;
  m.bytecode = {};
}

// Keeps `s` as the module's source.
void take_source(ModuleRecord& m, SourceText s) {
  std::string_view text(s.block, s.size);
  // Editors on Windows start files with a byte order mark; Node ignores it.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  m.source_block = s.block;
  m.source = text;
}

// Reads the module's source (again, when it ran before); false when it is gone.
bool load_source(Runtime& r, ModuleRecord& m) {
  release_source(m);
  SourceText s = read_module(r.source, m.name);
  if (!s.block) return false;
  take_source(m, s);
  return true;
}

// How the file `name` runs, by its extension and package.json files.
ModuleFormat format_of(Runtime& r, const std::string& name) {
  if (!name.ends_with(".js")) return module_format(r.files, name);
  // Every ".js" file of a folder has the same nearest package.json.
  std::string folder = parent_folder(name);
  auto found = r.js_formats.find(folder);
  if (found != r.js_formats.end()) return found->second;
  ModuleFormat format = module_format(r.files, name);
  r.js_formats.emplace(std::move(folder), format);
  return format;
}

// Takes the module's bytecode when this build made it for what the loader
// would compile: the same file name, and the kind of module its format asks
// for (the packing tool detected the kind from the same source).
bool take_bytecode(ModuleRecord& m, SourceText entry) {
  std::optional<Precompiled> found = read_precompiled(std::string_view(entry.block, entry.size));
  const bool fits = m.format == ModuleFormat::Detect || m.format == ModuleFormat::EsModule ||
                    m.format == ModuleFormat::CommonJs;
  if (!found || !fits || found->file_name != m.file_name ||
      (m.format != ModuleFormat::Detect && found->es_module != (m.format == ModuleFormat::EsModule))) {
    free_source(entry.block);
    return false;
  }
  m.format = found->es_module ? ModuleFormat::EsModule : ModuleFormat::CommonJs;
  m.es_module = found->es_module;
  m.reads_import_meta = found->reads_import_meta;
  m.bytecode_block = entry.block;
  m.bytecode = found->bytecode;
  return true;
}

// Reads an ES module's source for compiling: no import attributes left.
bool load_es_source(Runtime& r, ModuleRecord& m) {
  if (!load_source(r, m)) return false;
  blank_import_attributes(const_cast<char*>(m.source.data()), m.source.size());
  return true;
}

// The compiled module function or ES module read from the module's bytecode,
// once; JS_UNDEFINED when there is none or the engine refuses it.
JSValue read_bytecode(JSContext* ctx, ModuleRecord& m) {
  if (!m.bytecode_block) return JS_UNDEFINED;
  JSValue value = JS_ReadObject(ctx, reinterpret_cast<const uint8_t*>(m.bytecode.data()),
                                m.bytecode.size(), JS_READ_OBJ_BYTECODE);
  release_bytecode(m);
  if (JS_IsException(value)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return JS_UNDEFINED;
  }
  return value;
}

// The module in the file `name`, not made before, reading it; null when there
// is no such file. `bytecode` and `source`: its bytecode entry or its source,
// when a lookup read them already.
ModuleRecord* make_module(Runtime& r, const std::string& name, SourceText bytecode, SourceText source) {
  auto record = std::make_unique<ModuleRecord>();
  record->name = name;
  record->file_name = module_file_name(r.source, name);
  // A source a lookup read says there was no bytecode entry.
  SourceText entry = bytecode.block || source.block ? bytecode : read_module_bytecode(r.source, name);
  if (source.block) {
    take_source(*record, source);
  } else if (!entry.block && !load_source(r, *record)) {
    r.missing.insert(name);
    return nullptr;
  }
  record->format = format_of(r, name);
  if (!entry.block || !take_bytecode(*record, entry)) {
    if (!record->source_block && !load_source(r, *record)) {
      r.missing.insert(name);
      return nullptr;
    }
    if (record->format == ModuleFormat::Detect)
      record->format = is_es_module(record->source) ? ModuleFormat::EsModule : ModuleFormat::CommonJs;
    record->es_module = record->format == ModuleFormat::EsModule;
    if (record->es_module) blank_import_attributes(const_cast<char*>(record->source.data()), record->source.size());
  }
  record->path = real_path(r, name);
  ModuleRecord* m = record.get();
  r.modules_by_file.emplace(m->file_name, m);
  r.modules.emplace(name, std::move(record));
  return m;
}

// The module in the file `name`, reading it the first time; null when there is
// no such file.
ModuleRecord* find_module(Runtime& r, const std::string& name) {
  auto found = r.modules.find(name);
  return found != r.modules.end() ? found->second.get() : make_module(r, name, {}, {});
}

void set_string(JSContext* ctx, JSValueConst object, const char* key, const std::string& value) {
  JS_DefinePropertyValueStr(ctx, object, key, JS_NewStringLen(ctx, value.data(), value.size()), JS_PROP_C_W_E);
}

JSValue throw_coded(JSContext* ctx, const std::string& code, const std::string& message, bool type_error = false) {
  return throw_error(ctx, message, code.c_str(), type_error ? ErrorKind::TypeError : ErrorKind::Error);
}

// A module whose file went away between its lookup and its reading.
JSValue throw_gone(JSContext* ctx, const char* code, const ModuleRecord& m) {
  return throw_coded(ctx, code, "Cannot find module '" + m.path + "'");
}

// Node's message for `require`: the requested name, then the chain of requiring modules.
std::string not_found_message(const std::string& specifier, const ModuleRecord* from) {
  std::string message = "Cannot find module '" + specifier + "'\nRequire stack:";
  for (const ModuleRecord* m = from; m; m = m->parent) message += "\n- " + m->path;
  return message;
}

// What a specifier named: a module, or a built-in.
struct Target {
  ModuleRecord* module = nullptr;
  std::string builtin;
};

std::string folder_of_name(const std::string& name) { return parent_folder(name); }

// Finds what `specifier` names for `from` (null: the main module's folder);
// throws as Node does when there is nothing.
std::optional<Target> resolve(JSContext* ctx, const std::string& specifier, const ModuleRecord* from,
                              ResolveMode mode, const std::vector<std::string>& lookup_folders = {}) {
  Runtime& r = runtime_of(ctx);
  // Built-ins come before any file; "node:" with an unknown name fails as Node fails.
  // No built-in's name starts like a path, the most common specifier.
  const bool path_like = specifier.starts_with('.') || specifier.starts_with('/');
  if (std::optional<std::string> builtin = path_like ? std::nullopt : builtin_of_specifier(specifier)) {
    if (is_builtin(*builtin)) return Target{nullptr, *builtin};
    JS_FreeValue(ctx, require_script_builtin(ctx, *builtin));
    return std::nullopt;
  }
  std::string from_folder = from ? folder_of_name(from->name) : std::string("/");
  std::string asked = specifier;
  bool outside = false;
  if (is_absolute_path(specifier)) {
    std::optional<std::string> name = module_name_of_path(r.source, specifier);
    if (name) asked = *name;
    else outside = true;
  }
  Resolved found;
  if (!outside) {
    found = resolve_specifier(r.files, asked, from_folder, mode, lookup_folders);
    if (found.kind == Resolved::Kind::Builtin) return Target{nullptr, found.path};
    if (found.kind == Resolved::Kind::File) {
      if (ModuleRecord* m = find_module(r, found.path)) return Target{m, {}};
      found = {Resolved::Kind::Error, {}, "MODULE_NOT_FOUND", "Cannot find module '" + specifier + "'"};
    }
  } else {
    found = {Resolved::Kind::Error, {}, "MODULE_NOT_FOUND", "Cannot find module '" + specifier + "'"};
  }
  std::string message = found.message;
  std::string code = found.code;
  std::string asker = from ? from->path : r.source.app_folder;
  if (code == "MODULE_NOT_FOUND" && message == "Cannot find module '" + asked + "'") {
    if (mode == ResolveMode::Import) {
      code = "ERR_MODULE_NOT_FOUND";
      message = "Cannot find module '" + specifier + "' imported from " + asker;
    } else {
      message = not_found_message(specifier, from);
    }
  }
  bool type_error = code == "ERR_INVALID_MODULE_SPECIFIER" || code == "ERR_PACKAGE_IMPORT_NOT_DEFINED";
  if (code == "ERR_PACKAGE_IMPORT_NOT_DEFINED")
    message = message.substr(0, message.rfind(" imported from ")) + " imported from " + asker;
  throw_coded(ctx, code, message, type_error);
  return std::nullopt;
}

std::string string_arg(JSContext* ctx, JSValueConst value, bool& ok) {
  size_t size = 0;
  const char* s = JS_ToCStringLen(ctx, &size, value);
  ok = s != nullptr;
  if (!s) return {};
  std::string out(s, size);
  JS_FreeCString(ctx, s);
  return out;
}

ModuleRecord* record_named(JSContext* ctx, JSValueConst name) {
  bool ok;
  std::string n = string_arg(ctx, name, ok);
  if (!ok) return nullptr;
  Runtime& r = runtime_of(ctx);
  auto found = r.modules.find(n);
  return found == r.modules.end() ? nullptr : found->second.get();
}

JSModuleDef* compile_es_module(JSContext* ctx, ModuleRecord& m);
JSValue require_module(JSContext* ctx, ModuleRecord& m, ModuleRecord* parent);

JSValue check_id(JSContext* ctx, int argc, JSValueConst* argv, std::string& specifier) {
  if (argc < 1 || !JS_IsString(argv[0]))
    return throw_coded(ctx, "ERR_INVALID_ARG_TYPE", "The \"id\" argument must be of type string", true);
  bool ok;
  specifier = string_arg(ctx, argv[0], ok);
  if (!ok) return JS_EXCEPTION;
  if (specifier.empty())
    return throw_coded(ctx, "ERR_INVALID_ARG_VALUE", "The argument 'id' must be a non-empty string. Received ''",
                       true);
  return JS_UNDEFINED;
}

JSValue js_require(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, JSValue* data) {
  ModuleRecord* from = record_named(ctx, data[0]);
  std::string specifier;
  if (JS_IsException(check_id(ctx, argc, argv, specifier))) return JS_EXCEPTION;
  std::optional<Target> target = resolve(ctx, specifier, from, ResolveMode::Require);
  if (!target) return JS_EXCEPTION;
  if (!target->module) return require_script_builtin(ctx, target->builtin);
  return require_module(ctx, *target->module, from);
}

// require.resolve's `paths`: folders inside the app's folder, as module names.
bool lookup_folders(JSContext* ctx, JSValueConst options, std::vector<std::string>& out, bool& given) {
  given = false;
  if (!JS_IsObject(options)) return true;
  JSValue paths = JS_GetPropertyStr(ctx, options, "paths");
  if (JS_IsException(paths)) return false;
  bool ok = true;
  if (JS_IsArray(ctx, paths)) {
    given = true;
    Runtime& r = runtime_of(ctx);
    JSValue length_value = JS_GetPropertyStr(ctx, paths, "length");
    uint32_t length = 0;
    JS_ToUint32(ctx, &length, length_value);
    JS_FreeValue(ctx, length_value);
    for (uint32_t i = 0; ok && i < length; ++i) {
      JSValue item = JS_GetPropertyUint32(ctx, paths, i);
      std::string path = string_arg(ctx, item, ok);
      JS_FreeValue(ctx, item);
      if (!ok) break;
      if (!is_absolute_path(path)) path = r.source.app_folder + path;
      // Folded by the lookup itself: "/app/./lib/.." is the module name "/./lib/..".
      std::optional<std::string> name = module_name_of_path(r.source, path);
      if (name) out.push_back(*name);
    }
  }
  JS_FreeValue(ctx, paths);
  return ok;
}

JSValue js_require_resolve(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, JSValue* data) {
  ModuleRecord* from = record_named(ctx, data[0]);
  std::string specifier;
  if (JS_IsException(check_id(ctx, argc, argv, specifier))) return JS_EXCEPTION;
  std::vector<std::string> folders;
  bool given = false;
  if (argc >= 2 && !lookup_folders(ctx, argv[1], folders, given)) return JS_EXCEPTION;
  std::optional<Target> target;
  if (given && folders.empty()) {
    // Nowhere to look: none of the folders lies inside the app's folder.
    return throw_coded(ctx, "MODULE_NOT_FOUND", not_found_message(specifier, from));
  }
  target = resolve(ctx, specifier, from, ResolveMode::Require, folders);
  if (!target) return JS_EXCEPTION;
  if (!target->module) return JS_NewString(ctx, specifier.c_str());
  return JS_NewString(ctx, target->module->path.c_str());
}

JSValue string_array(JSContext* ctx, const std::vector<std::string>& items) {
  JSValue array = JS_NewArray(ctx);
  if (JS_IsException(array)) return array;
  for (uint32_t i = 0; i < items.size(); ++i)
    JS_SetPropertyUint32(ctx, array, i, JS_NewStringLen(ctx, items[i].data(), items[i].size()));
  return array;
}

// The node_modules folders of `folder` (a module name) as paths scripts see.
std::vector<std::string> module_paths(const Runtime& r, const std::string& folder) {
  std::vector<std::string> out;
  for (const std::string& name : node_modules_paths(folder)) out.push_back(real_path(r, name));
  return out;
}

JSValue js_require_resolve_paths(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, JSValue* data) {
  ModuleRecord* from = record_named(ctx, data[0]);
  std::string specifier;
  if (JS_IsException(check_id(ctx, argc, argv, specifier))) return JS_EXCEPTION;
  Runtime& r = runtime_of(ctx);
  std::string bare = specifier.starts_with("node:") ? specifier.substr(5) : specifier;
  if (is_builtin(bare)) return JS_NULL;
  std::string folder = from ? folder_of_name(from->name) : "/";
  if (specifier.starts_with("./") || specifier.starts_with("../") || specifier == "." || specifier == "..")
    return string_array(ctx, {from ? path_folder(from->path) : r.source.app_folder});
  return string_array(ctx, module_paths(r, folder));
}

// Replaces an accessor of `this_value` by a data property holding `value`.
JSValue become_data(JSContext* ctx, JSValueConst this_value, const char* key, JSValue value) {
  if (JS_IsException(value)) return value;
  if (JS_DefinePropertyValueStr(ctx, this_value, key, JS_DupValue(ctx, value), JS_PROP_C_W_E) < 0) {
    JS_FreeValue(ctx, value);
    return JS_EXCEPTION;
  }
  return value;
}

// module.paths on first read: the node_modules folders of the module's folder.
JSValue js_lazy_paths(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv, int magic) {
  if (!JS_IsObject(this_value)) return JS_UNDEFINED;
  if (magic) return become_data(ctx, this_value, "paths", JS_DupValue(ctx, argc > 0 ? argv[0] : JS_UNDEFINED));
  Runtime& r = runtime_of(ctx);
  JSValue filename = JS_GetPropertyStr(ctx, this_value, "filename");
  std::string path = to_text_or_empty(ctx, filename);
  JS_FreeValue(ctx, filename);
  std::optional<std::string> name = module_name_of_path(r.source, path);
  std::vector<std::string> paths;
  if (name) paths = module_paths(r, folder_of_name(*name));
  return become_data(ctx, this_value, "paths", string_array(ctx, paths));
}

// require.resolve on first read, for the module whose require function this is.
JSValue js_lazy_resolve(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv, int magic) {
  if (!JS_IsObject(this_value)) return JS_UNDEFINED;
  if (magic) return become_data(ctx, this_value, "resolve", JS_DupValue(ctx, argc > 0 ? argv[0] : JS_UNDEFINED));
  Runtime& r = runtime_of(ctx);
  auto owner = r.require_owners.find(JS_VALUE_GET_PTR(this_value));
  if (owner == r.require_owners.end()) return JS_UNDEFINED;
  JSValue name = JS_NewStringLen(ctx, owner->second.data(), owner->second.size());
  if (JS_IsException(name)) return name;
  JSValue resolve = JS_NewCFunctionData(ctx, guarded_data<js_require_resolve>, 2, 0, 1, &name);
  JSValue paths = JS_NewCFunctionData(ctx, guarded_data<js_require_resolve_paths>, 1, 0, 1, &name);
  JS_FreeValue(ctx, name);
  if (JS_IsException(resolve) || JS_IsException(paths)) {
    JS_FreeValue(ctx, resolve);
    JS_FreeValue(ctx, paths);
    return JS_EXCEPTION;
  }
  JS_DefinePropertyValueStr(ctx, resolve, "paths", paths, JS_PROP_C_W_E);
  return become_data(ctx, this_value, "resolve", resolve);
}

// The own properties of a module object, in the order new_module_object gives them.
constexpr const char* kModuleKeys[] = {"id", "path", "exports", "filename", "loaded", "children", "parent"};
constexpr size_t kPathKey = 1, kExportsKey = 2, kFilenameKey = 3, kLoadedKey = 4, kChildrenKey = 5;

// module.require(id): require as the module `this` would.
JSValue js_module_require(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv) {
  Runtime& r = runtime_of(ctx);
  JSValue filename = JS_IsObject(this_value) ? JS_GetPropertyStr(ctx, this_value, "filename") : JS_UNDEFINED;
  std::string path = to_text_or_empty(ctx, filename);
  JS_FreeValue(ctx, filename);
  std::optional<std::string> name = module_name_of_path(r.source, path);
  auto found = name ? r.modules.find(*name) : r.modules.end();
  ModuleRecord* from = found == r.modules.end() ? nullptr : found->second.get();
  std::string specifier;
  if (JS_IsException(check_id(ctx, argc, argv, specifier))) return JS_EXCEPTION;
  std::optional<Target> target = resolve(ctx, specifier, from, ResolveMode::Require);
  if (!target) return JS_EXCEPTION;
  if (!target->module) return require_script_builtin(ctx, target->builtin);
  return require_module(ctx, *target->module, from);
}

// Accessors that turn into data on first use (magic 0 reads, 1 assigns), as
// entries of function lists: the engine makes their functions when first touched.
template <JSValue (*F)(JSContext*, JSValueConst, int, JSValueConst*, int)>
JSValue lazy_get(JSContext* ctx, JSValueConst this_value, int) {
  return guarded_magic<F>(ctx, this_value, 0, nullptr, 0);
}

template <JSValue (*F)(JSContext*, JSValueConst, int, JSValueConst*, int)>
JSValue lazy_set(JSContext* ctx, JSValueConst this_value, JSValueConst value, int) {
  return guarded_magic<F>(ctx, this_value, 1, const_cast<JSValueConst*>(&value), 1);
}

void make_prototypes(Runtime& r) {
  JSContext* ctx = r.context;
  for (const char* key : kModuleKeys) r.module_keys.push_back(JS_NewAtom(ctx, key));
  static const JSCFunctionListEntry kModuleShared[] = {
      accessor_entry("paths", lazy_get<js_lazy_paths>, lazy_set<js_lazy_paths>, 0,
                     JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
      function_entry("require", 1, guarded<js_module_require>),
  };
  r.module_prototype = JS_NewObject(ctx);
  set_function_list(ctx, r.module_prototype, kModuleShared);
  // Error's own prototype is Function.prototype: no function needs making to find it.
  JSValue error = original_error_constructor(ctx);
  JSValue function_prototype = JS_GetPrototype(ctx, error);
  r.require_prototype = JS_NewObjectProto(ctx, function_prototype);
  JS_FreeValue(ctx, function_prototype);
  JS_FreeValue(ctx, error);
  static const JSCFunctionListEntry kRequireShared[] = {
      accessor_entry("resolve", lazy_get<js_lazy_resolve>, lazy_set<js_lazy_resolve>, 0,
                     JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
  };
  set_function_list(ctx, r.require_prototype, kRequireShared);
  JS_DefinePropertyValueStr(ctx, r.require_prototype, "cache", JS_DupValue(ctx, r.require_cache), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, r.require_prototype, "main", JS_UNDEFINED, JS_PROP_C_W_E);
}

JSValue make_require(JSContext* ctx, const ModuleRecord& m) {
  Runtime& r = runtime_of(ctx);
  JSValue name = JS_NewString(ctx, m.name.c_str());
  if (JS_IsException(name)) return name;
  JSValue require = JS_NewCFunctionData(ctx, guarded_data<js_require>, 1, 0, 1, &name);
  JS_FreeValue(ctx, name);
  if (JS_IsException(require)) return require;
  r.require_owners[JS_VALUE_GET_PTR(require)] = m.name;
  if (JS_SetPrototype(ctx, require, r.require_prototype) < 0) {
    JS_FreeValue(ctx, require);
    return JS_EXCEPTION;
  }
  return require;
}

JSValue module_exports(JSContext* ctx, const ModuleRecord& m) {
  return JS_GetProperty(ctx, m.module_object, runtime_of(ctx).module_keys[kExportsKey]);
}

void add_child(JSContext* ctx, JSValueConst parent, JSValueConst child) {
  if (!JS_IsObject(parent)) return;
  JSValue children = JS_GetPropertyStr(ctx, parent, "children");
  if (JS_IsArray(ctx, children)) {
    JSValue length_value = JS_GetPropertyStr(ctx, children, "length");
    uint32_t length = 0;
    JS_ToUint32(ctx, &length, length_value);
    JS_FreeValue(ctx, length_value);
    bool present = false;
    for (uint32_t i = 0; i < length && !present; ++i) {
      JSValue item = JS_GetPropertyUint32(ctx, children, i);
      present = JS_VALUE_GET_PTR(item) == JS_VALUE_GET_PTR(child) && JS_IsObject(item);
      JS_FreeValue(ctx, item);
    }
    if (!present) JS_SetPropertyUint32(ctx, children, length, JS_DupValue(ctx, child));
  }
  JS_FreeValue(ctx, children);
}

// The `module` object of a CommonJS or JSON module, entered in require.cache.
JSValue new_module_object(JSContext* ctx, ModuleRecord& m, ModuleRecord* parent) {
  Runtime& r = runtime_of(ctx);
  JSValue module = JS_NewObjectProto(ctx, r.module_prototype);
  if (JS_IsException(module)) return module;
  bool is_main = m.name == r.main_name;
  // Defined rather than set, with atoms made once: every module pays for these.
  JSValue values[] = {
      is_main ? JS_NewString(ctx, ".") : JS_NewStringLen(ctx, m.path.data(), m.path.size()),
      JS_NewString(ctx, path_folder(m.path).c_str()),
      JS_NewObject(ctx),
      JS_NewStringLen(ctx, m.path.data(), m.path.size()),
      JS_FALSE,
      JS_NewArray(ctx),
      is_main ? JS_NULL : parent ? JS_DupValue(ctx, parent->module_object) : JS_UNDEFINED,
  };
  static_assert(std::size(values) == std::size(kModuleKeys));
  for (size_t i = 0; i < std::size(values); ++i) {
    int flags = i + 1 == std::size(values) ? JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE : JS_PROP_C_W_E;
    JS_DefinePropertyValue(ctx, module, r.module_keys[i], values[i], flags);
  }
  if (is_main) JS_DefinePropertyValueStr(ctx, r.require_prototype, "main", JS_DupValue(ctx, module), JS_PROP_C_W_E);
  // A module loaded for the first time cannot be among its parent's children yet.
  if (parent && JS_IsObject(parent->module_object)) {
    JSValue children = JS_GetProperty(ctx, parent->module_object, r.module_keys[kChildrenKey]);
    if (JS_IsArray(ctx, children)) {
      JSValue length_value = JS_GetPropertyStr(ctx, children, "length");
      uint32_t length = 0;
      if (JS_ToUint32(ctx, &length, length_value) == 0)
        JS_SetPropertyUint32(ctx, children, length, JS_DupValue(ctx, module));
      JS_FreeValue(ctx, length_value);
    }
    JS_FreeValue(ctx, children);
  }
  m.parent = parent;
  JS_DefinePropertyValueStr(ctx, r.require_cache, m.path.c_str(), JS_DupValue(ctx, module), JS_PROP_C_W_E);
  return module;
}

void forget_in_cache(JSContext* ctx, const ModuleRecord& m) {
  Runtime& r = runtime_of(ctx);
  JSAtom key = JS_NewAtom(ctx, m.path.c_str());
  JS_DeleteProperty(ctx, r.require_cache, key, 0);
  JS_FreeAtom(ctx, key);
}

// A JSON file's value; a syntax error names the file.
JSValue parse_json(JSContext* ctx, ModuleRecord& m) {
  JSValue value = JS_ParseJSON(ctx, m.source.data(), m.source.size(), m.file_name.c_str());
  if (!JS_IsException(value)) return value;
  JSValue error = JS_GetException(ctx);
  if (JS_IsError(ctx, error)) {
    JSValue old = JS_GetPropertyStr(ctx, error, "message");
    bool ok;
    std::string message = m.path + ": " + string_arg(ctx, old, ok);
    JS_FreeValue(ctx, old);
    JS_DefinePropertyValueStr(ctx, error, "message", JS_NewStringLen(ctx, message.data(), message.size()),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  }
  return JS_Throw(ctx, error);
}

// Runs a CommonJS module (or parses a JSON one) once and gives its
// module.exports; a module still running (a cycle) gives its exports so far.
// The wrapper function of a CommonJS module's source, compiled in the source's
// own block, grown in place, so that a big module is not held twice (large
// blocks grow without a copy where the system allows).
JSValue compile_common_js(JSContext* ctx, ModuleRecord& m) {
  const size_t offset = static_cast<size_t>(m.source.data() - m.source_block);
  const size_t size = m.source.size();
  auto* block = static_cast<char*>(std::realloc(m.source_block, kOpeningLength + offset + size + 3));
  if (!block) return JS_ThrowOutOfMemory(ctx);
  m.source_block = block;
  std::memmove(block + kOpeningLength, block + offset, size);
  std::memcpy(block, kCommonJsOpening, kOpeningLength);
  char* text = block + kOpeningLength;
  // A shebang line is not JavaScript inside a function: make it a comment.
  if (size >= 2 && text[0] == '#' && text[1] == '!') text[0] = text[1] = '/';
  std::memcpy(text + size, "\n}", 3);
  return JS_Eval(ctx, block, kOpeningLength + size + 2, m.file_name.c_str(), JS_EVAL_TYPE_GLOBAL);
}

JSValue run_common_js(JSContext* ctx, ModuleRecord& m, ModuleRecord* parent) {
  Runtime& r = runtime_of(ctx);
  if (m.state != ModuleRecord::State::Found) {
    JSValue cached = JS_GetPropertyStr(ctx, r.require_cache, m.path.c_str());
    bool still_cached = JS_IsObject(cached);
    JS_FreeValue(ctx, cached);
    if (still_cached || m.state == ModuleRecord::State::Loading) {
      if (parent) add_child(ctx, parent->module_object, m.module_object);
      return module_exports(ctx, m);
    }
    // Deleted from require.cache: load it afresh.
    JS_FreeValue(ctx, m.module_object);
    m.module_object = JS_UNDEFINED;
    m.state = ModuleRecord::State::Found;
  }
  if (!m.bytecode_block && !m.source_block && !load_source(r, m))
    return throw_gone(ctx, "MODULE_NOT_FOUND", m);

  JSValue module = new_module_object(ctx, m, parent);
  if (JS_IsException(module)) return module;
  m.module_object = module;
  m.state = ModuleRecord::State::Loading;

  JSValue result = JS_EXCEPTION;
  if (m.format == ModuleFormat::Json) {
    JSValue value = parse_json(ctx, m);
    if (!JS_IsException(value)) {
      JS_DefinePropertyValue(ctx, module, r.module_keys[kExportsKey], value, JS_PROP_C_W_E);
      result = JS_UNDEFINED;
    }
    release_source(m);
  } else {
    JSValue function = read_bytecode(ctx, m);
    if (!JS_IsUndefined(function)) {
      function = JS_EvalFunction(ctx, function);
    } else if (!m.source_block && !load_source(r, m)) {
      function = throw_gone(ctx, "MODULE_NOT_FOUND", m);
    } else {
      function = compile_common_js(ctx, m);
    }
    release_source(m);
    if (!JS_IsException(function)) {
      JSValue require = make_require(ctx, m);
      if (!JS_IsException(require)) {
        JSValue exports = module_exports(ctx, m);
        // The module object's own, just made: no script has run since.
        JSValue dirname = JS_GetProperty(ctx, module, r.module_keys[kPathKey]);
        JSValue filename = JS_GetProperty(ctx, module, r.module_keys[kFilenameKey]);
        JSValueConst args[] = {exports, require, module, filename, dirname};
        result = JS_Call(ctx, function, exports, 5, args);
        JS_FreeValue(ctx, filename);
        JS_FreeValue(ctx, dirname);
        JS_FreeValue(ctx, exports);
        JS_FreeValue(ctx, require);
      }
      JS_FreeValue(ctx, function);
    }
  }
  if (JS_IsException(result)) {
    // Like Node, a module that threw is forgotten and runs again when required again.
    m.state = ModuleRecord::State::Found;
    forget_in_cache(ctx, m);
    JS_FreeValue(ctx, m.module_object);
    m.module_object = JS_UNDEFINED;
    return result;
  }
  JS_FreeValue(ctx, result);
  m.state = ModuleRecord::State::Loaded;
  JS_DefinePropertyValue(ctx, module, r.module_keys[kLoadedKey], JS_TRUE, JS_PROP_C_W_E);
  return module_exports(ctx, m);
}

// True when the ES module `m` imports, directly or not, a CommonJS module that
// an import graph is running right now: the engine is then still evaluating
// some of what `m` needs, and cannot start evaluating `m` on its own.
bool imports_running_facade(const Runtime& r, ModuleRecord& m) {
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
  if (m.state != ModuleRecord::State::Found) return JS_GetModuleNamespace(ctx, m.engine_module);
  if (!m.engine_module && !compile_es_module(ctx, m)) return JS_EXCEPTION;
  if (imports_running_facade(runtime_of(ctx), m))
    return JS_ThrowTypeError(ctx, "Cannot require() ES module '%s' in a cycle of imports", m.path.c_str());
  m.state = ModuleRecord::State::Loading;
  JSValue promise = JS_EvalFunction(ctx, JS_DupValue(ctx, JS_MKPTR(JS_TAG_MODULE, m.engine_module)));
  if (JS_IsException(promise)) return promise;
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
  if (state == JS_PROMISE_PENDING)
    return JS_ThrowTypeError(ctx, "require() cannot load '%s': it uses top-level await", m.path.c_str());
  return JS_GetModuleNamespace(ctx, m.engine_module);
}

JSValue require_module(JSContext* ctx, ModuleRecord& m, ModuleRecord* parent) {
  return m.es_module ? require_es_module(ctx, m) : run_common_js(ctx, m, parent);
}

// "file:///app/lib/x.mjs": the path with what a URL cannot hold escaped.
std::string file_url(std::string path) {
  if (backslash_separates())
    for (char& c : path)
      if (c == '\\') c = '/';
  std::string out = path.starts_with("/") ? "file://" : "file:///";
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::strchr("/-_.~!$&'()*+,;=:@", c) != nullptr;
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

void set_import_meta(JSContext* ctx, ModuleRecord& m, JSModuleDef* def) {
  Runtime& r = runtime_of(ctx);
  JSValue meta = JS_GetImportMeta(ctx, def);
  if (JS_IsException(meta)) return;
  set_string(ctx, meta, "url", file_url(m.path));
  set_string(ctx, meta, "filename", m.path);
  set_string(ctx, meta, "dirname", path_folder(m.path));
  JS_DefinePropertyValueStr(ctx, meta, "main", JS_NewBool(ctx, m.name == r.main_name), JS_PROP_C_W_E);
  JS_FreeValue(ctx, meta);
}

// Compiles an ES module; the engine resolves and loads its imports meanwhile.
JSModuleDef* compile_es_module(JSContext* ctx, ModuleRecord& m) {
  JSValue value = read_bytecode(ctx, m);
  if (!JS_IsUndefined(value)) {
    // Read, its imports are loaded as compiling would have loaded them.
    if (JS_ResolveModule(ctx, value) < 0) {
      JS_FreeValue(ctx, value);
      value = JS_EXCEPTION;
    }
  } else if (!m.source_block && !load_es_source(runtime_of(ctx), m)) {
    throw_gone(ctx, "ERR_MODULE_NOT_FOUND", m);
    return nullptr;
  } else {
    m.reads_import_meta = may_read_import_meta(m.source);
    value = JS_Eval(ctx, m.source.data(), m.source.size(), m.file_name.c_str(),
                    JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  }
  release_source(m);
  if (JS_IsException(value)) return nullptr;
  JSModuleDef* def = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(value));
  JS_FreeValue(ctx, value);
  m.engine_module = def;
  // Filling import.meta costs about as much as reading the module's bytecode; most never look.
  if (m.reads_import_meta) set_import_meta(ctx, m, def);
  return def;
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
  Runtime& r = runtime_of(ctx);
  auto found = r.modules_by_file.find(engine_module_name(ctx, def));
  return found == r.modules_by_file.end() ? nullptr : found->second;
}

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
  Runtime& r = runtime_of(ctx);
  r.running_facades.push_back(m);
  JSValue exports = run_common_js(ctx, *m, nullptr);
  r.running_facades.pop_back();
  if (JS_IsException(exports)) return -1;
  return set_exports_of(ctx, def, exports, m->export_names);
}

// An imported JSON module: its value is the default export.
int init_json_module(JSContext* ctx, JSModuleDef* def) {
  ModuleRecord* m = record_of_engine_module(ctx, def);
  if (!m) {
    JS_ThrowReferenceError(ctx, "unknown module");
    return -1;
  }
  if (!m->source_block && !load_source(runtime_of(ctx), *m)) {
    throw_gone(ctx, "ERR_MODULE_NOT_FOUND", *m);
    return -1;
  }
  JSValue value = parse_json(ctx, *m);
  release_source(*m);
  if (JS_IsException(value)) return -1;
  return JS_SetModuleExport(ctx, def, "default", value);
}

int init_common_js_facade_hook(JSContext* ctx, JSModuleDef* def) {
  return guard_or(ctx, -1, [&] { return init_common_js_facade(ctx, def); });
}

int init_json_module_hook(JSContext* ctx, JSModuleDef* def) {
  return guard_or(ctx, -1, [&] { return init_json_module(ctx, def); });
}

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
  if (JS_HasException(ctx)) JS_FreeValue(ctx, JS_GetException(ctx));
  return names;
}

// The names an importer may take from a CommonJS module: the keys of its
// exports when it has already run, else what its source visibly assigns.
std::vector<std::string> export_names_of(JSContext* ctx, ModuleRecord& m) {
  if (m.state != ModuleRecord::State::Loaded) {
    // Packed with bytecode, the source has not been read yet.
    if (!m.source_block && !load_source(runtime_of(ctx), m)) return {};
    return common_js_export_names(m.source);
  }
  JSValue exports = module_exports(ctx, m);
  std::vector<std::string> names = own_keys(ctx, exports);
  JS_FreeValue(ctx, exports);
  return names;
}

char* normalize_module(JSContext* ctx, const char* base, const char* specifier) {
  Runtime& r = runtime_of(ctx);
  auto from = r.modules_by_file.find(base);
  ModuleRecord* from_record = from == r.modules_by_file.end() ? nullptr : from->second;
  if (!from_record) {
    auto main = r.modules.find(r.main_name);
    if (main != r.modules.end()) from_record = main->second.get();
  }
  std::optional<Target> target = resolve(ctx, specifier, from_record, ResolveMode::Import);
  if (!target) return nullptr;
  if (!target->module) return js_strdup(ctx, builtin_module_name(target->builtin).c_str());
  if (from != r.modules_by_file.end()) from->second->imports.push_back(target->module);
  return js_strdup(ctx, target->module->file_name.c_str());
}

JSModuleDef* load_module(JSContext* ctx, const char* file_name) {
  Runtime& r = runtime_of(ctx);
  if (std::optional<std::string> builtin = builtin_of_module_name(file_name)) return load_builtin_module(ctx, *builtin);
  auto found = r.modules_by_file.find(file_name);
  if (found == r.modules_by_file.end()) {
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
  r.main_name = main_module_name(r.source, name);
  ModuleRecord* m = find_module(r, r.main_name);
  if (!m) {
    // Nothing requires the main module: name what was looked for instead.
    return throw_error(ctx, "Cannot find module '" + main_looked_for(r.source, r.main_name) + "'");
  }
  if (!m->es_module) return run_common_js(ctx, *m, nullptr);
  if (!compile_es_module(ctx, *m)) return JS_EXCEPTION;
  m->state = ModuleRecord::State::Loaded;
  return JS_EvalFunction(ctx, JS_DupValue(ctx, JS_MKPTR(JS_TAG_MODULE, m->engine_module)));
}

}  // namespace

void install_module_loader(Runtime& r) {
  JS_SetModuleLoaderFunc(r.engine, normalize_hook, load_hook, nullptr);
  r.files.is_file = [&r](const std::string& name) { return is_file(r, name); };
  r.files.package_json = [&r](const std::string& folder) { return package_json(r, folder); };
  r.files.display = [&r](const std::string& name) { return real_path(r, name); };
  r.files.is_builtin = [](std::string_view name) { return is_builtin(name); };
  r.files.backslash_separates = backslash_separates();
  r.require_cache = JS_NewObjectProto(r.context, JS_NULL);
  make_prototypes(r);
}

JSValue run_main_module(Runtime& r, const std::string& name) {
  return guard(r.context, [&] { return run_main(r, name); });
}

void free_modules(Runtime& r) {
  JSContext* ctx = r.context;
  for (auto& [name, m] : r.modules) {
    JS_FreeValue(r.context, m->module_object);
    m->module_object = JS_UNDEFINED;
    release_source(*m);
    release_bytecode(*m);
  }
  JS_FreeValue(r.context, r.require_cache);
  r.require_cache = JS_UNDEFINED;
  if (JS_IsObject(r.require_prototype))
    JS_DefinePropertyValueStr(ctx, r.require_prototype, "main", JS_UNDEFINED, JS_PROP_C_W_E);
  for (JSAtom atom : r.module_keys) JS_FreeAtom(ctx, atom);
  r.module_keys.clear();
  for (JSValue* v : {&r.module_prototype, &r.require_prototype}) {
    JS_FreeValue(ctx, *v);
    *v = JS_UNDEFINED;
  }
}

}  // namespace norv
