/*
 * Turns an uncaught exception into the text the runtime reports, and gives scripts
 * Error.captureStackTrace. describe_exception prints an Error as its text plus a stack passed
 * through trim_stack. trim_stack drops blank lines, keeps at most kMaxMessageFrames frames, counts
 * the rest, and corrects first-line columns of CommonJS modules, whose source follows the function
 * opening on the same line. Anything else is shown through inspect_value behind "Uncaught ".
 */
#include "error_message.h"

#include <cstring>

#include "common_js.h"
#include "inspect.h"
#include "js_value.h"

namespace norv {
namespace {

// "    at f (lib/util.js:1:70)" or, for a syntax error, "    at lib/util.js:1:70":
// takes the wrapper's width off a CommonJS module's first-line column.
std::string fix_frame(const Runtime& r, const std::string& line) {
  bool parenthesised = !line.empty() && line.back() == ')';
  size_t end = parenthesised ? line.size() - 1 : line.size();
  size_t start = parenthesised ? line.rfind('(') : line.find("at ");
  if (start == std::string::npos) return line;
  start += parenthesised ? 1 : 3;
  size_t col_colon = line.rfind(':', end);
  if (col_colon == std::string::npos || col_colon <= start) return line;
  size_t line_colon = line.rfind(':', col_colon - 1);
  if (line_colon == std::string::npos || line_colon < start) return line;
  if (line.compare(line_colon + 1, col_colon - line_colon - 1, "1") != 0) return line;
  if (!is_common_js_file(r, line.substr(start, line_colon - start))) return line;
  long column = std::strtol(line.c_str() + col_colon + 1, nullptr, 10);
  long width = static_cast<long>(std::strlen(kCommonJsOpening));
  // Example: column 70 in a CommonJS file becomes 70 minus the opening's length; a column within
  // the opening is left as it is.
  if (column <= width) return line;
  return line.substr(0, col_colon + 1) + std::to_string(column - width) + line.substr(end);
}

// Error.captureStackTrace(target[, constructor]): gives target a `stack` of the
// caller's frames, leaving out those down to `constructor`'s, as Node does.
JSValue js_capture_stack_trace(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 1 || !JS_IsObject(argv[0])) return JS_ThrowTypeError(ctx, "invalid argument");
  JSValue error = new_error(ctx, "");
  if (JS_IsException(error)) return error;
  JSValue stack = JS_GetPropertyStr(ctx, error, "stack");
  JS_FreeValue(ctx, error);
  if (JS_IsException(stack)) return stack;
  std::string frames = JS_IsString(stack) ? to_text_or_empty(ctx, stack) : std::string();
  JS_FreeValue(ctx, stack);
  // The first frame is captureStackTrace itself.
  size_t cut = frames.find('\n');
  cut = cut == std::string::npos ? frames.size() : cut + 1;
  if (argc >= 2 && JS_IsFunction(ctx, argv[1])) {
    JSValue name_value = JS_GetPropertyStr(ctx, argv[1], "name");
    std::string name = JS_IsString(name_value) ? to_text_or_empty(ctx, name_value) : std::string();
    JS_FreeValue(ctx, name_value);
    // Frames up to and including the first one named after the constructor are dropped. A nameless
    // constructor, or one not on the stack, cuts only the first frame.
    size_t at = name.empty() ? std::string::npos : frames.find("    at " + name + " (", cut);
    if (at != std::string::npos) {
      size_t end = frames.find('\n', at);
      cut = end == std::string::npos ? frames.size() : end + 1;
    }
  }
  frames.erase(0, cut);
  // Defined writable and configurable but not enumerable; when the definition fails, the pending
  // exception is returned.
  if (JS_DefinePropertyValueStr(ctx, argv[0], "stack", JS_NewStringLen(ctx, frames.data(), frames.size()),
                                JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0)
    return JS_EXCEPTION;
  return JS_UNDEFINED;
}

}  // namespace

void install_error_extras(JSContext* ctx) {
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue error = JS_GetPropertyStr(ctx, global, "Error");
  JS_SetPropertyStr(ctx, error, "captureStackTrace",
                    JS_NewCFunction(ctx, guarded<js_capture_stack_trace>, "captureStackTrace", 2));
  JS_FreeValue(ctx, error);
  JS_FreeValue(ctx, global);
}

std::string trim_stack(const Runtime& r, const std::string& stack) {
  std::string out;
  size_t shown = 0, hidden = 0, start = 0;
  while (start < stack.size()) {
    size_t end = stack.find('\n', start);
    if (end == std::string::npos) end = stack.size();
    std::string line = stack.substr(start, end - start);
    start = end + 1;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // Each kept frame starts with a newline, so the result can be appended straight after the
    // message line.
    if (shown < kMaxMessageFrames) {
      out += '\n';
      out += fix_frame(r, line);
      ++shown;
    } else {
      ++hidden;
    }
  }
  // Frames past the limit are only counted: one gives "... 1 more frame", three give "... 3 more
  // frames".
  if (hidden > 0)
    out += "\n    ... " + std::to_string(hidden) + (hidden == 1 ? " more frame" : " more frames");
  return out;
}

std::string describe_exception(Runtime& r, JSValueConst exception) {
  JSContext* ctx = r.context;
  // A run that failed for want of memory still needs a little to say so.
  JS_SetMemoryLimit(r.engine, static_cast<size_t>(-1));
  if (JS_IsError(ctx, exception)) {
    std::string message = to_text_or_empty(ctx, exception);
    // An Error whose text converts to empty still gets a name.
    if (message.empty()) message = "Error";
    JSValue stack = JS_GetPropertyStr(ctx, exception, "stack");
    if (JS_IsString(stack)) message += trim_stack(r, to_text_or_empty(ctx, stack));
    JS_FreeValue(ctx, stack);
    return message;
  }
  std::string shown;
  try {
    shown = inspect_value(ctx, exception);
  } catch (const std::exception&) {
    // Script code that throws while being printed: fall back to plain conversion.
    JS_FreeValue(ctx, JS_GetException(ctx));
    shown = to_text_or_empty(ctx, exception);
  }
  // run_jobs strips this 9-character prefix for non-Error rejections.
  return "Uncaught " + shown;
}

}  // namespace norv
