#include "engine/error_message.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "console/inspect.h"
#include "engine/call_sites.h"
#include "engine/js_value.h"
#include "engine/primordials.h"
#include "modules/common_js.h"

extern "C" {
// The engine hands every new error's frames to this hook (see cmake/quickjs.cmake).
extern void (*js_stack_hook)(JSContext* ctx, JSValueConst error_obj, JSValue frames);
}

namespace norv {
namespace {

// An own data property of an ordinary object, read without running any script
// code (the hook runs while the engine is throwing); undefined otherwise.
JSValue own_data(JSContext* ctx, JSValueConst object, const char* name) {
  JSAtom atom = JS_NewAtom(ctx, name);
  if (atom == JS_ATOM_NULL) return JS_UNDEFINED;
  JSPropertyDescriptor desc;
  int found = JS_GetOwnProperty(ctx, &desc, object, atom);
  JS_FreeAtom(ctx, atom);
  if (found <= 0) return JS_UNDEFINED;
  JS_FreeValue(ctx, desc.getter);
  JS_FreeValue(ctx, desc.setter);
  return desc.value;
}

// Error.stackTraceLimit when the script set a number; -1 for no limit.
long stack_trace_limit(JSContext* ctx) {
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue error = own_data(ctx, global, "Error");
  JSValue limit = JS_IsObject(error) ? own_data(ctx, error, "stackTraceLimit") : JS_UNDEFINED;
  JS_FreeValue(ctx, error);
  JS_FreeValue(ctx, global);
  if (!JS_IsNumber(limit)) return -1;
  double n = 0;
  JS_ToFloat64(ctx, &n, limit);
  if (std::isnan(n) || n <= 0) return 0;
  return n >= 1e6 ? -1 : static_cast<long>(n);
}

// Node's first line of a stack: "Name: message", or whichever of them is not empty.
std::string stack_header(JSContext* ctx, JSValueConst error) {
  Value name_value = take(ctx, JS_GetPropertyStr(ctx, error, "name"));
  Value message_value = take(ctx, JS_GetPropertyStr(ctx, error, "message"));
  std::string name = JS_IsUndefined(name_value.v) ? "Error" : to_text(ctx, name_value.v);
  std::string message = JS_IsUndefined(message_value.v) ? "" : to_text(ctx, message_value.v);
  if (name.empty()) return message;
  if (message.empty()) return name;
  return name + ": " + message;
}

// Error.prepareStackTrace(error, callSites): the call sites are made from the frame lines.
JSValue prepare_stack_trace(JSContext* ctx, JSValueConst prepare, JSValueConst error_ctor, JSValueConst error,
                            const std::string& frames) {
  Value sites = take(ctx, new_call_sites(ctx, frames));
  JSValueConst args[] = {error, sites.v};
  return JS_Call(ctx, prepare, error_ctor, 2, args);
}

// The first read of an error's stack formats it, as V8 does, so that a name or
// message set after construction shows in it.
JSValue js_stack_getter(JSContext* ctx, JSValueConst this_value, int, JSValueConst*, int, JSValue* data) {
  std::string frames = to_text(ctx, data[0]);
  while (!frames.empty() && frames.back() == '\n') frames.pop_back();
  Value global = take(ctx, JS_GetGlobalObject(ctx));
  Value error_ctor = take(ctx, JS_GetPropertyStr(ctx, global.v, "Error"));
  Value prepare = take(ctx, JS_IsObject(error_ctor.v) ? JS_GetPropertyStr(ctx, error_ctor.v, "prepareStackTrace")
                                                      : JS_UNDEFINED);
  Value result;
  if (JS_IsFunction(ctx, prepare.v)) {
    result = take(ctx, prepare_stack_trace(ctx, prepare.v, error_ctor.v, this_value, frames));
  } else {
    std::string text = stack_header(ctx, this_value);
    if (!frames.empty()) text += "\n" + frames;
    result = take(ctx, JS_NewStringLen(ctx, text.data(), text.size()));
  }
  // Kept as a plain value from now on; a frozen error just formats it again.
  if (JS_IsObject(this_value) &&
      JS_DefinePropertyValueStr(ctx, this_value, "stack", result.dup(), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0)
    JS_FreeValue(ctx, JS_GetException(ctx));
  return result.release();
}

JSValue js_stack_setter(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv) {
  if (!JS_IsObject(this_value)) return JS_UNDEFINED;
  JSValue value = JS_DupValue(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (JS_DefinePropertyValueStr(ctx, this_value, "stack", value, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0)
    return JS_EXCEPTION;
  return JS_UNDEFINED;
}

// Defines `stack` as a lazily formatted accessor over `frames` (taken); -1 with
// an exception pending when the object refuses it.
int define_lazy_stack(JSContext* ctx, JSValueConst error, JSValue frames) {
  JSValue getter = JS_NewCFunctionData(ctx, guarded_data<js_stack_getter>, 0, 0, 1, &frames);
  JSValue setter = JS_NewCFunction(ctx, guarded<js_stack_setter>, "stack", 1);
  JSAtom atom = JS_NewAtom(ctx, "stack");
  if (JS_IsException(getter) || JS_IsException(setter) || atom == JS_ATOM_NULL) {
    JS_FreeValue(ctx, getter);
    JS_FreeValue(ctx, setter);
    JS_FreeAtom(ctx, atom);
    return JS_DefinePropertyValueStr(ctx, error, "stack", frames, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  }
  JS_FreeValue(ctx, frames);
  int defined = JS_DefinePropertyGetSet(ctx, error, atom, getter, setter, JS_PROP_CONFIGURABLE | JS_PROP_THROW);
  JS_FreeAtom(ctx, atom);
  return defined;
}

// The first `limit` lines of `frames`; all of them when limit is -1.
std::string first_frames(std::string_view frames, long limit) {
  if (limit < 0) return std::string(frames);
  size_t end = 0;
  for (long n = 0; n < limit && end < frames.size(); ++n) {
    size_t line_end = frames.find('\n', end);
    end = line_end == std::string_view::npos ? frames.size() : line_end + 1;
  }
  return std::string(frames.substr(0, end));
}

// Set while Error.captureStackTrace makes its error: the hook hands the frames
// over as they are, before any limit and without running prepareStackTrace.
thread_local std::string* captured_frames = nullptr;

// Runs inside the engine while it builds an error: no script code runs here.
void stack_hook(JSContext* ctx, JSValueConst error, JSValue frames) {
  long limit = captured_frames ? -1 : stack_trace_limit(ctx);
  if (limit >= 0 || captured_frames) {
    const char* text = JS_ToCString(ctx, frames);
    if (text) {
      std::string kept = first_frames(text, limit);
      JS_FreeCString(ctx, text);
      JS_FreeValue(ctx, frames);
      if (captured_frames) {
        *captured_frames = std::move(kept);
        return;
      }
      frames = JS_NewStringLen(ctx, kept.data(), kept.size());
      if (JS_IsException(frames)) return;
    }
  }
  // A new error object takes the property; only running out of memory fails here.
  define_lazy_stack(ctx, error, frames);
}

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
  if (column <= width) return line;
  return line.substr(0, col_colon + 1) + std::to_string(column - width) + line.substr(end);
}

// Error.captureStackTrace(target[, constructor]): gives target a `stack` of the
// caller's frames, leaving out those down to `constructor`'s, as Node does.
JSValue js_capture_stack_trace(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 1 || !JS_IsObject(argv[0])) return JS_ThrowTypeError(ctx, "invalid argument");
  std::string frames;
  captured_frames = &frames;
  JSValue error = new_error(ctx, "");
  captured_frames = nullptr;
  if (JS_IsException(error)) return error;
  JS_FreeValue(ctx, error);
  // Past the "Error" line, the first frame is captureStackTrace itself.
  frames.erase(0, frame_start(frames));
  size_t cut = frames.find('\n');
  cut = cut == std::string::npos ? frames.size() : cut + 1;
  if (argc >= 2 && JS_IsFunction(ctx, argv[1])) {
    JSValue name_value = JS_GetPropertyStr(ctx, argv[1], "name");
    std::string name = JS_IsString(name_value) ? to_text_or_empty(ctx, name_value) : std::string();
    JS_FreeValue(ctx, name_value);
    size_t at = name.empty() ? std::string::npos : frames.find("    at " + name + " (", cut);
    if (at != std::string::npos) {
      size_t end = frames.find('\n', at);
      cut = end == std::string::npos ? frames.size() : end + 1;
    }
  }
  frames = first_frames(std::string_view(frames).substr(cut), stack_trace_limit(ctx));
  JSValue text = JS_NewStringLen(ctx, frames.data(), frames.size());
  if (JS_IsException(text)) return text;
  if (define_lazy_stack(ctx, argv[0], text) < 0) return JS_EXCEPTION;
  return JS_UNDEFINED;
}

}  // namespace

size_t frame_start(const std::string& stack) {
  size_t at = 0;
  while (at < stack.size()) {
    size_t first = stack.find_first_not_of(" \t", at);
    if (first != std::string::npos && stack.compare(first, 3, "at ") == 0) return at;
    size_t end = stack.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return stack.size();
}

void install_error_extras(JSContext* ctx) {
  js_stack_hook = stack_hook;
  static const JSCFunctionListEntry kErrorFunctions[] = {
      function_entry("captureStackTrace", 2, guarded<js_capture_stack_trace>, JS_PROP_C_W_E),
  };
  JSValue error = original_error_constructor(ctx);
  set_function_list(ctx, error, kErrorFunctions);
  // As in Node: ten frames unless a script asks for more.
  JS_DefinePropertyValueStr(ctx, error, "stackTraceLimit", JS_NewInt32(ctx, 10), JS_PROP_C_W_E);
  JS_FreeValue(ctx, error);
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
    if (shown < kMaxMessageFrames) {
      out += '\n';
      out += fix_frame(r, line);
      ++shown;
    } else {
      ++hidden;
    }
  }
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
    if (message.empty()) message = "Error";
    JSValue stack = JS_GetPropertyStr(ctx, exception, "stack");
    if (JS_IsString(stack)) {
      std::string text = to_text_or_empty(ctx, stack);
      message += trim_stack(r, text.substr(frame_start(text)));
    }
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
  return "Uncaught " + shown;
}

}  // namespace norv
