/*
 * Splits JavaScript source into coarse tokens, each a view into the source, without building a
 * syntax tree. Each call to next skips spaces and comments, then reads one number, word, string,
 * template, regular expression or single punctuator. Two pieces of state carry across calls:
 * depth, the count of open braces, which is stamped on every token; and slash_divides, set by the
 * previous token to tell a division from a regular expression.
 */
#include "js_tokenizer.h"

namespace norv {
namespace {

// Bytes from 0x80 up count as identifier characters, so UTF-8 encoded names stay whole words.
bool is_identifier_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// After these words a "/" starts a regular expression, not a division.
bool keyword_before_expression(std::string_view word) {
  static constexpr std::string_view words[] = {"return", "typeof", "instanceof", "in",   "of",
                                               "new",    "delete", "void",       "throw", "case",
                                               "do",     "else",   "yield",      "await"};
  for (std::string_view w : words)
    if (word == w) return true;
  return false;
}

}  // namespace

JsTokenizer::JsTokenizer(std::string_view text) : source(text) {
  // A shebang line is a comment.
  if (source.substr(0, 2) == "#!") {
    // Leaves pos at the newline, which the space loop then skips.
    pos = source.find('\n');
    if (pos == std::string_view::npos) pos = source.size();
  }
}

JsToken JsTokenizer::next() {
  // Spaces and comments.
  while (pos < source.size()) {
    if (is_space(source[pos])) {
      ++pos;
    } else if (source.compare(pos, 2, "//") == 0) {
      while (pos < source.size() && source[pos] != '\n') ++pos;
    } else if (source.compare(pos, 2, "/*") == 0) {
      size_t end = source.find("*/", pos + 2);
      pos = end == std::string_view::npos ? source.size() : end + 2;
    } else {
      break;
    }
  }
  JsToken token;
  token.depth = depth;
  // At the end of the source the token keeps its default kind, which the template loop below
  // treats as End.
  if (pos >= source.size()) return token;

  size_t start = pos;
  char c = source[pos];
  // finish records what the token lets a following slash mean: after a value it divides, after an
  // operator or a keyword it starts a regular expression.
  auto finish = [&](JsToken::Kind kind, bool divides) {
    token.kind = kind;
    token.text = source.substr(start, pos - start);
    slash_divides = divides;
    return token;
  };

  // Letters, digits and dots are taken together, so 1.5, 0xFF and 10n are each one token, while
  // 1e-5 splits after "1e".
  if (c >= '0' && c <= '9') {
    while (pos < source.size() && (is_identifier_char(static_cast<unsigned char>(source[pos])) || source[pos] == '.'))
      ++pos;
    return finish(JsToken::Kind::Number, true);
  }
  if (is_identifier_char(static_cast<unsigned char>(c))) {
    while (pos < source.size() && is_identifier_char(static_cast<unsigned char>(source[pos]))) ++pos;
    return finish(JsToken::Kind::Identifier, !keyword_before_expression(source.substr(start, pos - start)));
  }
  if (c == '\'' || c == '"') {
    // A backslash skips the next character; an unterminated string ends at its line's newline,
    // which the token includes.
    for (++pos; pos < source.size() && source[pos] != c && source[pos] != '\n'; ++pos)
      if (source[pos] == '\\') ++pos;
    pos = pos < source.size() ? pos + 1 : source.size();
    return finish(JsToken::Kind::String, true);
  }
  if (c == '`') {
    // The whole literal is one token, substitutions included.
    for (++pos; pos < source.size() && source[pos] != '`'; ++pos) {
      if (source[pos] == '\\') {
        ++pos;
      } else if (source.compare(pos, 2, "${") == 0) {
        // Tokens inside ${...} are read recursively from depth 0, so the brace that takes depth
        // below zero is the one closing the substitution; nested templates and object literals
        // inside it are consumed whole.
        pos += 2;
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
    pos = pos < source.size() ? pos + 1 : source.size();
    return finish(JsToken::Kind::Template, true);
  }
  // A slash where a value is expected reads to the next slash outside a character class, then
  // takes the flags: /[/]x/g is one token. An unterminated one stops at the newline.
  if (c == '/' && !slash_divides) {
    bool in_class = false;
    for (++pos; pos < source.size() && source[pos] != '\n'; ++pos) {
      if (source[pos] == '\\') {
        ++pos;
      } else if (source[pos] == '[') {
        in_class = true;
      } else if (source[pos] == ']') {
        in_class = false;
      } else if (source[pos] == '/' && !in_class) {
        ++pos;
        break;
      }
    }
    while (pos < source.size() && is_identifier_char(static_cast<unsigned char>(source[pos]))) ++pos;
    return finish(JsToken::Kind::Regex, true);
  }
  // Any other character is a one-character punctuator, so === comes out as three tokens.
  ++pos;
  if (c == '{') ++depth;
  // A closing brace carries the depth after it closes, the same depth its opening brace was
  // stamped with.
  if (c == '}') {
    --depth;
    token.depth = depth;
  }
  // Only a closing ), ] or } lets a following slash divide.
  return finish(JsToken::Kind::Punctuator, c == ')' || c == ']' || c == '}');
}

}  // namespace norv
