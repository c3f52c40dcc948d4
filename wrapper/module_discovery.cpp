#include "module_discovery.h"

#include <boost/filesystem/operations.hpp>

namespace norv {

namespace fs = boost::filesystem;

namespace {

// The part of `entry` below `folder`, compared element by element. Every
// path of the walk starts with the folder's elements, so this is the entry's
// path relative to the folder.
fs::path path_below(const fs::path& entry, const fs::path& folder) {
  auto entry_it = entry.begin();
  auto folder_it = folder.begin();
  while (entry_it != entry.end() && folder_it != folder.end() && *entry_it == *folder_it) {
    ++entry_it;
    ++folder_it;
  }
  fs::path relative;
  for (; entry_it != entry.end(); ++entry_it) relative /= *entry_it;
  return relative;
}

}  // namespace

std::string module_name_from_path(const boost::filesystem::path& path) {
  fs::path without_extension = path;
  without_extension.replace_extension();
  return "/" + without_extension.generic_string();
}

std::vector<ModuleRecord> collect_modules(const std::string& main_module) {
  const fs::path main_path = fs::canonical(fs::path(main_module), fs::current_path());
  const fs::path folder = main_path.parent_path();
  const fs::path module_extension(".js");

  std::vector<ModuleRecord> records;
  records.push_back({module_name_from_path(main_path.filename()), main_path.string()});

  // Default options: symbolic links are listed but never entered, and every
  // error ends the walk with an exception.
  for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
    const fs::path& entry = it->path();
    if (entry == main_path) continue;
    if (fs::path(entry.extension()) != module_extension) continue;
    records.push_back({module_name_from_path(path_below(entry, folder)), entry.string()});
  }
  return records;
}

}  // namespace norv
