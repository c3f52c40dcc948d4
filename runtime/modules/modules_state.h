// What the modules of one run share: where their sources come from, every
// module found so far, and what every `module` object and `require` function
// share. Made when the runtime starts; its values are released by
// free_modules (module_loader.h) before the context goes, the rest after the engine.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "modules/module_resolution.h"
#include "modules/module_source.h"
#include "norv_runtime.h"
#include "quickjs.h"

namespace norv {

struct ModuleRecord {
  std::string name;       // the path below the app's folder: "/lib/util.js"
  std::string file_name;  // what stack traces show: "lib/util.js", or the file's path
  std::string path;       // __filename: the file's own path
  // The source, kept until the module is compiled: a block from malloc,
  // and the text inside it (past a byte order mark).
  char* source_block = nullptr;
  std::string_view source;
  // Precompiled by the packing tool for this build, if at all: the entry's
  // block from malloc, and the engine's bytes inside it. Kept until read.
  char* bytecode_block = nullptr;
  std::string_view bytecode;
  ModuleFormat format = ModuleFormat::Detect;
  bool es_module = false;
  bool reads_import_meta = true;  // an ES module whose import.meta must be filled
  enum class State { Found, Loading, Loaded } state = State::Found;
  JSModuleDef* engine_module = nullptr;  // the ES module, or the facade of a CommonJS one
  JSValue module_object = JS_UNDEFINED;  // a CommonJS module's `module`
  std::vector<ModuleRecord*> imports;    // an ES module's static imports
  ModuleRecord* parent = nullptr;        // the module that first required it
  std::vector<std::string> export_names; // a CommonJS module's names for importers, besides default
};

// A package.json as read once in a run; null `parsed` when there is none.
struct PackageEntry {
  std::unique_ptr<PackageJson> parsed;
};

struct ModulesState {
  ModuleSource source;  // packed or loose, chosen once at start
  FileView files;       // the app's files, as module lookup sees them
  std::unordered_map<std::string, std::unique_ptr<ModuleRecord>> records;  // by name
  std::unordered_map<std::string, ModuleRecord*> records_by_file;
  // What createRequire's functions require from, for files that are no module
  // of the run (a folder's "noop.js"), by name.
  std::unordered_map<std::string, std::unique_ptr<ModuleRecord>> requirers;
  std::unordered_set<std::string> missing;
  std::unordered_map<std::string, PackageEntry> packages;    // by folder
  std::unordered_map<std::string, ModuleFormat> js_formats;  // of the ".js" files, by folder
  JSValue require_cache = JS_UNDEFINED;  // require.cache: path -> module object
  // What every `module` object and every `require` function share, as in Node
  // (module.require, require.main, require.cache), and what they make on first
  // use (module.paths, require.resolve): most modules never read them, and
  // making them for every module slowed start-up.
  JSValue module_prototype = JS_UNDEFINED;
  std::vector<JSAtom> module_keys;  // the own properties of every module object, in order
  JSValue require_prototype = JS_UNDEFINED;
  std::unordered_map<const void*, std::string> require_owners;  // require function -> module name
  std::string main_name;
  // Module._extensions and the handlers the `module` built-in put there first,
  // by extension: set when that built-in loads. Until then no script can have
  // added a handler, and loading asks nothing of them.
  // The Module class, once loaded, and the handlers and functions it started
  // with ("_load", "require" besides the extensions').
  JSValue module_class = JS_UNDEFINED;
  JSValue extensions = JS_UNDEFINED;
  JSValue default_handlers = JS_UNDEFINED;
  // CommonJS modules running because an ES module graph imported them, innermost last.
  std::vector<ModuleRecord*> running_facades;
};

// The modules of a run whose sources come from `provider` (packed) or from
// loose files (no provider): see make_module_source.
ModulesState* make_modules_state(const char* root, ModuleProvider provider, void* user);

// Frees the records and their texts; the values were released by free_modules.
void free_modules_state(ModulesState* state);

}  // namespace norv
