/*
 * Decides whether a source is an ES module with a light token scan instead of a parse. A text
 * search first drops sources that hold neither word. Otherwise Scanner walks the text past blanks,
 * comments, strings, regular expressions and template text, while is_es_module tracks brace depth,
 * open template substitutions and whether a "/" would divide. The first top-level import or export
 * not after a "." decides the answer, except that an import followed by "(" is dynamic and the
 * scan goes on.
 */
#include "module_kind.h"

#include <vector>

namespace norv {
namespace {

bool is_identifier_char(unsigned char c) {
  // Bytes of 0x80 and above count as identifier characters, so UTF-8 letters do not split a name.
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

struct Scanner {
  std::string_view s;
  size_t i = 0;

  // Skips spaces and comments; false at the end.
  bool skip_blank() {
    while (i < s.size()) {
      if (is_space(s[i])) {
        ++i;
      } else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') {
        while (i < s.size() && s[i] != '\n') ++i;
      } else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        size_t end = s.find("*/", i + 2);
        // An unterminated block comment runs to the end of the source.
        i = end == std::string_view::npos ? s.size() : end + 2;
      } else {
        return true;
      }
    }
    return false;
  }

  void skip_quoted(char quote) {
    // A string also ends at a newline, so an unterminated quote cannot swallow the rest; a
    // backslash skips the character after it.
    for (++i; i < s.size() && s[i] != quote && s[i] != '\n'; ++i)
      if (s[i] == '\\') ++i;
    ++i;
  }

  void skip_regex() {
    bool in_class = false;
    // A "/" inside a bracketed class does not end the expression, and a newline always ends it.
    for (++i; i < s.size() && s[i] != '\n'; ++i) {
      if (s[i] == '\\') {
        ++i;
      } else if (s[i] == '[') {
        in_class = true;
      } else if (s[i] == ']') {
        in_class = false;
      } else if (s[i] == '/' && !in_class) {
        ++i;
        break;
      }
    }
    while (i < s.size() && is_identifier_char(static_cast<unsigned char>(s[i]))) ++i;
  }

  // Skips template text from just after "`" or "}" up to the closing "`"
  // (true) or a "${" (false).
  bool skip_template_text() {
    for (; i < s.size(); ++i) {
      if (s[i] == '\\') {
        ++i;
      } else if (s[i] == '`') {
        ++i;
        return true;
      } else if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '{') {
        i += 2;
        return false;
      }
    }
    // Unterminated template text is taken as closed at the end of the source.
    return true;
  }
};

}  // namespace

bool is_es_module(std::string_view source) {
  // Most CommonJS sources spell neither word ("exports" aside): no need to scan them.
  bool may_be_module = source.find("import") != std::string_view::npos;
  for (size_t at = source.find("export"); !may_be_module && at != std::string_view::npos;
       at = source.find("export", at + 6)) {
    // "export" counts only as a whole word, so "module.exports = x" alone skips the scan and gives
    // false.
    may_be_module = at + 6 >= source.size() || !is_identifier_char(static_cast<unsigned char>(source[at + 6]));
  }
  if (!may_be_module) return false;
  Scanner sc{source};
  // A leading "#!" line is skipped up to its newline.
  if (source.substr(0, 2) == "#!") sc.i = source.find('\n') == std::string_view::npos ? source.size() : source.find('\n');
  int depth = 0;
  // Brace depths at which open template substitutions return to their template.
  std::vector<int> templates;
  // Whether the previous token ends an expression (then "/" divides).
  bool after_value = false;
  char previous = 0;

  while (sc.skip_blank()) {
    char c = source[sc.i];
    if (is_identifier_char(static_cast<unsigned char>(c))) {
      size_t start = sc.i;
      while (sc.i < source.size() && is_identifier_char(static_cast<unsigned char>(source[sc.i]))) ++sc.i;
      std::string_view word = source.substr(start, sc.i - start);
      if (depth == 0 && previous != '.' && (word == "import" || word == "export")) {
        if (word == "export") return true;
        // An import at the very end of the source settles nothing and gives false.
        if (!sc.skip_blank()) return false;
        if (source[sc.i] != '(') return true;
      }
      after_value = !keyword_before_expression(word);
      previous = 'a';
      continue;
    }
    switch (c) {
      case '\'':
      case '"':
        sc.skip_quoted(c);
        after_value = true;
        break;
      case '`':
        ++sc.i;
        // On "${", the current depth is saved and the scan goes one deeper; the "}" that returns
        // to the saved depth resumes the template text.
        if (!sc.skip_template_text()) templates.push_back(depth++);
        after_value = true;
        break;
      case '{':
        ++depth;
        ++sc.i;
        after_value = false;
        break;
      case '}':
        --depth;
        ++sc.i;
        // For `a${ {b} }c`: the template saves 0 and depth becomes 1, "{" makes 2, the first "}"
        // makes 1 with no match, and the second makes 0, matches and resumes at "}c`".
        if (!templates.empty() && templates.back() == depth) {
          templates.pop_back();
          if (!sc.skip_template_text()) templates.push_back(depth++);
        }
        after_value = true;
        break;
      case '/':
        // After a value "/" divides, as in "a / b"; otherwise it starts a regular expression, as
        // in "return /x/".
        if (after_value) {
          ++sc.i;
          after_value = false;
        } else {
          sc.skip_regex();
          after_value = true;
        }
        break;
      case ')':
      case ']':
        ++sc.i;
        after_value = true;
        break;
      default:
        ++sc.i;
        after_value = false;
        break;
    }
    // Identifiers set previous to 'a', so only a "." just before the word excludes it.
    previous = c;
  }
  return false;
}

}  // namespace norv
