// The script's console object and Node's util.format, which every console method uses.
#include "console/console.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

#include "builtins/builtins.h"
#include "console/inspect.h"
#include "core/runtime.h"
#include "engine/error_message.h"
#include "engine/js_value.h"
#include "host/console_output.h"
#include "process/process_object.h"

namespace norv {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// parseInt(text) with the default radix.
double parse_int(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int radix = 10;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    radix = 16;
    i += 2;
  }
  size_t start = i;
  double value = 0;
  while (i < s.size() && digit_value(s[i]) < radix) value = value * radix + digit_value(s[i++]);
  if (i == start) return std::nan("");
  return negative ? -value : value;
}

// parseFloat(text): the longest decimal literal at the start.
double parse_float(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (s.substr(i, 8) == "Infinity") return s[start] == '-' ? -INFINITY : INFINITY;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nan("");
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      i = j;
    }
  }
  return std::strtod(std::string(s.substr(start, i - start)).c_str(), nullptr);
}

bool is_builtin_constructor_name(std::string_view name) {
  static const std::string_view names[] = {
      "Object", "Function", "Array", "Number", "Boolean", "String", "Symbol", "BigInt", "Date", "RegExp",
      "Error", "AggregateError", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError",
      "URIError", "InternalError", "Promise", "Map", "Set", "WeakMap", "WeakSet", "WeakRef",
      "FinalizationRegistry", "ArrayBuffer", "SharedArrayBuffer", "DataView", "Int8Array", "Uint8Array",
      "Uint8ClampedArray", "Int16Array", "Uint16Array", "Int32Array", "Uint32Array", "Float32Array",
      "Float64Array", "BigInt64Array", "BigUint64Array", "Iterator"};
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

bool has_own(JSContext* ctx, JSValueConst obj, const char* name) {
  JSAtom atom = JS_NewAtom(ctx, name);
  if (atom == JS_ATOM_NULL) throw ScriptException();
  int rc = JS_GetOwnProperty(ctx, nullptr, obj, atom);
  JS_FreeAtom(ctx, atom);
  if (rc < 0) throw ScriptException();
  return rc > 0;
}

// Whether %s should inspect the object rather than call its toString: true when the
// toString it would get is a built-in one.
bool has_builtin_to_string(JSContext* ctx, JSValueConst obj) {
  {
    Atom to_primitive(ctx, well_known_symbol(ctx, "toPrimitive"));
    Value method = take(ctx, JS_GetProperty(ctx, obj, to_primitive.atom));
    if (JS_IsFunction(ctx, method.v)) return false;
  }
  {
    Value to_string = take(ctx, JS_GetPropertyStr(ctx, obj, "toString"));
    if (!JS_IsFunction(ctx, to_string.v)) return true;
  }
  if (has_own(ctx, obj, "toString")) return false;
  JSValue holder = JS_GetPrototype(ctx, obj);
  while (true) {
    Value current = take(ctx, holder);
    if (!JS_IsObject(current.v)) return true;
    if (has_own(ctx, current.v, "toString")) {
      JSAtom atom = JS_NewAtom(ctx, "constructor");
      JSPropertyDescriptor d;
      int rc = JS_GetOwnProperty(ctx, &d, current.v, atom);
      JS_FreeAtom(ctx, atom);
      if (rc < 0) throw ScriptException();
      if (rc == 0) return false;
      Value value = take(ctx, d.value);
      Value getter = take(ctx, d.getter);
      Value setter = take(ctx, d.setter);
      if (!JS_IsFunction(ctx, value.v)) return false;
      Value name = take(ctx, JS_GetPropertyStr(ctx, value.v, "name"));
      return JS_IsString(name.v) && is_builtin_constructor_name(to_text(ctx, name.v));
    }
    holder = JS_GetPrototype(ctx, current.v);
  }
}

std::string format_s(JSContext* ctx, JSValueConst arg) {
  if (JS_IsNumber(arg)) {
    double d = 0;
    if (JS_ToFloat64(ctx, &d, arg) < 0) throw ScriptException();
    return format_number(ctx, d);
  }
  if (JS_IsBigInt(ctx, arg)) return to_text(ctx, arg) + "n";
  if (JS_IsObject(arg) && !JS_IsFunction(ctx, arg) && has_builtin_to_string(ctx, arg)) {
    InspectOptions options;
    options.depth = 0;
    return inspect_with(ctx, arg, options);
  }
  if (JS_IsSymbol(arg)) return inspect_value(ctx, arg);
  return to_text(ctx, arg);
}

std::string format_d(JSContext* ctx, JSValueConst arg) {
  if (JS_IsBigInt(ctx, arg)) return to_text(ctx, arg) + "n";
  if (JS_IsSymbol(arg)) return "NaN";
  double d = 0;
  if (JS_ToFloat64(ctx, &d, arg) < 0) throw ScriptException();
  return format_number(ctx, d);
}

std::string format_i(JSContext* ctx, JSValueConst arg) {
  if (JS_IsBigInt(ctx, arg)) return to_text(ctx, arg) + "n";
  if (JS_IsSymbol(arg)) return "NaN";
  return format_number(ctx, parse_int(to_text(ctx, arg)));
}

std::string format_f(JSContext* ctx, JSValueConst arg) {
  if (JS_IsSymbol(arg)) return "NaN";
  return format_number(ctx, parse_float(to_text(ctx, arg)));
}

// JSON.stringify, with "[Circular]" for a cyclic value as Node prints it.
std::string format_j(JSContext* ctx, JSValueConst arg) {
  JSValue json = JS_JSONStringify(ctx, arg, JS_UNDEFINED, JS_UNDEFINED);
  if (JS_IsException(json)) {
    JSValue error = JS_GetException(ctx);
    bool circular = false;
    if (JS_IsError(ctx, error)) {
      JSValue message = JS_GetPropertyStr(ctx, error, "message");
      const char* text = JS_IsString(message) ? JS_ToCString(ctx, message) : nullptr;
      circular = text && std::string_view(text).find("circular") != std::string_view::npos;
      if (text) JS_FreeCString(ctx, text);
      JS_FreeValue(ctx, message);
    }
    if (circular) {
      JS_FreeValue(ctx, error);
      return "[Circular]";
    }
    JS_Throw(ctx, error);
    throw ScriptException();
  }
  Value text = take(ctx, json);
  if (JS_IsUndefined(text.v)) return "undefined";
  return to_text(ctx, text.v);
}

// Top-level arguments: strings as they are, anything else inspected.
std::string format_plain(JSContext* ctx, JSValueConst arg) {
  if (JS_IsString(arg)) return to_text(ctx, arg);
  return inspect_value(ctx, arg);
}

// The console's own state: the group depth (in spaces) in the runtime, and the
// labels of count and time on a plain object made when first needed.
int group_indent(JSContext* ctx) { return runtime_of(ctx).console_indent; }

void set_group_indent(JSContext* ctx, int n) { runtime_of(ctx).console_indent = n; }

// One console call is one write, indented by the open groups.
void emit(JSContext* ctx, FILE* stream, const std::string& text) {
  int indent = group_indent(ctx);
  std::string line;
  if (indent > 0) {
    std::string pad(static_cast<size_t>(indent), ' ');
    line = pad;
    for (char c : text) {
      line += c;
      if (c == '\n') line += pad;
    }
  } else {
    line = text;
  }
  line += '\n';
  if (!write_output(stream, line.data(), line.size())) output_failed(ctx, stream);
}

std::string label_of(JSContext* ctx, int argc, JSValueConst* argv) {
  if (argc == 0 || JS_IsUndefined(argv[0])) return "default";
  return to_text(ctx, argv[0]);
}

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Elapsed time as Node's console.timeEnd shows it: "1.234ms", "1.234s", "1:02.345 (m:ss.mmm)".
std::string format_duration(JSContext* ctx, double ms) {
  char buf[64];
  if (ms >= 60000) {
    auto total = static_cast<long long>(ms);
    long long hours = total / 3600000;
    long long minutes = (total % 3600000) / 60000;
    double seconds = std::fmod(ms, 60000.0) / 1000;
    if (hours > 0) {
      std::snprintf(buf, sizeof buf, "%lld:%02lld:%06.3f (h:mm:ss.mmm)", hours, minutes, seconds);
    } else {
      std::snprintf(buf, sizeof buf, "%lld:%06.3f (m:ss.mmm)", minutes, seconds);
    }
    return buf;
  }
  if (ms >= 1000) {
    std::snprintf(buf, sizeof buf, "%.3fs", ms / 1000);
    return buf;
  }
  return format_number(ctx, std::round(ms * 1000) / 1000) + "ms";
}

enum Method {
  kLog,
  kError,
  kDir,
  kTrace,
  kAssert,
  kGroup,
  kGroupEnd,
  kCount,
  kCountReset,
  kTime,
  kTimeLog,
  kTimeEnd,
  kTable,
};

// The labels of count and time: {counts, timers}, made on first use.
JSValueConst console_state(JSContext* ctx) {
  Runtime& r = runtime_of(ctx);
  if (JS_IsObject(r.console_state)) return r.console_state;
  Value state = take(ctx, JS_NewObjectProto(ctx, JS_NULL));
  check(JS_DefinePropertyValueStr(ctx, state.v, "counts", take(ctx, JS_NewObjectProto(ctx, JS_NULL)).release(),
                                  JS_PROP_C_W_E));
  check(JS_DefinePropertyValueStr(ctx, state.v, "timers", take(ctx, JS_NewObjectProto(ctx, JS_NULL)).release(),
                                  JS_PROP_C_W_E));
  r.console_state = state.release();
  return r.console_state;
}

// One entry of a label table; undefined when absent (timeEnd stores undefined to remove).
JSValue table_entry(JSContext* ctx, const char* table, const std::string& label) {
  Value entries = take(ctx, JS_GetPropertyStr(ctx, console_state(ctx), table));
  return JS_GetPropertyStr(ctx, entries.v, label.c_str());
}

void set_table_entry(JSContext* ctx, const char* table, const std::string& label, JSValue value) {
  Value entries = take(ctx, JS_GetPropertyStr(ctx, console_state(ctx), table));
  if (JS_SetPropertyStr(ctx, entries.v, label.c_str(), value) < 0) throw ScriptException();
}

void run_method(JSContext* ctx, int argc, JSValueConst* argv, int method) {
  switch (method) {
    case kLog:
      emit(ctx, stdout, format_values(ctx, argc, argv));
      return;
    case kError:
      emit(ctx, stderr, format_values(ctx, argc, argv));
      return;
    case kDir: {
      InspectOptions options;
      if (argc > 1 && JS_IsObject(argv[1])) read_inspect_options(ctx, argv[1], options);
      emit(ctx, stdout, inspect_with(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, options));
      return;
    }
    case kTable: {
      // The drawing is script code; data that is not an object is logged as is.
      Value module = take(ctx, require_builtin(ctx, "internal/console_table"));
      Value draw = take(ctx, JS_GetPropertyStr(ctx, module.v, "table"));
      JSValueConst args[] = {argc > 0 ? argv[0] : JS_UNDEFINED, argc > 1 ? argv[1] : JS_UNDEFINED};
      Value text = take(ctx, JS_Call(ctx, draw.v, JS_UNDEFINED, 2, args));
      emit(ctx, stdout, JS_IsString(text.v) ? to_text(ctx, text.v) : format_values(ctx, argc, argv));
      return;
    }
    case kTrace: {  // "Trace: message" and the caller's frames, on standard error
      std::string message = format_values(ctx, argc, argv);
      Value error = take(ctx, new_error(ctx, ""));
      Value stack = take(ctx, JS_GetPropertyStr(ctx, error.v, "stack"));
      std::string text = message.empty() ? "Trace" : "Trace: " + message;
      if (JS_IsString(stack.v)) {
        std::string frames = to_text(ctx, stack.v);
        frames.erase(0, frame_start(frames));
        // The first frame is console.trace itself.
        size_t first_end = frames.find('\n');
        std::string_view first(frames.data(), first_end == std::string::npos ? frames.size() : first_end);
        if (first.ends_with("(native)")) frames.erase(0, first_end == std::string::npos ? frames.size() : first_end + 1);
        while (!frames.empty() && frames.back() == '\n') frames.pop_back();
        if (!frames.empty()) text += "\n" + frames;
      }
      emit(ctx, stderr, text);
      return;
    }
    case kAssert: {
      int ok = argc > 0 ? JS_ToBool(ctx, argv[0]) : 0;
      if (ok < 0) throw ScriptException();
      if (ok) return;
      // Node puts the first argument into the text as a string, then formats the rest after it.
      if (argc <= 1) {
        emit(ctx, stderr, "Assertion failed");
        return;
      }
      std::vector<JSValueConst> args(argv + 1, argv + argc);
      std::string head = "Assertion failed: " + to_text(ctx, argv[1]);
      Value head_value = take(ctx, JS_NewStringLen(ctx, head.data(), head.size()));
      args[0] = head_value.v;
      emit(ctx, stderr, format_values(ctx, static_cast<int>(args.size()), args.data()));
      return;
    }
    case kGroup:
      if (argc > 0) emit(ctx, stdout, format_values(ctx, argc, argv));
      set_group_indent(ctx, group_indent(ctx) + 2);
      return;
    case kGroupEnd:
      set_group_indent(ctx, std::max(0, group_indent(ctx) - 2));
      return;
    case kCount: {
      std::string label = label_of(ctx, argc, argv);
      Value previous = take(ctx, table_entry(ctx, "counts", label));
      int64_t count = 0;
      if (!JS_IsUndefined(previous.v) && JS_ToInt64(ctx, &count, previous.v) < 0) throw ScriptException();
      set_table_entry(ctx, "counts", label, JS_NewInt64(ctx, ++count));
      emit(ctx, stdout, label + ": " + std::to_string(count));
      return;
    }
    case kCountReset:
      set_table_entry(ctx, "counts", label_of(ctx, argc, argv), JS_NewInt32(ctx, 0));
      return;
    case kTime: {
      std::string label = label_of(ctx, argc, argv);
      Value previous = take(ctx, table_entry(ctx, "timers", label));
      if (!JS_IsUndefined(previous.v)) {
        emit(ctx, stderr, "Warning: Label '" + label + "' already exists for console.time()");
        return;
      }
      set_table_entry(ctx, "timers", label, JS_NewFloat64(ctx, now_ms()));
      return;
    }
    case kTimeLog:
    case kTimeEnd: {
      std::string label = label_of(ctx, argc, argv);
      Value start = take(ctx, table_entry(ctx, "timers", label));
      if (JS_IsUndefined(start.v)) {
        emit(ctx, stderr,
             "Warning: No such label '" + label + "' for console." + (method == kTimeEnd ? "timeEnd()" : "timeLog()"));
        return;
      }
      double started = 0;
      if (JS_ToFloat64(ctx, &started, start.v) < 0) throw ScriptException();
      std::string text = label + ": " + format_duration(ctx, now_ms() - started);
      if (method == kTimeLog && argc > 1) {
        text += ' ';
        text += format_values(ctx, argc - 1, argv + 1);
      }
      if (method == kTimeEnd) set_table_entry(ctx, "timers", label, JS_UNDEFINED);
      emit(ctx, stdout, text);
      return;
    }
    default:
      return;
  }
}

JSValue console_method(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int method) {
  return guard(ctx, [&] {
    run_method(ctx, argc, argv, method);
    return JS_UNDEFINED;
  });
}

}  // namespace

std::string format_values(JSContext* ctx, int argc, JSValueConst* argv) {
  std::string out;
  int a = 0;
  std::string_view separator;
  if (argc > 0 && JS_IsString(argv[0])) {
    std::string format = to_text(ctx, argv[0]);
    if (argc == 1) return format;
    size_t last = 0;
    bool consumed = false;
    for (size_t i = 0; i + 1 < format.size(); ++i) {
      if (format[i] != '%') continue;
      char next = format[++i];
      if (a + 1 == argc) {
        if (next == '%') {
          out.append(format, last, i - last);
          last = i + 1;
          consumed = true;
        }
        continue;
      }
      std::string piece;
      switch (next) {
        case 's': piece = format_s(ctx, argv[++a]); break;
        case 'd': piece = format_d(ctx, argv[++a]); break;
        case 'i': piece = format_i(ctx, argv[++a]); break;
        case 'f': piece = format_f(ctx, argv[++a]); break;
        case 'j': piece = format_j(ctx, argv[++a]); break;
        case 'O': piece = inspect_value(ctx, argv[++a]); break;
        case 'o': {
          InspectOptions options;
          options.depth = 4;
          options.show_hidden = true;
          piece = inspect_with(ctx, argv[++a], options);
          break;
        }
        case 'c': ++a; break;  // CSS for browsers: consumed, not shown
        case '%':
          out.append(format, last, i - last);
          last = i + 1;
          consumed = true;
          continue;
        default:
          continue;
      }
      out.append(format, last, i - 1 - last);
      out += piece;
      last = i + 1;
      consumed = true;
    }
    if (consumed) {
      ++a;
      separator = " ";
      if (last < format.size()) out.append(format, last, std::string::npos);
    }
  }
  for (; a < argc; ++a) {
    out += separator;
    out += format_plain(ctx, argv[a]);
    separator = " ";
  }
  return out;
}

void install_console(JSContext* ctx) {
  // Enumerable, as in Node, so that printing console lists its methods; each
  // function is made when first used.
  static const JSCFunctionListEntry kMethods[] = {
      function_entry("log", 0, console_method, kLog, JS_PROP_C_W_E),
      function_entry("info", 0, console_method, kLog, JS_PROP_C_W_E),
      function_entry("debug", 0, console_method, kLog, JS_PROP_C_W_E),
      function_entry("error", 0, console_method, kError, JS_PROP_C_W_E),
      function_entry("warn", 0, console_method, kError, JS_PROP_C_W_E),
      function_entry("dir", 0, console_method, kDir, JS_PROP_C_W_E),
      function_entry("trace", 0, console_method, kTrace, JS_PROP_C_W_E),
      function_entry("assert", 0, console_method, kAssert, JS_PROP_C_W_E),
      function_entry("group", 0, console_method, kGroup, JS_PROP_C_W_E),
      function_entry("groupCollapsed", 0, console_method, kGroup, JS_PROP_C_W_E),
      function_entry("groupEnd", 0, console_method, kGroupEnd, JS_PROP_C_W_E),
      function_entry("count", 0, console_method, kCount, JS_PROP_C_W_E),
      function_entry("countReset", 0, console_method, kCountReset, JS_PROP_C_W_E),
      function_entry("time", 0, console_method, kTime, JS_PROP_C_W_E),
      function_entry("timeLog", 0, console_method, kTimeLog, JS_PROP_C_W_E),
      function_entry("timeEnd", 0, console_method, kTimeEnd, JS_PROP_C_W_E),
      function_entry("table", 0, console_method, kTable, JS_PROP_C_W_E),
  };
  Value console = take(ctx, JS_NewObject(ctx));
  set_function_list(ctx, console.v, kMethods);
  JSAtom tag = well_known_symbol(ctx, "toStringTag");
  if (tag != JS_ATOM_NULL) {
    JS_DefinePropertyValue(ctx, console.v, tag, JS_NewString(ctx, "console"), JS_PROP_CONFIGURABLE);
    JS_FreeAtom(ctx, tag);
  }
  Value global = take(ctx, JS_GetGlobalObject(ctx));
  check(JS_DefinePropertyValueStr(ctx, global.v, "console", console.release(), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE));
}

}  // namespace norv
