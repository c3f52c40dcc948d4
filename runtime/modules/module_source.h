// Where module sources come from: the packed archive through the loader's
// provider, or loose files below the main script's folder. The choice is made
// once, when the runtime starts; nothing else asks which one it is.
//
// Modules are named by their path below the app's folder ("/lib/util.js").
// Scripts see real paths: the app's folder is the executable's own folder when
// packed, the main script's folder when loose.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norv_runtime.h"

namespace norv {

struct Runtime;

struct ModuleSource {
  bool packed = false;
  ModuleProvider provider = nullptr;  // packed: asked for root + archive name without its "/"
  void* user = nullptr;
  std::string root;    // packed: "/" for the loader; ends with "/"
  std::string folder;  // loose: the main script's folder as given ("" for the current one)
  std::string app_folder;  // the app's folder as scripts see it, ending with a separator
  // packed: the names of the packed files ("/lib/util.js"), read on first need;
  // empty when the pack lists none. A cache, filled by readers too.
  mutable bool files_listed = false;
  mutable std::vector<std::string> packed_files;
  // packed: whether the pack holds bytecode made by this build, learnt from
  // its marker on first need.
  enum class Bytecode { Unknown, None, Usable } bytecode = Bytecode::Unknown;
};

// Packed when a provider is given, loose otherwise.
ModuleSource make_module_source(const char* root, ModuleProvider provider, void* user);

// The main module's name ("/app.js") for the name given to norv_run_script: the
// run name when packed, the script's path without ".js" when loose. Fixes the
// app's folder.
std::string main_module_name(ModuleSource& source, std::string_view run_name);

// What scripts see as argv[1]: the main module's path.
std::string main_script_path(const ModuleSource& source, const std::string& main_name);

// What a missing main module is reported as.
std::string main_looked_for(const ModuleSource& source, const std::string& main_name);

// A file's bytes in a block from malloc (packed: the provider's, from norv_alloc),
// terminated by a zero byte after `size` bytes. Null block when there is no such file.
struct SourceText {
  char* block = nullptr;
  size_t size = 0;
};

// The file `name` ("/lib/util.js"). When packed, ".js" modules are named
// without their extension, ".json", ".cjs" and ".mjs" files with it, and a
// file with another extension (for a require hook) is found when the pack
// lists it under that name (an asset): "/x.config" may also be the module
// "/x.config.js", which is packed so.
SourceText read_module(const ModuleSource& source, const std::string& name);

// The entry holding the precompiled bytecode of the ".js" module `name`, as
// packed; a null block when there is none, the pack's bytecode was made by
// another build (nothing is asked then), or the run is not packed.
SourceText read_module_bytecode(ModuleSource& source, const std::string& name);

// Whether `name` is a regular file (loose) or packed.
bool module_file_exists(const ModuleSource& source, const std::string& name);

// What stack traces show for a module: "lib/util.js" when packed, the file's
// path as the main script's was given when loose.
std::string module_file_name(const ModuleSource& source, const std::string& name);

// A module's __filename: the app's folder followed by its name.
std::string module_script_path(const ModuleSource& source, const std::string& name);

// The module name of a path inside the app's folder ("<folder>/lib/x" is
// "/lib/x"); nullopt for a path outside it.
std::optional<std::string> module_name_of_path(const ModuleSource& source, std::string path);

// The folder part of a path, as __dirname has it: "/lib" for "/lib/util.js",
// "/" for "/app.js", "." for a bare file name; "/" and "\" both separate.
std::string path_folder(std::string_view path);

// A packed file by its absolute path inside the app's folder (the
// executable's own folder): "<folder>/lib/util.js" is the module "/lib/util",
// and a file packed under its full name ("/data.json") is found by that name.
// nullopt when the run is not packed, the path lies outside the folder, or no
// such file was packed.
std::optional<std::string> read_packed_file(Runtime& r, const std::string& absolute_path);

// The same without a copy: the provider's own block, which the caller frees
// with std::free; a null block where read_packed_file gives nullopt.
SourceText take_packed_file(Runtime& r, const std::string& absolute_path);

// One entry of a packed folder.
struct PackedEntry {
  std::string name;
  bool folder = false;
};

// The entries of the packed folder at `absolute_path` (the app's folder or one
// below it), sorted by name; empty when no packed file lies below it or the
// pack lists no files.
std::vector<PackedEntry> packed_folder_entries(Runtime& r, const std::string& absolute_path);

}  // namespace norv
