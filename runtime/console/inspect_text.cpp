// Primitives as the inspector shows them: strings quoted (and broken into lines when
// long), numbers with -0, bigints with their n, symbols with their description.
#include <cmath>
#include <cstdio>
#include <string>

#include "console/inspector.h"

namespace norv {
namespace inspect_detail {
namespace {

// Strings of at most kMinLineWidth units are never split across lines. Longer than
// kMaxStringLength units, a string is cut and followed by a count of what was left out.
constexpr size_t kMinLineWidth = 16;
constexpr size_t kMaxStringLength = 10000;

// Only ASCII letters, digits and underscore qualify, with no digit first. Keys holding "$" or
// non-ASCII characters are therefore quoted.
bool is_identifier(std::string_view s) {
  if (s.empty()) return false;
  auto word_start = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!word_start(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(), [&](char c) { return word_start(c) || (c >= '0' && c <= '9'); });
}

// Byte offset after the first `units` UTF-16 code units of UTF-8 text.
size_t prefix_bytes(std::string_view text, size_t units) {
  // A four-byte sequence costs two units, a surrogate pair, and is never split. For "a😀" with
  // units 2, "a" uses one unit and the emoji's two no longer fit, so 1 is returned. The min keeps
  // a truncated sequence from running past the end.
  size_t i = 0;
  while (i < text.size() && units > 0) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t width = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    size_t cost = width == 4 ? 2 : 1;
    if (cost > units) break;
    units -= cost;
    i = std::min(text.size(), i + width);
  }
  return i;
}

std::string format_string(Inspector& in, std::string_view text) {
  size_t length = js_length(text);
  std::string trailer;
  if (length > kMaxStringLength) {
    // For example, 10003 units leave the trailer "... 3 more characters".
    size_t remaining = length - kMaxStringLength;
    trailer = "... " + std::to_string(remaining) + " more character" + (remaining > 1 ? "s" : "");
    text = text.substr(0, prefix_bytes(text, kMaxStringLength));
    length = kMaxStringLength;
  }
  // Long text with line breaks is shown as one quoted piece per line.
  if (length > kMinLineWidth && static_cast<int>(length) > in.options.break_length - in.indentation - 4) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t nl = text.find('\n', start);
      size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
      lines.push_back(quote_js_string(text.substr(start, end - start)));
      start = end;
    }
    if (lines.size() > 1) return join(lines, " +\n" + repeat_spaces(in.indentation + 2)) + trailer;
  }
  return quote_js_string(text) + trailer;
}

}  // namespace

std::string format_primitive(Inspector& in, JSValueConst v) {
  JSContext* ctx = in.ctx;
  if (JS_IsString(v)) return format_string(in, to_text(ctx, v));
  if (JS_IsNumber(v)) {
    double d = 0;
    check(JS_ToFloat64(ctx, &d, v));
    // format_number keeps the sign of negative zero.
    return format_number(ctx, d);
  }
  if (JS_IsBigInt(ctx, v)) return to_text(ctx, v) + "n";
  if (JS_IsSymbol(v)) return symbol_text(ctx, v);
  return to_text(ctx, v);  // booleans, null, undefined
}

std::string symbol_text(JSContext* ctx, JSValueConst symbol) {
  Value description = take(ctx, JS_GetPropertyStr(ctx, symbol, "description"));
  if (JS_IsUndefined(description.v)) return "Symbol()";
  return "Symbol(" + to_text(ctx, description.v) + ")";
}

// Every byte that is not a continuation byte starts a code point. A lead byte of 0xF0 or above
// adds a second unit for the surrogate pair. For example, "é😀" is 6 bytes but 3 units.
size_t js_length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
    if (c >= 0xF0) ++n;
  }
  return n;
}


std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// __proto__ is bracketed and quoted so that it cannot read as the prototype setter. Non-enumerable
// keys are bracketed unquoted, identifiers stay bare, and any other key is quoted, as in 'a-b'.
std::string key_name(JSContext* ctx, JSAtom atom, bool enumerable) {
  Value key = take(ctx, JS_AtomToValue(ctx, atom));
  if (JS_IsSymbol(key.v)) return "[" + symbol_text(ctx, key.v) + "]";
  std::string s = to_text(ctx, key.v);
  if (s == "__proto__") return "['__proto__']";
  if (!enumerable) return "[" + s + "]";
  if (is_identifier(s)) return s;
  return quote_js_string(s);
}

}  // namespace inspect_detail

std::string quote_js_string(std::string_view text) {
  // Single quotes are the default. Double quotes are used when the text has a ' but no ", and
  // backticks when it has both but neither a backtick nor "${". Only a single-quote delimiter is
  // escaped inside, since the other delimiters are chosen only when absent from the text.
  char quote = '\'';
  if (text.find('\'') != std::string_view::npos) {
    if (text.find('"') == std::string_view::npos) {
      quote = '"';
    } else if (text.find('`') == std::string_view::npos && text.find("${") == std::string_view::npos) {
      quote = '`';
    }
  }
  static const char digits[] = "0123456789ABCDEF";
  std::string out(1, quote);
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    if (c == static_cast<unsigned char>(quote) && quote == '\'') {
      out += "\\'";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      unsigned char code = static_cast<unsigned char>(text[++i]);  // C1 control
      out += "\\x";
      out += digits[code >> 4];
      out += digits[code & 15];
    } else if (c == 0xED && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
      // A lone surrogate, which the engine hands out in this three-byte form.
      unsigned code = 0xD000u | ((static_cast<unsigned>(text[i + 1]) & 0x3Fu) << 6) |
                      (static_cast<unsigned>(text[i + 2]) & 0x3Fu);
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%x", code);
      out += buf;
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += quote;
  return out;
}

std::string format_number(JSContext* ctx, double number) {
  // ToString gives "0" for -0, so the sign is checked here first.
  if (number == 0 && std::signbit(number)) return "-0";
  Value v(ctx, JS_NewFloat64(ctx, number));
  return to_text(ctx, v.v);
}

}  // namespace norv
