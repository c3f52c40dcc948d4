#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "quickjs.h"

namespace norv {

// Raised when script code run during inspection throws; the JS exception stays pending in
// the context so that a calling native function can return JS_EXCEPTION.
struct ScriptException : std::runtime_error {
  ScriptException() : std::runtime_error("exception thrown by script code while formatting") {}
};

struct InspectOptions {
  int depth = 2;             // nesting shown before [Object]
  bool show_hidden = false;  // non-enumerable properties as [key] (format's %o)
};

std::string inspect_with(JSContext* ctx, JSValueConst value, const InspectOptions& options);

// Number formatting as JS does it, except that -0 prints as "-0".
std::string format_number(JSContext* ctx, double number);

// String(value) as UTF-8; throws ScriptException when the conversion throws.
std::string to_text(JSContext* ctx, JSValueConst value);

// A string as Node quotes it inside objects: single quotes unless the text holds them.
std::string quote_js_string(std::string_view text);

}  // namespace norv
