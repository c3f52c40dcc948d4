/*
 * Uses the tokenizer to tell an ES module from CommonJS, to list the names a CommonJS source
 * assigns to its exports, and to blank import attributes in place. Each function tokenizes from
 * the start of the text and keeps nothing between calls. Cheap substring checks run first, so most
 * sources are never tokenized.
 */
#include "modules/module_kind.h"

#include <algorithm>

#include "modules/js_tokenizer.h"

namespace norv {
namespace {

using Kind = JsToken::Kind;

bool is_identifier_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

// Punctuator tokens are single characters, so "==" arrives as two "=" tokens.
bool is(const JsToken& t, std::string_view text) {
  return (t.kind == Kind::Identifier || t.kind == Kind::Punctuator) && t.text == text;
}

// The name in an identifier or a plain quoted string.
std::string name_of(const JsToken& t) {
  if (t.kind == Kind::Identifier) return std::string(t.text);
  // A string holding a backslash gives no name rather than an undecoded one, and add() skips empty
  // names.
  if (t.kind == Kind::String && t.text.size() >= 2 && t.text.find('\\') == std::string_view::npos)
    return std::string(t.text.substr(1, t.text.size() - 2));
  return {};
}

}  // namespace

bool is_es_module(std::string_view source) {
  // Most CommonJS sources spell neither word ("exports" aside): no need to scan them.
  bool may_be_module = source.find("import") != std::string_view::npos;
  for (size_t at = source.find("export"); !may_be_module && at != std::string_view::npos;
       at = source.find("export", at + 6)) {
    // Only an "export" not followed by a name character counts, so "module.exports" alone never
    // leads to tokenizing; an "export" that ends the source does count.
    may_be_module = at + 6 >= source.size() || !is_identifier_char(static_cast<unsigned char>(source[at + 6]));
  }
  if (!may_be_module) return false;

  JsTokenizer tokens(source);
  for (JsToken t = tokens.next_top_level_word(); t.kind != Kind::End; t = tokens.next_top_level_word()) {
    if (t.text == "export") return true;
    // Any top-level import not followed by "(" counts, covering declarations and import.meta but
    // not import().
    if (t.text == "import" && !is(tokens.next(), "(")) return true;
  }
  return false;
}

std::vector<std::string> common_js_export_names(std::string_view source) {
  std::vector<JsToken> t;
  JsTokenizer tokenizer(source);
  for (JsToken token = tokenizer.next(); token.kind != Kind::End; token = tokenizer.next()) t.push_back(token);

  std::vector<std::string> names;
  auto add = [&names](const std::string& name) {
    if (!name.empty() && name != "default" && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  };
  auto at = [&t](size_t i) { return i < t.size() ? t[i] : JsToken{}; };

  for (size_t i = 0; i < t.size(); ++i) {
    // A name after a dot is a property, so a.exports.x is not an export.
    if (i > 0 && is(t[i - 1], ".")) continue;
    // `exports` or `module.exports`, then what follows it.
    size_t after;
    bool whole_module = false;
    if (is(t[i], "exports")) {
      after = i + 1;
    } else if (is(t[i], "module") && is(at(i + 1), ".") && is(at(i + 2), "exports")) {
      after = i + 3;
      whole_module = true;
    } else if (is(t[i], "Object") && is(at(i + 1), ".") && is(at(i + 2), "defineProperty") &&
               is(at(i + 3), "(")) {
      size_t target = i + 4;
      // For module.exports the index moves onto the exports token, so both forms read the comma
      // and the name at the same offsets.
      if (is(at(target), "module") && is(at(target + 1), ".") && is(at(target + 2), "exports")) target += 2;
      else if (!is(at(target), "exports")) continue;
      if (is(at(target + 1), ",")) add(name_of(at(target + 2)));
      continue;
    } else {
      continue;
    }

    // exports.x = 1 adds x, while exports.x == 1 does not: a second "=" token marks a comparison.
    if (is(at(after), ".") && at(after + 1).kind == Kind::Identifier && is(at(after + 2), "=") &&
        !is(at(after + 3), "=")) {
      add(std::string(at(after + 1).text));
    } else if (is(at(after), "[") && at(after + 1).kind == Kind::String && is(at(after + 2), "]") &&
               is(at(after + 3), "=") && !is(at(after + 4), "=")) {
      add(name_of(at(after + 1)));
    } else if (whole_module && is(at(after), "=") && is(at(after + 1), "{")) {
      // module.exports = { a, b: 1, 'c': 2, d() {}, ...rest }: the literal's own keys.
      int depth = at(after + 1).depth + 1;
      // Keys sit one brace deeper than the opening brace. The literal ends at the "}" carrying the
      // brace's own depth, and tokens nested deeper are skipped.
      bool expecting_key = true;
      for (size_t k = after + 2; k < t.size(); ++k) {
        const JsToken& token = t[k];
        if (is(token, "}") && token.depth == depth - 1) break;
        if (token.depth != depth) continue;
        if (is(token, ",")) {
          expecting_key = true;
        } else if (expecting_key) {
          expecting_key = false;
          const JsToken& following = at(k + 1);
          if (is(following, ":") || is(following, ",") || is(following, "(") ||
              (is(following, "}") && following.depth == depth - 1))
            add(name_of(token));
        }
      }
    }
  }
  return names;
}

bool may_read_import_meta(std::string_view source) { return source.find("meta") != std::string_view::npos; }

void blank_import_attributes(char* source, size_t size) {
  std::string_view text(source, size);
  if (text.find("with") == std::string_view::npos) return;
  JsTokenizer tokens(text);
  JsToken previous, before;
  for (JsToken t = tokens.next(); t.kind != Kind::End; before = previous, previous = t, t = tokens.next()) {
    // `from "x" with {` or `import "x" with {`, at the top level.
    if (t.depth != 0 || !is(t, "with") || previous.kind != Kind::String) continue;
    if (!is(before, "from") && !is(before, "import")) continue;
    size_t start = static_cast<size_t>(t.text.data() - source);
    JsToken open = tokens.next();
    if (!is(open, "{")) continue;
    JsToken close = tokens.next();
    while (close.kind != Kind::End && !(is(close, "}") && close.depth == 0)) close = tokens.next();
    if (close.kind == Kind::End) return;
    size_t end = static_cast<size_t>(close.text.data() - source) + 1;
    // Line breaks are kept so every later line keeps its number.
    for (size_t i = start; i < end; ++i)
      if (source[i] != '\n' && source[i] != '\r') source[i] = ' ';
    t = close;
  }
}

}  // namespace norv
