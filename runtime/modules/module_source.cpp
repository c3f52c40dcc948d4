#include "modules/module_source.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include "core/runtime.h"
#include "engine/precompiled.h"
#include "host/host_system.h"
#include "memory/allocated_blocks.h"
#include "modules/modules_state.h"
#include "own_path.h"
#include "packed_layout.h"

namespace norv {
namespace {


bool is_separator(char c) { return c == '/' || c == '\\'; }

SourceText read_file(const std::string& path) {
  if (!is_regular_file(path)) return {};
  // C stdio rather than streams: no locale set-up for a plain byte copy.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  SourceText out;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
    out.block = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (out.block) {
      out.size = std::fread(out.block, 1, static_cast<size_t>(size), f);
      out.block[out.size] = '\0';
      if (std::ferror(f)) {
        std::free(out.block);
        out = {};
      }
    }
  }
  std::fclose(f);
  return out;
}

// The archive entry named exactly `asked`.
SourceText ask_entry(const ModuleSource& source, const std::string& asked) {
  char* block = source.provider(source.user, asked.c_str());
  if (!block) return {};
  // The provider asks for the file's size plus its terminating zero.
  std::optional<size_t> asked_for = take_noted_size(block);
  return {block, asked_for && *asked_for > 0 ? *asked_for - 1 : std::strlen(block)};
}

SourceText ask_provider(const ModuleSource& source, std::string_view name) {
  std::string asked;
  asked.reserve(source.root.size() + name.size());
  asked += source.root;
  asked += name.substr(1);
  return ask_entry(source, asked);
}

const std::vector<std::string>& packed_files(const ModuleSource& source);

// The archive's name for the module file `name`: ".js" modules are packed
// without their extension; empty for a name no module has. A file with
// another extension, which a require hook may load, is one when the pack
// lists it: its archive name may otherwise be a ".js" module's.
std::string_view archive_name(const ModuleSource& source, std::string_view name) {
  if (name.ends_with(".js")) return name.substr(0, name.size() - 3);
  if (name.ends_with(".json") || name.ends_with(".cjs") || name.ends_with(".mjs")) return name;
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot <= name.rfind('/') + 1) return {};
  const std::vector<std::string>& listed = packed_files(source);
  return std::find(listed.begin(), listed.end(), name) != listed.end() ? name : std::string_view();
}

std::string with_separator(std::string folder) {
  if (folder.empty() || !is_separator(folder.back())) folder += backslash_separates() ? '\\' : '/';
  return folder;
}

// The length of a path's root: "/" (1), "C:\" (3), "\\server\share\" and the like; 0 for a relative path.
size_t root_length(const std::string& path) {
  if (backslash_separates() && path.size() >= 3 && path[1] == ':' && is_separator(path[2])) return 3;
  if (!path.empty() && is_separator(path[0])) return 1;
  return 0;
}

// The folder `path` names, absolute, with "." and ".." folded away and no
// separator at the end (but for the root).
std::string absolute_folder(const std::string& path) {
  std::string full = path.empty() ? current_directory() : path;
  if (!is_absolute_path(full)) full = with_separator(current_directory()) + full;
  size_t root = root_length(full);
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = root; i <= full.size(); ++i) {
    if (i == full.size() || is_separator(full[i])) {
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    } else {
      part += full[i];
    }
  }
  char separator = backslash_separates() ? '\\' : '/';
  std::string out = full.substr(0, root);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out.empty() ? std::string(1, separator) : out;
}

// The folder above `folder` (as absolute_folder gives it); the root for the root.
std::string parent_of(const std::string& folder) {
  size_t root = root_length(folder);
  size_t i = folder.size();
  while (i > root && !is_separator(folder[i - 1])) --i;
  if (i <= root) return folder.substr(0, std::max(root, size_t{1}));
  return folder.substr(0, std::max(i - 1, root));
}

}  // namespace

ModuleSource make_module_source(const char* root, ModuleProvider provider, void* user) {
  ModuleSource source;
  if (!provider) return source;
  source.packed = true;
  source.provider = provider;
  source.user = user;
  source.root = root ? root : "/";
  if (source.root.empty() || source.root.back() != '/') source.root += '/';
  return source;
}

std::string main_module_name(ModuleSource& source, std::string_view run_name) {
  if (source.packed) {
    while (!run_name.empty() && run_name.front() == '/') run_name.remove_prefix(1);
    source.app_folder = with_separator(path_folder(own_executable_path()));
    std::string name(1, '/');
    name.append(run_name);
    if (!name.ends_with(".mjs") && !name.ends_with(".cjs")) name += ".js";
    return name;
  }
  size_t i = run_name.size();
  while (i > 0 && !is_separator(run_name[i - 1])) --i;
  source.folder = std::string(run_name.substr(0, i));
  std::string name(1, '/');
  name.append(run_name.substr(i));
  if (!name.ends_with(".mjs") && !name.ends_with(".cjs")) name += ".js";
  std::string folder = absolute_folder(source.folder);
  // The app is the project the script belongs to, so that `norvw src/index.js`
  // finds the project's node_modules and sibling folders as Node does: the
  // nearest folder up with a node_modules folder, else the nearest with a
  // package.json, else the script's own folder.
  std::string app = folder;
  bool found = false;
  for (const char* mark : {"node_modules", "package.json"}) {
    for (std::string at = folder; !found;) {
      if (path_exists(with_separator(at) + mark)) {
        app = at;
        found = true;
      }
      std::string up = parent_of(at);
      if (up == at) break;
      at = std::move(up);
    }
  }
  if (app != folder) {
    std::string below = folder.substr(with_separator(app).size());
    for (char& c : below)
      if (c == '\\') c = '/';
    name = "/" + below + name;
    // Stack traces then name the files by their full paths.
    source.folder = with_separator(app);
    folder = app;
  }
  source.app_folder = with_separator(folder);
  return name;
}

std::string main_script_path(const ModuleSource& source, const std::string& main_name) {
  return module_script_path(source, main_name);
}

std::string main_looked_for(const ModuleSource& source, const std::string& main_name) {
  if (!source.packed) return module_file_name(source, main_name);
  std::string run_name = main_name.substr(1);
  if (run_name.ends_with(".js")) run_name.resize(run_name.size() - 3);
  return source.root + run_name;
}

SourceText read_module(const ModuleSource& source, const std::string& name) {
  if (!source.packed) return read_file(module_script_path(source, name));
  std::string_view archived = archive_name(source, name);
  if (archived.empty()) return {};
  return ask_provider(source, archived);
}

SourceText read_module_bytecode(ModuleSource& source, const std::string& name) {
  if (!source.packed || !name.ends_with(".js")) return {};
  if (source.bytecode == ModuleSource::Bytecode::Unknown) {
    // One question per run: a pack without bytecode, or with another build's,
    // costs no lookup per module.
    SourceText marker = ask_entry(source, bytecode_marker_name(source.root));
    const bool usable = marker.block && std::string_view(marker.block, marker.size) == bytecode_stamp();
    std::free(marker.block);
    source.bytecode = usable ? ModuleSource::Bytecode::Usable : ModuleSource::Bytecode::None;
  }
  if (source.bytecode != ModuleSource::Bytecode::Usable) return {};
  std::string asked = bytecode_entry_name(source.root);
  asked += std::string_view(name).substr(1, name.size() - 4);
  return ask_entry(source, asked);
}

bool module_file_exists(const ModuleSource& source, const std::string& name) {
  if (source.packed) {
    SourceText text = read_module(source, name);
    std::free(text.block);
    return text.block != nullptr;
  }
  return is_regular_file(module_script_path(source, name));
}

std::string module_file_name(const ModuleSource& source, const std::string& name) {
  return source.packed ? name.substr(1) : source.folder + name.substr(1);
}

std::string module_script_path(const ModuleSource& source, const std::string& name) {
  std::string path;
  path.reserve(source.app_folder.size() + name.size());
  path += source.app_folder;
  path.append(name, 1);
  // Windows paths read with one kind of separator, as Node shows them there.
  if (backslash_separates() && source.app_folder.find('\\') != std::string::npos)
    for (size_t i = source.app_folder.size(); i < path.size(); ++i)
      if (path[i] == '/') path[i] = '\\';
  return path;
}

std::optional<std::string> module_name_of_path(const ModuleSource& source, std::string path) {
  std::string folder = source.app_folder;
  if (backslash_separates()) {
    for (char& c : path)
      if (c == '\\') c = '/';
    for (char& c : folder)
      if (c == '\\') c = '/';
  }
  if (path + "/" == folder) return std::string("/");
  if (!path.starts_with(folder)) return std::nullopt;
  std::string name = "/";
  name.append(path, folder.size());
  return name;
}

std::string path_folder(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !is_separator(path[i - 1])) --i;
  if (i == 0) return ".";
  if (i == 1) return std::string(path.substr(0, 1));
  return std::string(path.substr(0, i - 1));
}

namespace {

// The name inside the app ("/lib/data.js") of a path below the executable's
// folder; "/" for the folder itself; nullopt outside it.
std::optional<std::string> packed_name_of(const std::string& absolute_path) {
  std::string folder = path_folder(own_executable_path());
  if (absolute_path.size() < folder.size() || !absolute_path.starts_with(folder)) return std::nullopt;
  if (absolute_path.size() > folder.size() && !is_separator(absolute_path[folder.size()]))
    return std::nullopt;
  std::string name = absolute_path.substr(folder.size());
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty()) name = "/";
  return name;
}

const std::vector<std::string>& packed_files(const ModuleSource& source) {
  if (source.files_listed) return source.packed_files;
  source.files_listed = true;
  char* block = source.provider(source.user, kFileListName);
  if (!block) return source.packed_files;
  std::optional<size_t> asked_for = take_noted_size(block);
  size_t size = asked_for && *asked_for > 0 ? *asked_for - 1 : std::strlen(block);
  for (size_t at = 0; at < size;) {
    size_t end = std::find(block + at, block + size, '\0') - block;
    if (end > at && block[at] == '/') source.packed_files.emplace_back(block + at, end - at);
    at = end + 1;
  }
  std::free(block);
  return source.packed_files;
}

}  // namespace

SourceText take_packed_file(Runtime& r, const std::string& absolute_path) {
  const ModuleSource& source = r.modules->source;
  if (!source.packed) return {};
  std::optional<std::string> name = packed_name_of(absolute_path);
  if (!name || *name == "/") return {};
  // Files packed under their full names first, then a module named without ".js".
  SourceText text = ask_provider(source, *name);
  if (!text.block && name->ends_with(".js")) text = ask_provider(source, name->substr(0, name->size() - 3));
  return text;
}

std::vector<PackedEntry> packed_folder_entries(Runtime& r, const std::string& absolute_path) {
  std::vector<PackedEntry> entries;
  if (!r.modules->source.packed) return entries;
  std::optional<std::string> prefix = packed_name_of(absolute_path);
  if (!prefix) return entries;
  while (prefix->size() > 1 && prefix->back() == '/') prefix->pop_back();
  if (prefix->back() != '/') *prefix += '/';
  for (const std::string& file : packed_files(r.modules->source)) {
    if (!file.starts_with(*prefix) || file.size() == prefix->size()) continue;
    std::string_view rest = std::string_view(file).substr(prefix->size());
    size_t slash = rest.find('/');
    entries.push_back({std::string(rest.substr(0, slash)), slash != std::string_view::npos});
  }
  std::sort(entries.begin(), entries.end(),
            [](const PackedEntry& a, const PackedEntry& b) { return a.name < b.name; });
  // A folder holding several files shows once.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const PackedEntry& a, const PackedEntry& b) { return a.name == b.name; }),
                entries.end());
  return entries;
}

std::optional<std::string> read_packed_file(Runtime& r, const std::string& absolute_path) {
  SourceText text = take_packed_file(r, absolute_path);
  if (!text.block) return std::nullopt;
  std::string out(text.block, text.size);
  std::free(text.block);
  return out;
}

}  // namespace norv
