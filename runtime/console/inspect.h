#pragma once

#include <string>
#include <string_view>

#include "engine/js_value.h"
#include "quickjs.h"

namespace norv {

struct InspectOptions {
  int depth = 2;             // nesting shown before [Object]
  bool show_hidden = false;  // non-enumerable properties as [key] (format's %o)
  int break_length = 80;     // longest line before entries go on lines of their own
  int compact = 3;           // innermost levels that may share one line; kCompactAll for `true`
  bool sorted = false;       // object keys and Map/Set entries in sorted order
  size_t max_array_length = 100;  // items of an array, Set or Map shown before "... more items"
};
constexpr int kCompactAll = -1;

// Readable printing of any value, like Node's util.inspect; throws ScriptException when
// script code run while inspecting throws (its exception stays pending).
std::string inspect_value(JSContext* ctx, JSValueConst value);

std::string inspect_with(JSContext* ctx, JSValueConst value, const InspectOptions& options);

// util.inspect's options object (depth, showHidden, breakLength, compact, sorted,
// maxArrayLength) over `options`; throws ScriptException when reading them throws.
void read_inspect_options(JSContext* ctx, JSValueConst object, InspectOptions& options);

// Number formatting as JS does it, except that -0 prints as "-0".
std::string format_number(JSContext* ctx, double number);

// A string as Node quotes it inside objects: single quotes unless the text holds them.
std::string quote_js_string(std::string_view text);

}  // namespace norv
