// Telling ES modules from CommonJS ones by their source.
#pragma once

#include <string_view>

namespace norv {

// True when `source` has a top-level `import` declaration, `import.meta` or an
// `export`: such a module is an ES module, any other is CommonJS. Strings,
// template literals, comments and regular expressions are skipped; `import(...)`
// and property names such as `x.import` do not count.
bool is_es_module(std::string_view source);

}  // namespace norv
