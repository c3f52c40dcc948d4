// What the module loader and the error messages share about CommonJS modules:
// the text their source is wrapped in, and which files are theirs. Kept apart
// so that describing an error does not depend on the loader.
#pragma once

#include <string>

#include "runtime.h"

namespace norv {

// The text a CommonJS module's source is wrapped in; stack columns on the first
// line are shifted by the opening's length. Not "(function ...": an opening
// parenthesis makes the parser scan the whole module ahead for an arrow
// function before parsing it for real.
inline constexpr char kCommonJsOpening[] = "0, function (exports, require, module, __filename, __dirname) {";

// True when `file_name` (as stack traces show it) is a CommonJS module's.
inline bool is_common_js_file(const Runtime& r, const std::string& file_name) {
  auto found = r.modules_by_file.find(file_name);
  return found != r.modules_by_file.end() && !found->second->es_module;
}

}  // namespace norv
