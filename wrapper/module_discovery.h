// Finds the modules of an application: its main module and every ".js" entry
// in the folder tree that holds it, each with the name the loader serves it by.
#pragma once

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
};

// Returns the main module first, then every other entry whose extension is
// ".js" in the walk of the main module's folder (links listed, not entered).
// File-system errors propagate as boost::filesystem::filesystem_error.
std::vector<ModuleRecord> collect_modules(const std::string& main_module);

// "/" + the path in generic form, without the last element's extension:
// "lib/util.js" gives "/lib/util", ".js" gives "/".
std::string module_name_from_path(const boost::filesystem::path& path);

}  // namespace norv
