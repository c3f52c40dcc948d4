#include "modules/common_js_modules.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "builtins/builtins.h"
#include "engine/js_value.h"
#include "host/host_system.h"
#include "modules/common_js_text.h"
#include "modules/es_module_hooks.h"
#include "modules/module_lookup.h"
#include "modules/module_records.h"
#include "modules/module_resolution.h"

namespace norv {
namespace {

constexpr size_t kOpeningLength = sizeof kCommonJsOpening - 1;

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
  ModulesState& s = modules_of(ctx);
  auto found = s.records.find(n);
  if (found != s.records.end()) return found->second.get();
  auto requirer = s.requirers.find(n);
  return requirer == s.requirers.end() ? nullptr : requirer->second.get();
}

JSValue require_module(JSContext* ctx, ModuleRecord& m, ModuleRecord* parent);

JSValue check_id(JSContext* ctx, int argc, JSValueConst* argv, std::string& specifier) {
  if (argc < 1 || !JS_IsString(argv[0]))
    return throw_error(ctx, "The \"id\" argument must be of type string", "ERR_INVALID_ARG_TYPE", ErrorKind::TypeError);
  bool ok;
  specifier = string_arg(ctx, argv[0], ok);
  if (!ok) return JS_EXCEPTION;
  if (specifier.empty())
    return throw_error(ctx, "The argument 'id' must be a non-empty string. Received ''", "ERR_INVALID_ARG_VALUE",
                       ErrorKind::TypeError);
  return JS_UNDEFINED;
}

// require(id) as the module `from` asks (null: the main module's folder).
JSValue require_from(JSContext* ctx, ModuleRecord* from, int argc, JSValueConst* argv) {
  std::string specifier;
  if (JS_IsException(check_id(ctx, argc, argv, specifier))) return JS_EXCEPTION;
  std::optional<Target> target = look_up(ctx, specifier, from, ResolveMode::Require);
  if (!target) return JS_EXCEPTION;
  if (!target->module) return require_script_builtin(ctx, target->builtin);
  return require_module(ctx, *target->module, from);
}

// A script's own Module.property: `name` of the Module class when a script
// replaced it, else undefined.
JSValue replaced_in_module_class(JSContext* ctx, const char* name) {
  ModulesState& s = modules_of(ctx);
  if (!JS_IsObject(s.extensions)) return JS_UNDEFINED;
  Value now = take(ctx, JS_GetPropertyStr(ctx, s.module_class, name));
  Value original = take(ctx, JS_GetPropertyStr(ctx, s.default_handlers, name));
  return JS_StrictEq(ctx, now.v, original.v) ? JS_UNDEFINED : now.release();
}

// require(id) for `from`, through a Module._resolveFilename a script put in
// place (path aliases, as tsconfig-paths and module-alias give them).
JSValue require_resolved(JSContext* ctx, ModuleRecord* from, int argc, JSValueConst* argv) {
  Value resolve = take(ctx, replaced_in_module_class(ctx, "_resolveFilename"));
  if (JS_IsUndefined(resolve.v)) return require_from(ctx, from, argc, argv);
  JSValueConst args[] = {argc > 0 ? argv[0] : JS_UNDEFINED, from ? from->module_object : JS_UNDEFINED, JS_FALSE};
  Value file = take(ctx, JS_Call(ctx, resolve.v, modules_of(ctx).module_class, 3, args));
  return require_from(ctx, from, 1, &file.v);
}

// Once the `module` built-in is loaded, a require goes through what scripts
// may have replaced, as in Node: Module._load(id, parent, false), for
// require-in-the-middle tools and mocking libraries.
JSValue require_through_load(JSContext* ctx, ModuleRecord* from, int argc, JSValueConst* argv) {
  ModulesState& s = modules_of(ctx);
  if (from && JS_IsObject(from->module_object)) {
    Value load = take(ctx, replaced_in_module_class(ctx, "_load"));
    if (!JS_IsUndefined(load.v)) {
      JSValueConst args[] = {argc > 0 ? argv[0] : JS_UNDEFINED, from->module_object, JS_FALSE};
      return JS_Call(ctx, load.v, s.module_class, 3, args);
    }
  }
  return require_resolved(ctx, from, argc, argv);
}

// A module's require(id): its module.require(id) when a script replaced
// Module.prototype.require (or the module's own), as in Node.
JSValue js_require(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, JSValue* data) {
  ModulesState& s = modules_of(ctx);
  ModuleRecord* from = record_named(ctx, data[0]);
  if (JS_IsObject(s.extensions) && from && JS_IsObject(from->module_object)) {
    Value require = take(ctx, JS_GetPropertyStr(ctx, from->module_object, "require"));
    Value original = take(ctx, JS_GetPropertyStr(ctx, s.default_handlers, "require"));
    if (!JS_StrictEq(ctx, require.v, original.v)) return JS_Call(ctx, require.v, from->module_object, argc, argv);
  }
  return require_through_load(ctx, from, argc, argv);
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
    ModulesState& s = modules_of(ctx);
    JSValue length_value = JS_GetPropertyStr(ctx, paths, "length");
    uint32_t length = 0;
    JS_ToUint32(ctx, &length, length_value);
    JS_FreeValue(ctx, length_value);
    for (uint32_t i = 0; ok && i < length; ++i) {
      JSValue item = JS_GetPropertyUint32(ctx, paths, i);
      std::string path = string_arg(ctx, item, ok);
      JS_FreeValue(ctx, item);
      if (!ok) break;
      if (!is_absolute_path(path)) path = s.source.app_folder + path;
      // Folded by the lookup itself: "/app/./lib/.." is the module name "/./lib/..".
      std::optional<std::string> name = module_name_of_path(s.source, path);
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
  if (given && folders.empty()) {
    // Nowhere to look: none of the folders lies inside the app's folder.
    ResolveFailure nowhere{ResolveError::NotFound, specifier, {}, {}, {}};
    return throw_lookup_error(ctx, nowhere, specifier, from, ResolveMode::Require);
  }
  std::optional<Target> target = look_up(ctx, specifier, from, ResolveMode::Require, folders);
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
std::vector<std::string> module_paths(const ModulesState& s, const std::string& folder) {
  std::vector<std::string> out;
  for (const std::string& name : node_modules_paths(folder)) out.push_back(module_script_path(s.source, name));
  return out;
}

JSValue js_require_resolve_paths(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, JSValue* data) {
  ModuleRecord* from = record_named(ctx, data[0]);
  std::string specifier;
  if (JS_IsException(check_id(ctx, argc, argv, specifier))) return JS_EXCEPTION;
  ModulesState& s = modules_of(ctx);
  std::string bare = specifier.starts_with("node:") ? specifier.substr(5) : specifier;
  if (is_builtin(bare)) return JS_NULL;
  std::string folder = from ? parent_folder(from->name) : "/";
  if (specifier.starts_with("./") || specifier.starts_with("../") || specifier == "." || specifier == "..")
    return string_array(ctx, {from ? path_folder(from->path) : s.source.app_folder});
  return string_array(ctx, module_paths(s, folder));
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
  ModulesState& s = modules_of(ctx);
  JSValue filename = JS_GetPropertyStr(ctx, this_value, "filename");
  // A module made by `new Module()` has no file, and no paths until given some.
  if (!JS_IsString(filename)) {
    JS_FreeValue(ctx, filename);
    return JS_UNDEFINED;
  }
  std::string path = to_text_or_empty(ctx, filename);
  JS_FreeValue(ctx, filename);
  std::optional<std::string> name = module_name_of_path(s.source, path);
  std::vector<std::string> paths;
  if (name) paths = module_paths(s, parent_folder(*name));
  return become_data(ctx, this_value, "paths", string_array(ctx, paths));
}

// require.resolve on first read, for the module whose require function this is.
JSValue js_lazy_resolve(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv, int magic) {
  if (!JS_IsObject(this_value)) return JS_UNDEFINED;
  if (magic) return become_data(ctx, this_value, "resolve", JS_DupValue(ctx, argc > 0 ? argv[0] : JS_UNDEFINED));
  ModulesState& s = modules_of(ctx);
  auto owner = s.require_owners.find(JS_VALUE_GET_PTR(this_value));
  if (owner == s.require_owners.end()) return JS_UNDEFINED;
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

// require.extensions on first read: Module._extensions, from the `module`
// built-in, which loading makes the loader consult its handlers.
JSValue js_lazy_extensions(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv, int magic) {
  if (!JS_IsObject(this_value)) return JS_UNDEFINED;
  if (magic) return become_data(ctx, this_value, "extensions", JS_DupValue(ctx, argc > 0 ? argv[0] : JS_UNDEFINED));
  JSValue loaded = require_builtin(ctx, "module");
  if (JS_IsException(loaded)) return loaded;
  JS_FreeValue(ctx, loaded);
  return become_data(ctx, this_value, "extensions", JS_DupValue(ctx, modules_of(ctx).extensions));
}

// The own properties of a module object, in the order new_module_object gives them.
constexpr const char* kModuleKeys[] = {"id", "path", "exports", "filename", "loaded", "children", "parent"};
constexpr size_t kPathKey = 1, kExportsKey = 2, kFilenameKey = 3, kLoadedKey = 4, kChildrenKey = 5;

// module.require(id): require as the module `this` would.
JSValue js_module_require(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv) {
  ModulesState& s = modules_of(ctx);
  JSValue filename = JS_IsObject(this_value) ? JS_GetPropertyStr(ctx, this_value, "filename") : JS_UNDEFINED;
  std::string path = to_text_or_empty(ctx, filename);
  JS_FreeValue(ctx, filename);
  std::optional<std::string> name = module_name_of_path(s.source, path);
  auto found = name ? s.records.find(*name) : s.records.end();
  return require_through_load(ctx, found == s.records.end() ? nullptr : found->second.get(), argc, argv);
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

JSValue make_require(JSContext* ctx, const ModuleRecord& m) {
  ModulesState& s = modules_of(ctx);
  JSValue name = JS_NewString(ctx, m.name.c_str());
  if (JS_IsException(name)) return name;
  JSValue require = JS_NewCFunctionData(ctx, guarded_data<js_require>, 1, 0, 1, &name);
  JS_FreeValue(ctx, name);
  if (JS_IsException(require)) return require;
  s.require_owners[JS_VALUE_GET_PTR(require)] = m.name;
  if (JS_SetPrototype(ctx, require, s.require_prototype) < 0) {
    JS_FreeValue(ctx, require);
    return JS_EXCEPTION;
  }
  return require;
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
  ModulesState& s = modules_of(ctx);
  JSValue module = JS_NewObjectProto(ctx, s.module_prototype);
  if (JS_IsException(module)) return module;
  bool is_main = m.name == s.main_name;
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
    JS_DefinePropertyValue(ctx, module, s.module_keys[i], values[i], flags);
  }
  if (is_main) JS_DefinePropertyValueStr(ctx, s.require_prototype, "main", JS_DupValue(ctx, module), JS_PROP_C_W_E);
  // A module loaded for the first time cannot be among its parent's children yet.
  if (parent && JS_IsObject(parent->module_object)) {
    JSValue children = JS_GetProperty(ctx, parent->module_object, s.module_keys[kChildrenKey]);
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
  JS_DefinePropertyValueStr(ctx, s.require_cache, m.path.c_str(), JS_DupValue(ctx, module), JS_PROP_C_W_E);
  return module;
}

void forget_in_cache(JSContext* ctx, const ModuleRecord& m) {
  ModulesState& s = modules_of(ctx);
  JSAtom key = JS_NewAtom(ctx, m.path.c_str());
  JS_DeleteProperty(ctx, s.require_cache, key, 0);
  JS_FreeAtom(ctx, key);
}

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

// The extension whose handler loads the file `path`, as Node picks it: the
// longest one of the file's name with a handler (".test.js" before ".js"),
// else ".js". A leading dot starts no extension.
std::string handler_extension(JSContext* ctx, JSValueConst extensions, const std::string& path) {
  size_t slash = path.find_last_of(backslash_separates() ? "/\\" : "/");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (size_t dot = base.find('.', 1); dot != std::string::npos; dot = base.find('.', dot + 1)) {
    std::string ext = base.substr(dot);
    JSValue handler = JS_GetPropertyStr(ctx, extensions, ext.c_str());
    if (JS_IsException(handler)) throw ScriptException();
    bool found = JS_ToBool(ctx, handler) > 0;
    JS_FreeValue(ctx, handler);
    if (found) return ext;
  }
  return ".js";
}

// The handler a script put in Module._extensions for the module's file, or
// undefined while the runtime's own loading stands (no `module` built-in yet,
// or the handler there is the one it started with).
JSValue custom_handler(JSContext* ctx, const ModuleRecord& m) {
  ModulesState& s = modules_of(ctx);
  if (!JS_IsObject(s.extensions)) return JS_UNDEFINED;
  std::string ext = handler_extension(ctx, s.extensions, m.path);
  Value handler = take(ctx, JS_GetPropertyStr(ctx, s.extensions, ext.c_str()));
  Value original = take(ctx, JS_GetPropertyStr(ctx, s.default_handlers, ext.c_str()));
  if (JS_IsUndefined(handler.v) || JS_StrictEq(ctx, handler.v, original.v)) return JS_UNDEFINED;
  return handler.release();
}

// Whether a handler a script gave loads the module, even one that reads as an
// ES module: such handlers compile other languages (or newer syntax) into
// CommonJS. Files that are ES modules by name or package.json stay so, as in Node.
bool hook_loads(JSContext* ctx, const ModuleRecord& m) {
  ModulesState& s = modules_of(ctx);
  if (!JS_IsObject(s.extensions)) return false;
  if (m.es_module && module_format(s.files, m.name) == ModuleFormat::EsModule) return false;
  JSValue handler = custom_handler(ctx, m);
  bool found = !JS_IsUndefined(handler);
  JS_FreeValue(ctx, handler);
  return found;
}

JSValue require_module(JSContext* ctx, ModuleRecord& m, ModuleRecord* parent) {
  return m.es_module && !hook_loads(ctx, m) ? require_es_module(ctx, m) : run_common_js(ctx, m, parent);
}

// What requires as the module in the file `path` (named `name`) would: that
// module when the run has it, else a record made for the purpose.
ModuleRecord& requirer_named(ModulesState& s, const std::string& name, const std::string& path) {
  if (ModuleRecord* m = find_module(s, name)) return *m;
  std::unique_ptr<ModuleRecord>& requirer = s.requirers[name];
  if (!requirer) {
    requirer = std::make_unique<ModuleRecord>();
    requirer->name = name;
    requirer->path = requirer->file_name = path;
    requirer->state = ModuleRecord::State::Loaded;
  }
  return *requirer;
}

}  // namespace

JSValue require_for_path(JSContext* ctx, const std::string& path) {
  ModulesState& s = modules_of(ctx);
  std::optional<std::string> name = module_name_of_path(s.source, path);
  if (!name) return JS_NULL;
  return make_require(ctx, requirer_named(s, *name, path));
}

void install_common_js(JSContext* ctx, ModulesState& s) {
  s.require_cache = JS_NewObjectProto(ctx, JS_NULL);
  for (const char* key : kModuleKeys) s.module_keys.push_back(JS_NewAtom(ctx, key));
  static const JSCFunctionListEntry kModuleShared[] = {
      accessor_entry("paths", lazy_get<js_lazy_paths>, lazy_set<js_lazy_paths>, 0,
                     JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
      function_entry("require", 1, guarded<js_module_require>),
  };
  s.module_prototype = JS_NewObject(ctx);
  set_function_list(ctx, s.module_prototype, kModuleShared);
  // Error's own prototype is Function.prototype: no function needs making to find it.
  JSValue error = original_error_constructor(ctx);
  JSValue function_prototype = JS_GetPrototype(ctx, error);
  s.require_prototype = JS_NewObjectProto(ctx, function_prototype);
  JS_FreeValue(ctx, function_prototype);
  JS_FreeValue(ctx, error);
  static const JSCFunctionListEntry kRequireShared[] = {
      accessor_entry("resolve", lazy_get<js_lazy_resolve>, lazy_set<js_lazy_resolve>, 0,
                     JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
      accessor_entry("extensions", lazy_get<js_lazy_extensions>, lazy_set<js_lazy_extensions>, 0,
                     JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
  };
  set_function_list(ctx, s.require_prototype, kRequireShared);
  JS_DefinePropertyValueStr(ctx, s.require_prototype, "cache", JS_DupValue(ctx, s.require_cache), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, s.require_prototype, "main", JS_UNDEFINED, JS_PROP_C_W_E);
}

JSValue compile_module_wrapper(JSContext* ctx, std::string_view content, const std::string& filename) {
  ModulesState& s = modules_of(ctx);
  std::string text;
  text.reserve(kOpeningLength + content.size() + 2);
  text += kCommonJsOpening;
  size_t start = text.size();
  text += content;
  if (content.starts_with("#!")) text[start] = text[start + 1] = '/';
  text += "\n}";
  // A module of the run keeps its name in stack traces.
  std::optional<std::string> name = module_name_of_path(s.source, filename);
  auto found = name ? s.records.find(*name) : s.records.end();
  const std::string& file_name = found != s.records.end() ? found->second->file_name : filename;
  return JS_Eval(ctx, text.c_str(), text.size(), file_name.c_str(), JS_EVAL_TYPE_GLOBAL);
}

JSValue require_without_hooks(JSContext* ctx, const std::string& path, JSValueConst id) {
  ModulesState& s = modules_of(ctx);
  std::optional<std::string> name = module_name_of_path(s.source, path);
  if (!name) return JS_NULL;
  return require_resolved(ctx, &requirer_named(s, *name, path), 1, &id);
}

void enable_require_hooks(JSContext* ctx, JSValueConst module_class, JSValueConst extensions, JSValueConst defaults) {
  ModulesState& s = modules_of(ctx);
  for (auto [slot, value] : {std::pair{&s.extensions, extensions}, std::pair{&s.default_handlers, defaults},
                             std::pair{&s.module_class, module_class}}) {
    JS_FreeValue(ctx, *slot);
    *slot = JS_DupValue(ctx, value);
  }
}

JSValue module_exports(JSContext* ctx, const ModuleRecord& m) {
  return JS_GetProperty(ctx, m.module_object, modules_of(ctx).module_keys[kExportsKey]);
}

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

JSValue run_common_js(JSContext* ctx, ModuleRecord& m, ModuleRecord* parent) {
  ModulesState& s = modules_of(ctx);
  if (m.state != ModuleRecord::State::Found) {
    JSValue cached = JS_GetPropertyStr(ctx, s.require_cache, m.path.c_str());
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
  if (!m.bytecode_block && !m.source_block && !load_source(s, m))
    return throw_gone(ctx, "MODULE_NOT_FOUND", m);

  JSValue module = new_module_object(ctx, m, parent);
  if (JS_IsException(module)) return module;
  m.module_object = module;
  m.state = ModuleRecord::State::Loading;

  JSValue result = JS_EXCEPTION;
  JSValue handler = hook_loads(ctx, m) ? custom_handler(ctx, m) : JS_UNDEFINED;
  if (!JS_IsUndefined(handler)) {
    // The handler reads the file itself, and compiles through module._compile.
    release_source(m);
    release_bytecode(m);
    JSValue filename = JS_NewStringLen(ctx, m.path.data(), m.path.size());
    JSValueConst args[] = {module, filename};
    result = JS_IsException(filename) ? filename : JS_Call(ctx, handler, s.extensions, 2, args);
    JS_FreeValue(ctx, filename);
    JS_FreeValue(ctx, handler);
  } else if (m.format == ModuleFormat::Json) {
    JSValue value = parse_json(ctx, m);
    if (!JS_IsException(value)) {
      JS_DefinePropertyValue(ctx, module, s.module_keys[kExportsKey], value, JS_PROP_C_W_E);
      result = JS_UNDEFINED;
    }
    release_source(m);
  } else {
    JSValue function = read_bytecode(ctx, m);
    if (!JS_IsUndefined(function)) {
      function = JS_EvalFunction(ctx, function);
    } else if (!m.source_block && !load_source(s, m)) {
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
        JSValue dirname = JS_GetProperty(ctx, module, s.module_keys[kPathKey]);
        JSValue filename = JS_GetProperty(ctx, module, s.module_keys[kFilenameKey]);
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
  JS_DefinePropertyValue(ctx, module, s.module_keys[kLoadedKey], JS_TRUE, JS_PROP_C_W_E);
  return module_exports(ctx, m);
}

}  // namespace norv
