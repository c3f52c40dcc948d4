// Node's util.format, which every console method and util.format itself use: the
// %s %d %i %f %j %o %O %c %% conversions, and the other arguments inspected.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/inspect.h"
#include "engine/js_value.h"

namespace norv {
namespace {

// Only the six ASCII whitespace characters count; other whitespace that parseInt skips is not
// skipped here.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Any character that is not a letter or digit maps to 99, above every radix used, so the digit
// loops stop there; a letter past the radix stops them too, e.g. 'a' is 10, not below radix 10.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// parseInt(text) with the default radix.
double parse_int(std::string_view s) {
  // Steps in order: leading whitespace, one sign, an optional 0x prefix, then the longest run of
  // digits in the radix. For example "  -0x1Fz" gives radix 16, digits 1 and F, value 31, stop at
  // z, result -31.
  size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int radix = 10;
  // The prefix needs two characters, so a bare "0" stays decimal; "0x" with nothing after it
  // leaves no digits and gives NaN.
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    radix = 16;
    i += 2;
  }
  size_t start = i;
  double value = 0;
  while (i < s.size() && digit_value(s[i]) < radix) value = value * radix + digit_value(s[i++]);
  // No digit read (empty text, "abc", "+") means NaN, as parseInt gives.
  if (i == start) return std::nan("");
  return negative ? -value : value;
}

// parseFloat(text): the longest decimal literal at the start.
double parse_float(std::string_view s) {
  // Finds where the literal ends and lets strtod convert exactly that span, so trailing text such
  // as "px" in "3.5e2px" is left out and the result is 350.
  size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // s[start] is the sign if there was one, else the 'I' itself, so only a leading '-' gives
  // -Infinity.
  if (s.substr(i, 8) == "Infinity") return s[start] == '-' ? -INFINITY : INFINITY;
  // Digits on both sides of the point are counted together: ".5" and "5." parse, a lone "." gives
  // NaN.
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nan("");
  // An exponent is taken only when a digit follows it: "1e" and "1e+" stop before the 'e' and give
  // 1.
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

// A null descriptor makes JS_GetOwnProperty report only whether the property exists.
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
    // An object with a callable Symbol.toPrimitive is converted to text, not inspected.
    Atom to_primitive(ctx, well_known_symbol(ctx, "toPrimitive"));
    Value method = take(ctx, JS_GetProperty(ctx, obj, to_primitive.atom));
    if (JS_IsFunction(ctx, method.v)) return false;
  }
  {
    Value to_string = take(ctx, JS_GetPropertyStr(ctx, obj, "toString"));
    if (!JS_IsFunction(ctx, to_string.v)) return true;
  }
  // An own toString always counts as user code, whatever function it holds.
  if (has_own(ctx, obj, "toString")) return false;
  // Walks the prototype chain to the first object that owns toString; reaching the end of the
  // chain without one means inspect.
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
      // All three fields are taken so whichever the engine filled are freed on every return.
      Value value = take(ctx, d.value);
      Value getter = take(ctx, d.getter);
      Value setter = take(ctx, d.setter);
      if (!JS_IsFunction(ctx, value.v)) return false;
      Value name = take(ctx, JS_GetPropertyStr(ctx, value.v, "name"));
      // The holder counts as built-in only when its own constructor is a function whose name is a
      // string in the list above; a missing or non-function constructor means call toString.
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
  // Functions skip inspection and go through to_text; other objects with a built-in toString are
  // inspected at depth 0.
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
  // Converting a Symbol to a number throws in JavaScript, so %d, %i and %f print NaN for it
  // instead.
  if (JS_IsSymbol(arg)) return "NaN";
  double d = 0;
  if (JS_ToFloat64(ctx, &d, arg) < 0) throw ScriptException();
  return format_number(ctx, d);
}

std::string format_i(JSContext* ctx, JSValueConst arg) {
  if (JS_IsBigInt(ctx, arg)) return to_text(ctx, arg) + "n";
  if (JS_IsSymbol(arg)) return "NaN";
  // Goes through the argument's text, so "42.9" gives 42 and "0x10" gives 16.
  return format_number(ctx, parse_int(to_text(ctx, arg)));
}

std::string format_f(JSContext* ctx, JSValueConst arg) {
  if (JS_IsSymbol(arg)) return "NaN";
  return format_number(ctx, parse_float(to_text(ctx, arg)));
}

// JSON.stringify, with "[Circular]" for a cyclic value as Node prints it.
std::string format_j(JSContext* ctx, JSValueConst arg) {
  JSValue json = JS_JSONStringify(ctx, arg, JS_UNDEFINED, JS_UNDEFINED);
  // A cyclic value is recognised only by "circular" in the error's message; any other error is put
  // back as the pending exception and thrown on.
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
  // JSON.stringify gives undefined for undefined or a function, shown as the word.
  if (JS_IsUndefined(text.v)) return "undefined";
  return to_text(ctx, text.v);
}

// Top-level arguments: strings as they are, anything else inspected.
std::string format_plain(JSContext* ctx, JSValueConst arg) {
  if (JS_IsString(arg)) return to_text(ctx, arg);
  return inspect_value(ctx, arg);
}

}  // namespace

std::string format_values(JSContext* ctx, int argc, JSValueConst* argv) {
  std::string out;
  int a = 0;
  std::string_view separator;
  // Conversions apply only when the first argument is a string; a lone string comes back
  // unchanged, so "%%" stays "%%".
  if (argc > 0 && JS_IsString(argv[0])) {
    std::string format = to_text(ctx, argv[0]);
    if (argc == 1) return format;
    size_t last = 0;
    bool consumed = false;
    // The bound stops one short of the end, so a trailing lone '%' is never read as a conversion
    // and stays in the text.
    for (size_t i = 0; i + 1 < format.size(); ++i) {
      if (format[i] != '%') continue;
      char next = format[++i];
      // Once the arguments run out, only %% still collapses; other conversions stay as written,
      // e.g. ("%s %s", "x") gives "x %s".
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
        // Falls through to the append below, so the text before %c is still copied.
        case 'c': ++a; break;  // CSS for browsers: consumed, not shown
        case '%':
          out.append(format, last, i - last);
          last = i + 1;
          consumed = true;
          continue;
        // An unknown conversion such as "%x" stays in the text and takes no argument.
        default:
          continue;
      }
      // i - 1 - last leaves out the '%' at i - 1 and the conversion letter at i.
      out.append(format, last, i - 1 - last);
      out += piece;
      last = i + 1;
      consumed = true;
    }
    // When nothing matched, a stays 0 and the format string is printed raw as the first plain
    // argument; otherwise a moves past the last argument used. For example ("100%%", 1) gives
    // "100% 1".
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

}  // namespace norv
