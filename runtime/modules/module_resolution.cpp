/*
 * Turns a specifier into a file below the app's folder by Node's rules, or says why it names
 * nothing. Relative and absolute paths are tried as a file, with added extensions, then as a
 * folder through package.json "main" or index files. "#" names go through the nearest package.json
 * "imports", and bare names go first to the package's own name, then through node_modules folders,
 * where "exports" rules when present. Every file and package.json check goes through the FileView.
 * One Lookup per call keeps the first failure, and resolve_specifier reports it instead of a path.
 */
#include "modules/module_resolution.h"

#include <algorithm>
#include <optional>

namespace norv {
namespace {

using Kind = JsonValue::Kind;

// Whether every "/"-separated segment of `s` is a name: none empty, "." or "..".
bool plain_segments(std::string_view s) {
  // An empty string is not plain: its one segment is empty, so "" and "a//b" both give false.
  for (;;) {
    size_t slash = s.find('/');
    std::string_view part = s.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    s.remove_prefix(slash + 1);
  }
}

// Joins `path` onto the folder `base` and folds "." and ".." away. Nothing when
// ".." climbs above the root: files outside the app's folder are not modules.
std::optional<std::string> join(std::string_view base, std::string_view path) {
  // Most joins are a module's folder and "./name": nothing to fold.
  std::string_view rest = path.starts_with("./") ? path.substr(2) : path;
  // Fast path: an absolute, already-folded base and a plain rest just concatenate, so "/lib" with
  // "./util.js" gives "/lib/util.js", and "/" with "x" gives "/x".
  if (base.starts_with('/') && (base.size() == 1 || plain_segments(base.substr(1))) && plain_segments(rest)) {
    std::string out;
    out.reserve(base.size() + 1 + rest.size());
    // The root adds nothing of its own, so the result is "/x" rather than "//x".
    if (base.size() > 1) out += base;
    out += '/';
    out += rest;
    return out;
  }
  // Slow path: segments of `base` then of `path` are pushed in turn, so a leading "/" in `path`
  // does not restart at the root; callers pass "/" as the base for absolute specifiers. The views
  // point into `base` and `path`, which outlive `parts`.
  std::vector<std::string_view> parts;
  auto push_segments = [&parts](std::string_view s) {
    while (!s.empty()) {
      size_t slash = s.find('/');
      std::string_view part = s.substr(0, slash);
      s = slash == std::string_view::npos ? std::string_view() : s.substr(slash + 1);
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        // A ".." with nothing left to pop climbs above the root: join("/", "../x") gives nothing.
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
  // Everything folded away, as in "/a" with "..", leaves the root.
  return out.empty() ? std::string("/") : out;
}

// The root is written as an empty prefix, so child("/", "x") is "/x". child(folder, "") gives
// "folder/", which is used later as a prefix test.
std::string child(const std::string& folder, std::string_view name) {
  return (folder == "/" ? std::string() : folder) + "/" + std::string(name);
}

// What an "exports"/"imports" target gave: nothing matched (Undefined), an
// explicit null, or a path.
struct Target {
  // Undefined lets a caller try the next condition or list item. Null is an explicit block, and a
  // caller stops on it.
  enum class State { Undefined, Null, Path } state = State::Undefined;
  std::string path;
};

// One per resolve_specifier call. Once `failed` is set, most steps return nothing at once, and
// `failure` is what the caller reports.
struct Lookup {
  const FileView& view;
  ResolveMode mode;
  bool failed = false;
  ResolveFailure failure;

  // The first failure stands.
  void fail(ResolveFailure f) {
    if (failed) return;
    failed = true;
    failure = std::move(f);
  }

  // No package.json gives null with no failure. One whose parse left an error fails with
  // InvalidPackageConfig naming that file, and is then treated as absent.
  const PackageJson* package(const std::string& folder) {
    const PackageJson* pj = view.package_json(folder);
    if (pj && !pj->error.empty()) {
      fail({ResolveError::InvalidPackageConfig, {}, child(folder, "package.json"), {}, pj->error});
      return nullptr;
    }
    return pj;
  }

  // The exact name comes first, then ".js", ".json" and the view's further extensions in their
  // order: "/lib/util" finds "/lib/util.js" before "/lib/util.json".
  std::optional<std::string> as_file(const std::string& x) {
    if (view.is_file(x)) return x;
    for (const char* ext : {".js", ".json"})
      if (view.is_file(x + ext)) return x + ext;
    for (const std::string& ext : view.more_extensions)
      if (view.is_file(x + ext)) return x + ext;
    return std::nullopt;
  }

  std::optional<std::string> as_index(const std::string& x) {
    for (const char* name : {"index.js", "index.json"}) {
      std::string path = child(x, name);
      if (view.is_file(path)) return path;
    }
    for (const std::string& ext : view.more_extensions) {
      std::string path = child(x, "index" + ext);
      if (view.is_file(path)) return path;
    }
    return std::nullopt;
  }

  // A "main" that joins is tried as a file, then as a folder with an index. Failing both, the
  // folder's own index is tried, and only then is MainNotFound reported. A "main" that climbs
  // above the root is named in the failure by plain concatenation.
  std::optional<std::string> as_directory(const std::string& x) {
    const PackageJson* pj = package(x);
    if (failed) return std::nullopt;
    if (pj && !pj->main.empty()) {
      std::optional<std::string> main = join(x, pj->main);
      if (main) {
        if (auto found = as_file(*main)) return found;
        if (auto found = as_index(*main)) return found;
      }
      if (auto found = as_index(x)) return found;
      fail({ResolveError::MainNotFound, {}, main ? *main : child(x, pj->main), {}, {}});
      return std::nullopt;
    }
    return as_index(x);
  }

  // `folder_only` is set for specifiers such as "./x/" or "..", which skip the file tries.
  std::optional<std::string> as_path(const std::string& x, bool folder_only) {
    if (!folder_only)
      if (auto found = as_file(x)) return found;
    return as_directory(x);
  }

  // "default" is not listed here; target_resolve accepts it in any mode.
  std::vector<std::string> conditions() const {
    return {"node", mode == ResolveMode::Import ? "import" : "require"};
  }

  // Each segment, split on "/" or "\\" and lowercased, is checked against "..", "node_modules",
  // their percent-encoded spellings, and empty or "." segments. `allow_empty_first` lets only the
  // first segment be empty or ".".
  static bool bad_segments(std::string_view s, bool allow_empty_first) {
    bool first = true;
    while (true) {
      size_t slash = s.find_first_of("/\\");
      std::string_view part = s.substr(0, slash);
      std::string lower(part);
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      bool bad = lower == ".." || lower == "node_modules" || lower == "%2e" || lower == "%2e%2e" ||
                 lower == ".%2e" || lower == "%2e." || lower == "node%5fmodules" ||
                 ((lower.empty() || lower == ".") && !(first && allow_empty_first));
      if (bad) return true;
      first = false;
      if (slash == std::string_view::npos) return false;
      s.remove_prefix(slash + 1);
    }
  }

  void invalid_target(const std::string& package_folder, const std::string& key, const std::string& target,
                      bool imports) {
    fail({imports ? ResolveError::InvalidImportsTarget : ResolveError::InvalidExportsTarget, {},
          child(package_folder, "package.json"), key, target});
  }

  static std::string replace_stars(const std::string& s, const std::string& with) {
    std::string out;
    for (char c : s) {
      if (c == '*') out += with;
      else out += c;
    }
    return out;
  }

  // A bare target of "imports" ("#dep": "dep") is looked up as a package.
  std::optional<std::string> resolve_bare(const std::string& specifier, const std::string& from_folder);

  // Walks an "exports" or "imports" value for `key`. `pattern` is the text a '*' key matched,
  // substituted into string targets.
  Target target_resolve(const std::string& package_folder, const JsonValue& target, const std::string* pattern,
                        bool imports, const std::string& key) {
    if (failed) return {};
    switch (target.kind) {
      case Kind::String: {
        const std::string& t = target.string;
        // Only "imports" may point at a bare package name. A "../", "/" or any ':' in a target is
        // invalid, as is any target without "./" under "exports".
        if (!t.starts_with("./")) {
          if (!imports || t.starts_with("../") || t.starts_with("/") || t.find(':') != std::string::npos) {
            invalid_target(package_folder, key, t, imports);
            return {};
          }
          std::optional<std::string> found = resolve_bare(pattern ? replace_stars(t, *pattern) : t, package_folder);
          if (!found) return {};
          return {Target::State::Path, *found};
        }
        // The text after "./" is checked, so "./../x" or "./node_modules/y" is an invalid target.
        if (bad_segments(std::string_view(t).substr(2), false)) {
          invalid_target(package_folder, key, t, imports);
          return {};
        }
        if (pattern && bad_segments(*pattern, false)) {
          fail({imports ? ResolveError::InvalidImportsSubpath : ResolveError::InvalidExportsSubpath,
                replace_stars(key, *pattern), child(package_folder, "package.json"), {}, {}});
          return {};
        }
        std::string resolved = pattern ? replace_stars(t, *pattern) : t;
        std::optional<std::string> path = join(package_folder, resolved);
        if (!path) {
          invalid_target(package_folder, key, t, imports);
          return {};
        }
        return {Target::State::Path, *path};
      }
      // Members are walked in order, and conditions outside "node", the mode's name and "default"
      // are skipped. In Require mode, {"import": "./a.mjs", "default": "./a.cjs"} gives "./a.cjs".
      // An Undefined result moves on to the next member.
      case Kind::Object: {
        std::vector<std::string> wanted = conditions();
        for (const auto& [condition, value] : target.members) {
          if (condition != "default" && std::find(wanted.begin(), wanted.end(), condition) == wanted.end())
            continue;
          Target t = target_resolve(package_folder, value, pattern, imports, key);
          if (failed) return {};
          if (t.state == Target::State::Undefined) continue;
          return t;
        }
        return {};
      }
      // An empty list blocks. Items that are invalid targets are passed over, and their failure is
      // cleared so a later fail() can set a new one. Any other failure stops the walk. If no item
      // gives Null or a path, the list blocks.
      case Kind::Array: {
        if (target.items.empty()) return {Target::State::Null, {}};
        for (const JsonValue& item : target.items) {
          Target t = target_resolve(package_folder, item, pattern, imports, key);
          if (failed) {
            // A fallback list skips targets it cannot use.
            ResolveError error = failure.error;
            if (error != ResolveError::InvalidExportsTarget && error != ResolveError::InvalidImportsTarget) return {};
            failed = false;
            continue;
          }
          if (t.state == Target::State::Undefined) continue;
          return t;
        }
        return {Target::State::Null, {}};
      }
      case Kind::Null:
        return {Target::State::Null, {}};
      // Any other kind, such as a number or boolean, is an invalid target and is reported with an
      // empty target text.
      default:
        invalid_target(package_folder, key, "", imports);
        return {};
    }
  }

  // Longer prefixes before "*" first, then longer keys.
  static bool pattern_before(const std::string& a, const std::string& b) {
    size_t base_a = a.find('*') + 1, base_b = b.find('*') + 1;
    if (base_a != base_b) return base_a > base_b;
    return a.size() > b.size();
  }

  // A key without '*' is looked up exactly first. Otherwise, keys with exactly one '*' are tried
  // from most specific down; the first whose prefix and trailer fit wins, even if its target then
  // blocks.
  Target map_resolve(const std::string& key, const JsonValue& map, const std::string& package_folder, bool imports) {
    if (key.find('*') == std::string::npos)
      if (const JsonValue* target = map.member(key)) return target_resolve(package_folder, *target, nullptr, imports, key);
    std::vector<const std::string*> patterns;
    for (const auto& [k, v] : map.members) {
      size_t star = k.find('*');
      if (star != std::string::npos && k.find('*', star + 1) == std::string::npos) patterns.push_back(&k);
    }
    std::stable_sort(patterns.begin(), patterns.end(),
                     [](const std::string* a, const std::string* b) { return pattern_before(*a, *b); });
    for (const std::string* pattern_key : patterns) {
      size_t star = pattern_key->find('*');
      std::string_view base(pattern_key->data(), star);
      std::string_view trailer = std::string_view(*pattern_key).substr(star + 1);
      if (!key.starts_with(base) || key == base) continue;
      if (!trailer.empty() && !(key.ends_with(trailer) && key.size() >= pattern_key->size())) continue;
      std::string match = key.substr(base.size(), key.size() - base.size() - trailer.size());
      return target_resolve(package_folder, *map.member(*pattern_key), &match, imports, *pattern_key);
    }
    return {};
  }

  // A file named by "exports" or "imports" is taken as it is: no extension is added.
  std::optional<std::string> exact_file(const Target& t) {
    if (failed || t.state != Target::State::Path) return std::nullopt;
    if (view.is_file(t.path)) return t.path;
    fail({ResolveError::FileNotFound, {}, t.path, {}, {}});
    return std::nullopt;
  }

  // An object "exports" must have keys that all start with "." or none that do. A string, a list
  // or an undotted object is the "." target itself, so any other subpath of such a package is not
  // exported.
  std::optional<std::string> exports_resolve(const std::string& package_folder, const PackageJson& pj,
                                             const std::string& subpath) {
    const JsonValue& exports = pj.exports;
    bool dotted = false, plain = false;
    if (exports.kind == Kind::Object) {
      for (const auto& [k, v] : exports.members) (k.starts_with(".") ? dotted : plain) = true;
      if (dotted && plain) {
        fail({ResolveError::MixedExportsKeys, {}, child(package_folder, "package.json"), {}, {}});
        return std::nullopt;
      }
    }
    Target t;
    if (subpath == ".") {
      // A dotted object without a "." key leaves `t` Undefined, which becomes NoExportsMain below.
      const JsonValue* main = dotted ? exports.member(".") : &exports;
      if (main) t = target_resolve(package_folder, *main, nullptr, false, ".");
    } else if (dotted) {
      t = map_resolve(subpath, exports, package_folder, false);
    }
    if (failed) return std::nullopt;
    // Undefined and Null both mean the subpath is not exported.
    if (t.state != Target::State::Path) {
      std::string where = child(package_folder, "package.json");
      if (subpath == ".")
        fail({ResolveError::NoExportsMain, {}, where, {}, {}});
      else
        fail({ResolveError::SubpathNotExported, subpath, where, {}, {}});
      return std::nullopt;
    }
    return exact_file(t);
  }

  // The folder of the package.json that governs `folder`, if any.
  std::optional<std::string> package_scope(std::string folder) {
    for (;;) {
      if (folder.ends_with("/node_modules")) return std::nullopt;
      if (view.package_json(folder)) return folder;
      if (folder == "/") return std::nullopt;
      folder = parent_folder(folder);
    }
  }

  std::optional<std::string> imports_resolve(const std::string& specifier, const std::string& from_folder) {
    // "#" alone and "#/..." are not valid names.
    if (specifier == "#" || specifier.starts_with("#/")) {
      fail({ResolveError::InvalidImportsName, specifier, {}, {}, {}});
      return std::nullopt;
    }
    std::optional<std::string> scope = package_scope(from_folder);
    if (scope) {
      const PackageJson* pj = package(*scope);
      if (failed) return std::nullopt;
      if (pj && pj->imports.kind == Kind::Object) {
        Target t = map_resolve(specifier, pj->imports, *scope, true);
        if (failed) return std::nullopt;
        if (t.state == Target::State::Path) return exact_file(t);
      }
    }
    // The failure names the scope's package.json, or nothing when no scope was found.
    fail({ResolveError::ImportNotDefined, specifier, scope ? child(*scope, "package.json") : std::string(), {}, {}});
    return std::nullopt;
  }

  // Applies only when the nearest package.json has both "exports" and a "name". With name "pkg",
  // "pkg" maps to subpath "." and "pkg/util" to "./util"; "pkgx" does not match.
  std::optional<std::string> self_resolve(const std::string& specifier, const std::string& from_folder) {
    std::optional<std::string> scope = package_scope(from_folder);
    if (!scope) return std::nullopt;
    const PackageJson* pj = package(*scope);
    if (!pj || pj->exports.kind == Kind::Missing || pj->name.empty()) return std::nullopt;
    if (specifier != pj->name && !specifier.starts_with(pj->name + "/")) return std::nullopt;
    return exports_resolve(*scope, *pj, "." + specifier.substr(pj->name.size()));
  }

  std::optional<std::string> node_modules_resolve(const std::string& specifier,
                                                  const std::vector<std::string>& folders) {
    // A package name is one segment, or two for a scope: "@a/b/c" gives name "@a/b" and subpath
    // "./c", and "lodash" gives "lodash" and ".".
    size_t name_end = specifier.find('/');
    if (specifier.starts_with("@") && name_end != std::string::npos) name_end = specifier.find('/', name_end + 1);
    std::string name = specifier.substr(0, name_end);
    std::string subpath = ".";
    if (name_end != std::string::npos) subpath.append(specifier, name_end, std::string::npos);
    bool folder_only = specifier.ends_with("/");
    for (const std::string& folder : folders) {
      std::string package_folder = child(folder, name);
      const PackageJson* pj = package(package_folder);
      if (failed) return std::nullopt;
      // The first folder holding the package with "exports" settles the lookup, found or not;
      // later folders are not tried.
      if (pj && pj->exports.kind != Kind::Missing) return exports_resolve(package_folder, *pj, subpath);
      std::optional<std::string> path = join(folder, specifier);
      // A bare name may not climb out of the node_modules folder it is looked up in.
      if (!path || !path->starts_with(child(folder, ""))) continue;
      if (auto found = as_path(*path, folder_only)) return found;
      if (failed) return std::nullopt;
    }
    return std::nullopt;
  }
};

std::optional<std::string> Lookup::resolve_bare(const std::string& specifier, const std::string& from_folder) {
  std::optional<std::string> found = node_modules_resolve(specifier, node_modules_paths(from_folder));
  // A more specific failure from the walk is kept. Otherwise the bare name is NotFound.
  if (!found && !failed) fail({ResolveError::NotFound, specifier, {}, {}, {}});
  return found;
}

bool is_relative(std::string_view s) {
  return s == "." || s == ".." || s.starts_with("./") || s.starts_with("../");
}

// "./x/", "." and "x/.." name folders only.
bool names_folder(std::string_view s) {
  return s.ends_with("/") || s == "." || s == ".." || s.ends_with("/.") || s.ends_with("/..");
}

// Carries only the error and the name it was asked by, and leaves the rest at their defaults.
Resolved not_resolved(ResolveError error, std::string_view name) {
  Resolved out;
  out.failure.error = error;
  out.failure.name = name;
  return out;
}

}  // namespace

// "/lib/x.js" gives "/lib", and "/x.js" or a path with no slash gives "/".
std::string parent_folder(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// Lists the node_modules folders from `folder` up to the root, never nesting one inside another:
// "/a/node_modules/b" gives "/a/node_modules/b/node_modules", "/a/node_modules" and
// "/node_modules".
std::vector<std::string> node_modules_paths(const std::string& folder) {
  std::vector<std::string> out;
  std::string at = folder;
  for (;;) {
    if (!at.ends_with("/node_modules")) out.push_back(child(at, "node_modules"));
    if (at == "/") break;
    at = parent_folder(at);
  }
  return out;
}

Resolved resolve_specifier(const FileView& view, std::string_view specifier_view, const std::string& from_folder,
                           ResolveMode mode, const std::vector<std::string>& lookup_folders) {
  std::string specifier(specifier_view);
  Resolved out;
  // A "node:" name must be a built-in, whatever is on disk.
  if (specifier.starts_with("node:")) {
    std::string name = specifier.substr(5);
    if (view.is_builtin && view.is_builtin(name)) return {Resolved::Kind::Builtin, name, {}};
    return not_resolved(ResolveError::UnknownBuiltin, specifier);
  }
  const bool path_like = specifier.starts_with('.') || specifier.starts_with('/');
  // A bare built-in name wins before any file is looked at. Backslashes are only turned into
  // slashes after this, on the copy, so failures still carry the name as written.
  if (!path_like && view.is_builtin && view.is_builtin(specifier)) return {Resolved::Kind::Builtin, specifier, {}};
  if (view.backslash_separates) std::replace(specifier.begin(), specifier.end(), '\\', '/');

  Lookup lookup{view, mode, false, {}};
  // Folders given to look from are folded first; one that climbs above the root is dropped.
  std::vector<std::string> folded;
  // Given folders are folded from the root, so "lib/../x" becomes "/x".
  for (const std::string& folder : lookup_folders)
    if (std::optional<std::string> f = join("/", folder)) folded.push_back(*f);
  // If every given folder climbed above the root, nothing can be found.
  if (!lookup_folders.empty() && folded.empty()) return not_resolved(ResolveError::NotFound, specifier_view);
  const std::vector<std::string>& folders_given = folded;
  std::optional<std::string> found;
  // An empty specifier leaves `found` empty and ends as NotFound.
  if (specifier.empty()) {
    // Nothing to find.
  } else if (is_relative(specifier) || specifier[0] == '/') {
    // True once the lookup from `base` has settled the matter.
    auto from = [&](std::string_view base) {
      std::optional<std::string> path = join(base, specifier);
      if (path) found = lookup.as_path(*path, names_folder(specifier));
      return found || lookup.failed;
    };
    // An absolute specifier is folded from the root, and a relative one from `from_folder` unless
    // folders were given; those are tried in order until one settles it.
    if (specifier[0] == '/' || folders_given.empty()) {
      from(specifier[0] == '/' ? "/" : from_folder);
    } else {
      for (const std::string& base : folders_given)
        if (from(base)) break;
    }
  } else if (specifier[0] == '#') {
    found = lookup.imports_resolve(specifier, from_folder);
  } else {
    // Self-reference is tried only when no folders are given. The node_modules folders of every
    // base are then merged in order, dropping repeats.
    if (folders_given.empty()) found = lookup.self_resolve(specifier, from_folder);
    if (!found && !lookup.failed) {
      std::vector<std::string> folders;
      for (const std::string& base : folders_given.empty() ? std::vector<std::string>{from_folder} : folders_given)
        for (std::string& f : node_modules_paths(base))
          if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(std::move(f));
      found = lookup.node_modules_resolve(specifier, folders);
    }
  }
  // A recorded failure is reported ahead of a plain NotFound.
  if (lookup.failed) return {Resolved::Kind::Error, {}, std::move(lookup.failure)};
  if (!found) return not_resolved(ResolveError::NotFound, specifier_view);
  return {Resolved::Kind::File, *found, {}};
}

// Several failures share one Node code. The return after the switch covers values outside the
// listed ones.
const char* resolve_error_code(ResolveError error) {
  switch (error) {
    case ResolveError::NotFound:
    case ResolveError::FileNotFound:
    case ResolveError::MainNotFound:
      return "MODULE_NOT_FOUND";
    case ResolveError::UnknownBuiltin:
      return "ERR_UNKNOWN_BUILTIN_MODULE";
    case ResolveError::InvalidPackageConfig:
    case ResolveError::MixedExportsKeys:
      return "ERR_INVALID_PACKAGE_CONFIG";
    case ResolveError::InvalidExportsTarget:
    case ResolveError::InvalidImportsTarget:
      return "ERR_INVALID_PACKAGE_TARGET";
    case ResolveError::InvalidExportsSubpath:
    case ResolveError::InvalidImportsSubpath:
    case ResolveError::InvalidImportsName:
      return "ERR_INVALID_MODULE_SPECIFIER";
    case ResolveError::NoExportsMain:
    case ResolveError::SubpathNotExported:
      return "ERR_PACKAGE_PATH_NOT_EXPORTED";
    case ResolveError::ImportNotDefined:
      return "ERR_PACKAGE_IMPORT_NOT_DEFINED";
  }
  return "MODULE_NOT_FOUND";
}

// ".mjs", ".cjs" and ".json" decide at once, and other non-".js" files are left to Detect. A ".js"
// file follows its nearest package.json, not climbing past a node_modules folder: "type": "module"
// makes it an ES module, and anything else leaves Detect.
ModuleFormat module_format(const FileView& view, const std::string& path) {
  if (path.ends_with(".mjs")) return ModuleFormat::EsModule;
  if (path.ends_with(".cjs")) return ModuleFormat::CommonJs;
  if (path.ends_with(".json")) return ModuleFormat::Json;
  if (!path.ends_with(".js")) return ModuleFormat::Detect;
  std::string folder = parent_folder(path);
  for (;;) {
    if (folder.ends_with("/node_modules")) break;
    if (const PackageJson* pj = view.package_json(folder)) {
      if (pj->type == "module") return ModuleFormat::EsModule;
      break;
    }
    if (folder == "/") break;
    folder = parent_folder(folder);
  }
  return ModuleFormat::Detect;
}

}  // namespace norv
