// What a module's source says about itself: ES module or CommonJS, and which
// names a CommonJS module exports.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace norv {

// True when `source` has a top-level `import` declaration, `import.meta` or an
// `export`: such a module is an ES module, any other is CommonJS. Strings,
// template literals, comments and regular expressions are skipped; `import(...)`
// and property names such as `x.import` do not count.
bool is_es_module(std::string_view source);

// The names a CommonJS module visibly exports, for ES modules that import it by
// name: `exports.x = ...`, `module.exports.x = ...`, `exports['x'] = ...`,
// `Object.defineProperty(exports, 'x', ...)` and the keys of an object literal
// assigned to `module.exports`. In source order, without repeats or "default".
std::vector<std::string> common_js_export_names(std::string_view source);

// Overwrites the import attributes of static imports and re-exports
// (`from './x.json' with { type: 'json' }`) with spaces, line breaks kept: the
// engine does not parse them, and a JSON module is told by its extension.
void blank_import_attributes(char* source, size_t size);

// False when an ES module's code can never read `import.meta`: its source
// nowhere spells "meta" (the word may hold no escapes there), so the object
// need not be filled.
bool may_read_import_meta(std::string_view source);

}  // namespace norv
