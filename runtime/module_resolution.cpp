#include "module_resolution.h"

#include <optional>

namespace norv {
namespace {

// Joins `path` onto the folder `base` (both "/"-separated) and folds "." and
// ".." away. Nothing when ".." climbs above the root.
std::optional<std::string> normalise(std::string_view base, std::string_view path) {
  std::vector<std::string_view> parts;
  auto push_segments = [&parts](std::string_view s) {
    while (!s.empty()) {
      size_t slash = s.find('/');
      std::string_view part = s.substr(0, slash);
      s = slash == std::string_view::npos ? std::string_view() : s.substr(slash + 1);
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (parts.empty()) return false;
        parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }
    return true;
  };
  if (!push_segments(base) || !push_segments(path)) return std::nullopt;
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? std::string("/") : out;
}

void add_pair(std::vector<std::string>& out, const std::string& name) {
  if (name != "/") out.push_back(name);
  out.push_back(name == "/" ? "/index" : name + "/index");
}

}  // namespace

std::string module_folder(std::string_view module_name) {
  size_t slash = module_name.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(module_name.substr(0, slash));
}

std::vector<std::string> resolution_candidates(std::string_view specifier, std::string_view from) {
  std::vector<std::string> out;
  if (specifier.size() > 3 && specifier.ends_with(".js"))
    specifier.remove_suffix(3);
  if (specifier.empty()) return out;

  bool relative = specifier == "." || specifier == ".." || specifier.starts_with("./") ||
                  specifier.starts_with("../");
  if (relative || specifier[0] == '/') {
    std::optional<std::string> name =
        normalise(relative ? module_folder(from) : std::string("/"), specifier);
    if (name) add_pair(out, *name);
    return out;
  }

  // Bare: every node_modules folder from the requiring module's folder upwards,
  // skipping folders that are themselves node_modules.
  std::string folder = module_folder(from);
  for (;;) {
    bool in_node_modules = folder.ends_with("/node_modules");
    if (!in_node_modules) {
      std::optional<std::string> name =
          normalise((folder == "/" ? "" : folder) + "/node_modules", specifier);
      // A bare specifier that climbs out of its node_modules folder is not a package.
      if (name && name->starts_with((folder == "/" ? "" : folder) + "/node_modules/"))
        add_pair(out, *name);
    }
    if (folder == "/") break;
    folder = module_folder(folder);
  }
  return out;
}

}  // namespace norv
