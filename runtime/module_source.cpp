/*
 * Reads module sources either from a provider (packed) or from "<folder><name>.js" on disk
 * (loose), and derives the file names and paths that scripts and stack traces see. For a loose
 * run, main_module_name sets the folder that every later read and file name depends on. A module
 * name always starts with "/", which each function strips before joining it to root or folder.
 */
#include "module_source.h"

#include <cstdio>
#include <cstdlib>

#include "own_path.h"
#include "runtime.h"

namespace norv {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Reads in 16 KiB chunks until fread returns 0, then uses ferror to tell end of file from a read
// error. `out` is cleared only once the file has opened.
bool read_file(const std::string& path, std::string& out) {
  // C stdio rather than streams: no locale set-up for a plain byte copy.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char chunk[16384];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::optional<std::string> ask_provider(const ModuleSource& source, std::string_view name) {
  std::string asked = source.root;
  // With root "/", the name "/lib/util" is asked as "lib/util". The buffer is later released with
  // std::free, so the provider must allocate it in a way std::free can release.
  asked += name.substr(1);
  char* buffer = source.provider(source.user, asked.c_str());
  if (!buffer) return std::nullopt;
  // The provider's buffer is ours to free, whatever happens while copying it.
  struct Free {
    char* p;
    ~Free() { std::free(p); }
  } free_later{buffer};
  return std::string(buffer);
}

}  // namespace

ModuleSource make_module_source(const char* root, ModuleProvider provider, void* user) {
  ModuleSource source;
  if (!provider) return source;
  source.packed = true;
  source.provider = provider;
  source.user = user;
  source.root = root ? root : "/";
  // Root always ends in "/": a null root becomes "/", and "app" becomes "app/".
  if (source.root.empty() || source.root.back() != '/') source.root += '/';
  return source;
}

std::string main_module_name(ModuleSource& source, std::string_view run_name) {
  if (source.packed) {
    while (!run_name.empty() && run_name.front() == '/') run_name.remove_prefix(1);
    std::string name(1, '/');
    name.append(run_name);
    return name;
  }
  size_t i = run_name.size();
  while (i > 0 && !is_separator(run_name[i - 1])) --i;
  source.folder = std::string(run_name.substr(0, i));
  std::string name(1, '/');
  name.append(run_name.substr(i));
  return name;
}

std::string main_script_path(const ModuleSource& source, const std::string& main_name) {
  return source.packed ? main_name : module_file_name(source, main_name);
}

std::string main_looked_for(const ModuleSource& source, const std::string& main_name) {
  return source.packed ? source.root + main_name.substr(1) : module_file_name(source, main_name);
}

std::optional<std::string> read_module(const ModuleSource& source, const std::string& name) {
  if (source.packed) return ask_provider(source, name);
  std::string text;
  if (!read_file(module_file_name(source, name), text)) return std::nullopt;
  return text;
}

std::string module_file_name(const ModuleSource& source, const std::string& name) {
  if (source.packed) return name.substr(1) + ".js";
  return source.folder + name.substr(1) + ".js";
}

std::string module_script_path(const ModuleSource& source, const std::string& name, const std::string& file_name) {
  return source.packed ? name + ".js" : file_name;
}

std::string path_folder(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !is_separator(path[i - 1])) --i;
  // "a.js" gives "."; "/app.js" stops at i == 1 and gives "/"; "/lib/util.js" gives "/lib",
  // without the trailing separator.
  if (i == 0) return ".";
  if (i == 1) return std::string(path.substr(0, 1));
  return std::string(path.substr(0, i - 1));
}

std::optional<std::string> read_packed_file(Runtime& r, const std::string& absolute_path) {
  const ModuleSource& source = r.source;
  if (!source.packed) return std::nullopt;
  std::string folder = path_folder(own_executable_path());
  if (absolute_path.size() <= folder.size() + 1 || !absolute_path.starts_with(folder) ||
      !is_separator(absolute_path[folder.size()]))
    return std::nullopt;
  std::string name = absolute_path.substr(folder.size());
  for (char& c : name)
    if (c == '\\') c = '/';
  // Files packed under their full names first, then a module named without ".js".
  if (auto text = ask_provider(source, name)) return text;
  if (name.ends_with(".js")) return ask_provider(source, name.substr(0, name.size() - 3));
  return std::nullopt;
}

}  // namespace norv
