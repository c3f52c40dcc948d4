// Where module sources come from: the packed archive through the loader's
// provider, or loose files below the main script's folder. The choice is made
// once, when the runtime starts; nothing else asks which one it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "norv_runtime.h"

namespace norv {

struct Runtime;

struct ModuleSource {
  bool packed = false;
  ModuleProvider provider = nullptr;  // packed: asked for root + name without its "/"
  void* user = nullptr;
  std::string root;    // packed: "/" for the loader; ends with "/"
  std::string folder;  // loose: the main script's folder ("" for the current one)
};

// Packed when a provider is given, loose otherwise.
ModuleSource make_module_source(const char* root, ModuleProvider provider, void* user);

// The main module's name ("/app") for the name given to norv_run_script: the
// run name when packed, the script's path without ".js" when loose (which also
// fixes the folder loose modules are found below).
std::string main_module_name(ModuleSource& source, std::string_view run_name);

// What scripts see as argv[1]: "/app" when packed, the script's path when loose.
std::string main_script_path(const ModuleSource& source, const std::string& main_name);

// What a missing main module is reported as.
std::string main_looked_for(const ModuleSource& source, const std::string& main_name);

// The source of the module `name` ("/lib/util"); nullopt when there is none.
std::optional<std::string> read_module(const ModuleSource& source, const std::string& name);

// What stack traces show for a module: "lib/util.js" when packed, the file's path when loose.
std::string module_file_name(const ModuleSource& source, const std::string& name);

// A module's __filename: "/lib/util.js" when packed, the file's path when loose.
std::string module_script_path(const ModuleSource& source, const std::string& name, const std::string& file_name);

// The folder part of a path, as __dirname has it: "/lib" for "/lib/util.js",
// "/" for "/app.js", "." for a bare file name; "/" and "\" both separate.
std::string path_folder(std::string_view path);

// A packed file by its absolute path inside the app's folder (the
// executable's own folder): "<folder>/lib/util.js" is the module "/lib/util",
// and a file packed under its full name ("/data.json") is found by that name.
// nullopt when the run is not packed, the path lies outside the folder, or no
// such file was packed.
std::optional<std::string> read_packed_file(Runtime& r, const std::string& absolute_path);

}  // namespace norv
