// What the module loader and the error messages share about CommonJS modules:
// the text their source is wrapped in, and which files are theirs. Kept apart
// so that describing an error does not depend on the loader.
#pragma once

#include <string>

#include "core/runtime.h"
#include "modules/common_js_text.h"
#include "modules/modules_state.h"

namespace norv {

// True when `file_name` (as stack traces show it) is a CommonJS module's.
inline bool is_common_js_file(const Runtime& r, const std::string& file_name) {
  auto found = r.modules->records_by_file.find(file_name);
  return found != r.modules->records_by_file.end() && !found->second->es_module;
}

}  // namespace norv
