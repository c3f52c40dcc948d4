#include "module_discovery.h"

#include <stdexcept>
#include <unordered_map>

#include <boost/filesystem/operations.hpp>

#include "path_pattern.h"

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

// Only what can be read to its end is packed: a regular file, or a link
// that leads to one. Folders, pipes, devices and dangling or looping links
// are not, whatever their names say.
bool is_packable_file(const fs::directory_entry& entry) {
  boost::system::error_code error;
  const fs::file_status target = entry.status(error);
  return !error && fs::is_regular_file(target);
}

bool is_module_file_extension(const fs::path& extension) {
  return extension == ".json" || extension == ".cjs" || extension == ".mjs";
}

// Depth first, a folder's own entry before its contents; links are listed
// but not entered. Walked by hand rather than with the recursive iterator,
// whose errors on entering a folder do not say which folder it was.
template <typename Visit>
void walk(const fs::path& folder, Visit visit) {
  const fs::directory_iterator end;
  std::vector<fs::directory_iterator> open;
  open.emplace_back(folder);
  while (!open.empty()) {
    if (open.back() == end) {
      open.pop_back();
      continue;
    }
    const fs::directory_entry entry = *open.back();
    ++open.back();
    visit(entry);
    // As the path library's own recursive walk decides: links are never
    // entered, other reparse points are when they lead to a folder.
    if (!fs::is_symlink(entry.symlink_status()) && fs::is_directory(entry.status())) {
      open.emplace_back(entry.path());
    }
  }
}

void refuse_equal_names(const std::vector<ModuleRecord>& records) {
  std::unordered_map<std::string, const std::string*> paths_by_name;
  for (const ModuleRecord& record : records) {
    const auto [it, added] = paths_by_name.emplace(record.name, &record.path);
    if (!added) {
      throw std::runtime_error("Two files would be packed as " + record.name + ": " +
                               *it->second + " and " + record.path);
    }
  }
}

}  // namespace

std::string module_name_from_path(const boost::filesystem::path& path) {
  fs::path without_extension = path;
  without_extension.replace_extension();
  return "/" + without_extension.generic_string();
}

DiscoveredModules discover_modules(const std::string& main_module,
                                   const DiscoveryOptions& options) {
  const fs::path main_path = fs::canonical(fs::path(main_module), fs::current_path());
  // A folder, pipe or device cannot be read as a source (a pipe would block).
  if (!fs::is_regular_file(fs::status(main_path))) {
    throw std::runtime_error("Could not find file " + main_path.string());
  }
  const fs::path folder = main_path.parent_path();

  DiscoveredModules found;
  found.records.push_back({module_name_from_path(main_path.filename()), main_path.string()});
  walk(folder, [&](const fs::directory_entry& entry) {
    const fs::path& path = entry.path();
    if (path == main_path || !is_packable_file(entry)) return;
    const fs::path extension = path.extension();
    const fs::path relative = path_below(path, folder);
    if (extension == ".js") {
      found.records.push_back({module_name_from_path(relative), path.string()});
      return;
    }
    const bool module_file = is_module_file_extension(extension);
    if (module_file && options.module_files) {
      found.records.push_back({"/" + relative.generic_string(), path.string()});
      return;
    }
    const std::string generic = relative.generic_string();
    for (const std::string& pattern : options.assets) {
      if (matches_path_pattern(pattern, generic)) {
        found.records.push_back({"/" + generic, path.string(), 0, 0, true});
        return;
      }
    }
    if (module_file) ++found.module_files_left_out;
  });
  refuse_equal_names(found.records);
  return found;
}

std::vector<ModuleRecord> collect_modules(const std::string& main_module) {
  return discover_modules(main_module, {}).records;
}

}  // namespace norv
