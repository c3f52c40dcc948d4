// How a specifier inside a module becomes a file, as Node's lookup finds it:
// relative and absolute paths, node_modules folders, package.json "main",
// "exports", "imports" and self-reference. Pure: the files are seen through a
// FileView, so the same rules serve loose files and packed archives.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/package_json.h"

namespace norv {

// Paths here are "/"-separated and rooted at the app's folder: "/lib/util.js".
struct FileView {
  // True for a regular file (a folder named "x.js" is not one).
  std::function<bool(const std::string& path)> is_file;
  // The package.json in `folder` ("/node_modules/x"), parsed, or null when
  // there is none. Called often: the view keeps what it parsed.
  std::function<const PackageJson*(const std::string& folder)> package_json;
  // A name the runtime has built in ("fs"); may be empty.
  std::function<bool(std::string_view name)> is_builtin;
  // "\" separates too (Windows).
  bool backslash_separates = false;
  // Extensions tried after ".js" and ".json": those scripts gave a handler in Module._extensions.
  std::vector<std::string> more_extensions;
};

// Why a specifier names no file: the facts, which the loader words as Node
// does (it knows who asked). Paths are paths below the app's folder.
enum class ResolveError {
  NotFound,               // nothing for `name`: what was asked, or a bare "imports" target
  FileNotFound,           // "exports" or "imports" name the file `path`, which is not there
  MainNotFound,           // a package.json "main" names `path`, which is nothing, and there is no index
  UnknownBuiltin,         // `name` is "node:" followed by no built-in's name
  InvalidPackageConfig,   // the package.json `path` does not parse: `detail` says why
  MixedExportsKeys,       // the "exports" of `path` has keys with a leading "." and keys without
  InvalidExportsTarget,   // the "exports" of `path` give `key` the target `detail`, which is none
  InvalidImportsTarget,   // the same for "imports"
  InvalidExportsSubpath,  // `name` ("*" filled in) is no subpath for the "exports" of `path`
  InvalidImportsSubpath,  // the same for "imports"
  InvalidImportsName,     // `name` is "#" or starts with "#/"
  NoExportsMain,          // the "exports" of `path` have no main entry
  SubpathNotExported,     // the subpath `name` ("./x") is not in the "exports" of `path`
  ImportNotDefined,       // `name` is not in the "imports" of `path` (empty: no package.json governs)
};

struct ResolveFailure {
  ResolveError error = ResolveError::NotFound;
  std::string name;  // what was asked, the target or the subpath concerned
  std::string path;  // the file, or the package.json concerned
  std::string key;
  std::string detail;
};

// Node's code for each: "MODULE_NOT_FOUND", "ERR_PACKAGE_PATH_NOT_EXPORTED", ...
const char* resolve_error_code(ResolveError error);

struct Resolved {
  enum class Kind { File, Builtin, Error } kind = Kind::Error;
  std::string path;        // File: the file; Builtin: the name without "node:"
  ResolveFailure failure;  // Error
};

// How the module asks: `require` (conditions "node", "require") or `import`
// (conditions "node", "import").
enum class ResolveMode { Require, Import };

// The file `specifier` names for the module in `from_folder`. `lookup_folders`,
// when not empty, replaces `from_folder` as the places to look from (require.resolve's
// `paths`).
Resolved resolve_specifier(const FileView& view, std::string_view specifier, const std::string& from_folder,
                           ResolveMode mode, const std::vector<std::string>& lookup_folders = {});

// The node_modules folders a module in `folder` looks in, nearest first.
std::vector<std::string> node_modules_paths(const std::string& folder);

// The folder part of a path: "/lib" for "/lib/util.js", "/" for "/app.js".
std::string parent_folder(std::string_view path);

// How a file runs.
enum class ModuleFormat { CommonJs, EsModule, Json, Detect };

// By extension, and for ".js" by the nearest package.json's "type": "module"
// makes an ES module; otherwise Detect (the source decides).
ModuleFormat module_format(const FileView& view, const std::string& path);

}  // namespace norv
