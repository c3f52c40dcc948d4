// A light JavaScript tokenizer for looking at module sources without parsing
// them: enough to find top-level import/export and CommonJS export names.
#pragma once

#include <cstddef>
#include <string_view>

namespace norv {

struct JsToken {
  enum class Kind { End, Identifier, String, Template, Number, Regex, Punctuator };
  Kind kind = Kind::End;
  std::string_view text;  // a string keeps its quotes; a punctuator is one character
  int depth = 0;          // braces open before the token, outside template literals
};

struct JsTokenizer {
  std::string_view source;
  size_t pos = 0;
  int depth = 0;
  bool slash_divides = false;  // whether the previous token ends an expression

  explicit JsTokenizer(std::string_view text);
  JsToken next();
  // The next identifier outside braces and not after a ".", or End: as
  // calling next() until one comes, but quicker over long sources.
  JsToken next_top_level_word();
};

}  // namespace norv
