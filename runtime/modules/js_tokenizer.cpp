/*
 * Splits JavaScript source into tokens in one forward pass, without building a tree. next() skips
 * spaces and comments, reads one token, and records the brace depth and whether that token ends an
 * expression; that flag decides whether the next "/" is a division or a regular expression.
 * Template substitutions are read by calling next() recursively with the depth saved and reset.
 * next_top_level_word() moves the same position and state, reading simple tokens inline and
 * handing strings, templates, comments and slashes to next().
 */
#include "modules/js_tokenizer.h"

#include <array>
#include <cstring>

namespace norv {
namespace {

// Byte classes, looked up once per byte: module sources can be megabytes long.
constexpr unsigned char kIdentifier = 1;
constexpr unsigned char kSpace = 2;

// Bytes from 0x80 up count as name characters, so a multi-byte UTF-8 character never splits an
// identifier.
constexpr std::array<unsigned char, 256> make_classes() {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
        c >= 0x80)
      classes[c] |= kIdentifier;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') classes[c] |= kSpace;
  }
  return classes;
}

constexpr std::array<unsigned char, 256> kClasses = make_classes();

bool is_identifier_char(char c) { return kClasses[static_cast<unsigned char>(c)] & kIdentifier; }

// After these words a "/" starts a regular expression, not a division.
bool keyword_before_expression(std::string_view word) {
  // Switching on the length first rejects most words without comparing bytes.
  const char* w = word.data();
  switch (word.size()) {
    case 2: return std::memcmp(w, "in", 2) == 0 || std::memcmp(w, "of", 2) == 0 || std::memcmp(w, "do", 2) == 0;
    case 3: return std::memcmp(w, "new", 3) == 0;
    case 4: return std::memcmp(w, "void", 4) == 0 || std::memcmp(w, "case", 4) == 0 || std::memcmp(w, "else", 4) == 0;
    case 5: return std::memcmp(w, "throw", 5) == 0 || std::memcmp(w, "yield", 5) == 0 || std::memcmp(w, "await", 5) == 0;
    case 6: return std::memcmp(w, "return", 6) == 0 || std::memcmp(w, "typeof", 6) == 0 || std::memcmp(w, "delete", 6) == 0;
    case 10: return std::memcmp(w, "instanceof", 10) == 0;
    default: return false;
  }
}

}  // namespace

JsTokenizer::JsTokenizer(std::string_view text) : source(text) {
  // A shebang line is a comment.
  if (source.substr(0, 2) == "#!") {
    // pos stays on the newline, which next() then skips as space; a source that is only a shebang
    // starts at its end.
    pos = source.find('\n');
    if (pos == std::string_view::npos) pos = source.size();
  }
}

JsToken JsTokenizer::next() {
  const char* s = source.data();
  const size_t size = source.size();
  // Spaces and comments.
  while (pos < size) {
    const char c = s[pos];
    if (kClasses[static_cast<unsigned char>(c)] & kSpace) {
      ++pos;
    } else if (c == '/' && pos + 1 < size && s[pos + 1] == '/') {
      const void* line_end = std::memchr(s + pos, '\n', size - pos);
      pos = line_end ? static_cast<size_t>(static_cast<const char*>(line_end) - s) : size;
    } else if (c == '/' && pos + 1 < size && s[pos + 1] == '*') {
      size_t end = source.find("*/", pos + 2);
      // An unclosed block comment takes the rest of the source.
      pos = end == std::string_view::npos ? size : end + 2;
    } else {
      break;
    }
  }
  JsToken token;
  token.depth = depth;
  if (pos >= size) return token;

  size_t start = pos;
  char c = s[pos];
  auto finish = [&](JsToken::Kind kind, bool divides) {
    token.kind = kind;
    // An escape at the very end steps past it.
    token.text = std::string_view(s + start, (pos < size ? pos : size) - start);
    slash_divides = divides;
    return token;
  };

  // A number takes every name character and dot after its first digit, so "3.14", "0x1F" and "1e5"
  // are each one token.
  if (c >= '0' && c <= '9') {
    while (pos < size && (is_identifier_char(s[pos]) || s[pos] == '.')) ++pos;
    return finish(JsToken::Kind::Number, true);
  }
  if (is_identifier_char(c)) {
    while (pos < size && is_identifier_char(s[pos])) ++pos;
    // After most names a slash divides; after words such as return or typeof it opens a regex, as
    // in "return /x/".
    return finish(JsToken::Kind::Identifier, !keyword_before_expression(std::string_view(s + start, pos - start)));
  }
  if (c == '\'' || c == '"') {
    // A backslash skips the byte after it, so an escaped quote does not end the string; an
    // unclosed string ends at its newline, which the token includes.
    for (++pos; pos < size && s[pos] != c && s[pos] != '\n'; ++pos)
      if (s[pos] == '\\') ++pos;
    pos = pos < size ? pos + 1 : size;
    return finish(JsToken::Kind::String, true);
  }
  if (c == '`') {
    // The whole literal is one token, substitutions included.
    for (++pos; pos < size && s[pos] != '`'; ++pos) {
      if (s[pos] == '\\') {
        ++pos;
      } else if (s[pos] == '$' && pos + 1 < size && s[pos + 1] == '{') {
        pos += 2;
        // Within ${ the depth restarts at 0, so the first "}" taking it below 0 closes the
        // substitution once any nested braces have balanced; slash_divides is cleared because an
        // expression starts there.
        int saved_depth = depth;
        depth = 0;
        slash_divides = false;
        for (JsToken inner = next(); inner.kind != JsToken::Kind::End; inner = next()) {
          if (inner.kind == JsToken::Kind::Punctuator && inner.text == "}" && depth < 0) break;
        }
        depth = saved_depth;
        --pos;  // the loop steps over the closing brace
      }
    }
    pos = pos < size ? pos + 1 : size;
    return finish(JsToken::Kind::Template, true);
  }
  if (c == '/' && !slash_divides) {
    bool in_class = false;
    // The scan stops at an unescaped slash outside a [...] class, or at a newline; flags such as
    // gi then join the token.
    for (++pos; pos < size && s[pos] != '\n'; ++pos) {
      if (s[pos] == '\\') {
        ++pos;
      } else if (s[pos] == '[') {
        in_class = true;
      } else if (s[pos] == ']') {
        in_class = false;
      } else if (s[pos] == '/' && !in_class) {
        ++pos;
        break;
      }
    }
    while (pos < size && is_identifier_char(s[pos])) ++pos;
    return finish(JsToken::Kind::Regex, true);
  }
  ++pos;
  // An opening brace keeps the depth before it and a closing one takes the depth after it, so
  // matching braces share a depth: in "{ }" at the top both are 0.
  if (c == '{') ++depth;
  if (c == '}') {
    --depth;
    token.depth = depth;
  }
  return finish(JsToken::Kind::Punctuator, c == ')' || c == ']' || c == '}');
}

JsToken JsTokenizer::next_top_level_word() {
  const char* s = source.data();
  const size_t size = source.size();
  // The token before the one the caller last got was no "." either.
  bool after_dot = false;
  // Spaces, names, numbers and one-byte punctuators are read here as next()
  // reads them; strings, templates, comments and slashes are left to next().
  while (pos < size) {
    const char c = s[pos];
    const unsigned char kind = kClasses[static_cast<unsigned char>(c)];
    if (kind & kSpace) {
      ++pos;
    } else if (c >= '0' && c <= '9') {
      while (pos < size && (is_identifier_char(s[pos]) || s[pos] == '.')) ++pos;
      slash_divides = true;
      after_dot = false;
    } else if (kind & kIdentifier) {
      const size_t start = pos;
      while (pos < size && is_identifier_char(s[pos])) ++pos;
      const std::string_view word(s + start, pos - start);
      slash_divides = !keyword_before_expression(word);
      if (depth == 0 && !after_dot) return {JsToken::Kind::Identifier, word, 0};
      after_dot = false;
    } else if (c == '\'' || c == '"' || c == '`' || c == '/') {
      // A slash here may open a comment; next() then skips it and returns the token after, which
      // may be a top-level name or a brace it counts itself.
      JsToken token = next();
      if (token.kind == JsToken::Kind::End) return token;
      if (token.kind == JsToken::Kind::Identifier && token.depth == 0 && !after_dot) return token;
      after_dot = token.kind == JsToken::Kind::Punctuator && token.text == ".";
    } else {
      ++pos;
      if (c == '{') ++depth;
      if (c == '}') --depth;
      slash_divides = c == ')' || c == ']' || c == '}';
      after_dot = c == '.';
    }
  }
  return {JsToken::Kind::End, {}, depth};
}

}  // namespace norv
