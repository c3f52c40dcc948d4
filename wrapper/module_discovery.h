// Finds the modules of an application: its main module and every ".js" file
// in the folder tree that holds it, each with the name the loader serves it by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace norv {

struct ModuleRecord {
  std::string name;  // "/lib/util" for lib/util.js below the main module's folder
  std::string path;  // absolute path, opened by the writer and shown in its messages
  std::int64_t offset = 0;  // set by the writer
  std::int64_t size = 0;    // set by the writer
  bool asset = false;       // packed as it is: not a script, may hold any byte
};

// What is packed beside the ".js" modules; nothing by default.
struct DiscoveryOptions {
  bool module_files = false;        // also ".json", ".cjs", ".mjs", named with extension
  std::vector<std::string> assets;  // patterns (see path_pattern.h) of further files
};

struct DiscoveredModules {
  std::vector<ModuleRecord> records;  // the main module first
  std::size_t module_files_left_out = 0;  // ".json", ".cjs", ".mjs" files not packed
};

// Returns the main module first, then, in the order of a depth-first walk of
// the main module's folder (links listed, never entered), every regular file
// or link to one whose extension is ".js". Folders, devices, pipes and
// dangling links are never modules, whatever their names. With the options,
// also the module files and the assets, named by their path with the
// extension kept ("/lib/data.json"). Two files that would get the same name
// fail with a std::runtime_error naming both; file-system errors propagate
// as boost::filesystem::filesystem_error naming the path concerned.
DiscoveredModules discover_modules(const std::string& main_module,
                                   const DiscoveryOptions& options);

// discover_modules(main_module, {}).records.
std::vector<ModuleRecord> collect_modules(const std::string& main_module);

// "/" + the path in generic form, without the last element's extension:
// "lib/util.js" gives "/lib/util", ".js" gives "/".
std::string module_name_from_path(const boost::filesystem::path& path);

}  // namespace norv
