// The state of one runtime instance: the engine at its core, the modules it has
// found, one state struct for each other subsystem, and the outcome of the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/primordials.h"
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

struct BuiltinsState;  // builtins/builtins_state.h
struct EngineHeap;
struct LoopState;      // loop/loop_state.h
struct ProcessState;   // process/process_state.h

struct Runtime {
  EngineHeap* heap = nullptr;  // the engine's memory; outlives `engine`
  JSRuntime* engine = nullptr;
  JSContext* context = nullptr;

  Primordials primordials;  // the engine's originals, captured before any script runs
  unsigned intrinsics_made = 0;  // the lazily made intrinsics made so far, a bit each

  ModuleSource source;  // packed or loose, chosen once at start
  FileView files;  // the app's files, as module lookup sees them
  std::unordered_map<std::string, std::unique_ptr<ModuleRecord>> modules;  // by name
  std::unordered_map<std::string, ModuleRecord*> modules_by_file;
  std::unordered_set<std::string> missing;
  std::unordered_map<std::string, PackageEntry> packages;  // by folder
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
  // CommonJS modules running because an ES module graph imported them, innermost last.
  std::vector<ModuleRecord*> running_facades;

  // The subsystems' own state, each made and freed by its subsystem, in the
  // order runtime_api.cpp keeps.
  LoopState* loop = nullptr;          // timers, immediates, ticks, signals, rejections
  ProcessState* process = nullptr;    // the process object, exitCode, process.on listeners
  BuiltinsState* builtins = nullptr;  // loaded built-ins, their native halves, lazy globals

  int console_indent = 0;                // console.group's depth, in spaces
  JSValue console_state = JS_UNDEFINED;  // the labels of count and time: made on first use

  // How the run ends, which the loop, process.exit and the runtime's own
  // functions all decide: process.exit's code, or the failure's message.
  bool exiting = false;
  int32_t exit_code = 0;
  std::string error;
};

Runtime& runtime_of(JSContext* ctx);

// Caps the engine's heap of the runtime behind `handle` (not exported: for
// tests that need memory to run out).
void set_memory_limit(RuntimeHandle handle, size_t bytes);

}  // namespace norv
