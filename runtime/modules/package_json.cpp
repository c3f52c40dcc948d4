/*
 * Turns the text of a package.json into a PackageJson. A recursive-descent Parser builds a
 * JsonValue tree, and then the top-level "name", "main" and "type" strings and the "exports" and
 * "imports" values are taken from that tree. The Parser holds the text, the read position `at`,
 * the first error and the nesting depth. Each call to value dispatches on the next character and
 * moves `at` past what it read. Any failure leaves every field unset except `error`, which holds
 * the first message and its position.
 */
#include "modules/package_json.h"

#include <cstdint>

namespace norv {
namespace {

struct Parser {
  std::string_view text;
  size_t at = 0;
  // Only the first failure is recorded; callers that return false after it do not overwrite it.
  std::string error;
  // Counts the value calls currently open; above 512 the parse fails, which bounds the recursion.
  int depth = 0;

  // Always returns false, so that callers can write `return fail(...)`.
  bool fail(const char* what) {
    if (error.empty()) error = std::string(what) + " at position " + std::to_string(at);
    return false;
  }
  void skip_space() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  }
  bool literal(std::string_view word) {
    if (text.substr(at, word.size()) != word) return fail("Unexpected token");
    at += word.size();
    return true;
  }
  // Writes `c` as 1 to 4 UTF-8 bytes; for example 0xE9 is below 0x800, so it becomes 0xC3 0xA9.
  static void put_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Reads exactly four hex digits at `at`, in either case; "00e9" gives 0xE9.
  bool hex4(uint32_t& out) {
    if (at + 4 > text.size()) return fail("Bad escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text[at++];
      out <<= 4;
      if (c >= '0' && c <= '9') out |= c - '0';
      else if (c >= 'a' && c <= 'f') out |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') out |= c - 'A' + 10;
      else return fail("Bad escape");
    }
    return true;
  }
  bool string(std::string& out) {
    ++at;  // the opening quote
    while (at < text.size()) {
      char c = text[at++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return fail("Bad control character in string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last character ends the loop, so the string is reported as
      // unterminated.
      if (at >= text.size()) break;
      char e = text[at++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t c1 = 0;
          if (!hex4(c1)) return false;
          if (c1 >= 0xD800 && c1 < 0xDC00 && text.substr(at, 2) == "\\u") {
            size_t back = at;
            at += 2;
            uint32_t c2 = 0;
            if (!hex4(c2)) return false;
            if (c2 >= 0xDC00 && c2 < 0xE000) c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
            else at = back;
          }
          put_utf8(out, c1);
          break;
        }
        default: return fail("Bad escaped character");
      }
    }
    return fail("Unterminated string");
  }
  // Accepts any run of digits, '.', 'e', 'E', '+' and '-' without checking the number grammar, so
  // "1e+-5" passes; no numeric value is stored.
  bool number() {
    size_t start = at;
    if (at < text.size() && text[at] == '-') ++at;
    while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == '.' || text[at] == 'e' ||
                                text[at] == 'E' || text[at] == '+' || text[at] == '-'))
      ++at;
    // Fails only when nothing was consumed, for example at an unexpected letter.
    return at > start || fail("Unexpected token");
  }
  bool value(JsonValue& out) {
    if (++depth > 512) return fail("Too deeply nested");
    skip_space();
    if (at >= text.size()) return fail("Unexpected end of JSON input");
    bool ok = true;
    switch (text[at]) {
      case '"': out.kind = JsonValue::Kind::String; ok = string(out.string); break;
      case 'n': out.kind = JsonValue::Kind::Null; ok = literal("null"); break;
      // true and false become Kind::Other; which one it was is not kept.
      case 't': out.kind = JsonValue::Kind::Other; ok = literal("true"); break;
      case 'f': out.kind = JsonValue::Kind::Other; ok = literal("false"); break;
      case '{': {
        out.kind = JsonValue::Kind::Object;
        ++at;
        skip_space();
        if (at < text.size() && text[at] == '}') { ++at; break; }
        for (;;) {
          skip_space();
          if (at >= text.size() || text[at] != '"') return fail("Expected property name");
          std::string key;
          if (!string(key)) return false;
          skip_space();
          if (at >= text.size() || text[at] != ':') return fail("Expected ':'");
          ++at;
          JsonValue member;
          if (!value(member)) return false;
          // A repeated key keeps the last value, in the first key's place.
          bool replaced = false;
          for (auto& [k, v] : out.members)
            if (k == key) { v = std::move(member); replaced = true; break; }
          if (!replaced) out.members.emplace_back(std::move(key), std::move(member));
          skip_space();
          if (at < text.size() && text[at] == ',') { ++at; continue; }
          if (at < text.size() && text[at] == '}') { ++at; break; }
          return fail("Expected ',' or '}'");
        }
        break;
      }
      case '[': {
        out.kind = JsonValue::Kind::Array;
        ++at;
        skip_space();
        if (at < text.size() && text[at] == ']') { ++at; break; }
        for (;;) {
          // The item is added first so that value fills it in place.
          out.items.emplace_back();
          if (!value(out.items.back())) return false;
          skip_space();
          if (at < text.size() && text[at] == ',') { ++at; continue; }
          if (at < text.size() && text[at] == ']') { ++at; break; }
          return fail("Expected ',' or ']'");
        }
        break;
      }
      default: out.kind = JsonValue::Kind::Other; ok = number(); break;
    }
    --depth;
    return ok;
  }
};

// Gives null when the key is missing or its value is not a string, so "main": 5 is ignored.
const std::string* string_member(const JsonValue& object, std::string_view key) {
  const JsonValue* v = object.member(key);
  return v && v->kind == JsonValue::Kind::String ? &v->string : nullptr;
}

}  // namespace

// Searches the members in order; because the parser merges repeated keys, at most one member can
// match.
const JsonValue* JsonValue::member(std::string_view key) const {
  for (const auto& [k, v] : members)
    if (k == key) return &v;
  return nullptr;
}

PackageJson parse_package_json(std::string_view text) {
  // A UTF-8 byte order mark at the start is skipped, so a file saved with one still parses.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Parser p{text, 0, {}, 0};
  JsonValue root;
  PackageJson out;
  if (p.value(root)) {
    p.skip_space();
    // Any text after the root value is an error: "{}x" fails at position 2.
    if (p.at != text.size()) p.fail("Unexpected non-whitespace character after JSON");
  }
  if (!p.error.empty()) {
    out.error = p.error;
    return out;
  }
  // A root that is valid JSON but not an object gives an empty PackageJson with no error.
  if (root.kind != JsonValue::Kind::Object) return out;
  if (const std::string* s = string_member(root, "name")) out.name = *s;
  if (const std::string* s = string_member(root, "main")) out.main = *s;
  if (const std::string* s = string_member(root, "type")) out.type = *s;
  // The const_cast is sound because `root` is a local non-const object; moving the value hands
  // over its tree without a copy.
  if (JsonValue* v = const_cast<JsonValue*>(root.member("exports"))) out.exports = std::move(*v);
  if (JsonValue* v = const_cast<JsonValue*>(root.member("imports"))) out.imports = std::move(*v);
  return out;
}

}  // namespace norv
