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
  // The path as the script sees it, for error messages.
  std::function<std::string(const std::string& path)> display;
  // A name the runtime has built in ("fs"); may be empty.
  std::function<bool(std::string_view name)> is_builtin;
  // "\" separates too (Windows).
  bool backslash_separates = false;
};

struct Resolved {
  enum class Kind { File, Builtin, Error } kind = Kind::Error;
  std::string path;     // File: the file; Builtin: the name without "node:"
  std::string code;     // Error: "MODULE_NOT_FOUND", "ERR_PACKAGE_PATH_NOT_EXPORTED", ...
  std::string message;  // Error
};

// How the module asks: `require` (conditions "node", "require") or `import`
// (conditions "node", "import").
enum class ResolveMode { Require, Import };

// The file `specifier` names for the module in `from_folder`. `lookup_folders`,
// when not empty, replaces `from_folder` as the places to look from (require.resolve's
// `paths`). A not-found message names only what was asked for; callers add who asked.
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
