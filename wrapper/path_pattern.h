// Glob-like patterns that pick further files to pack by their path below the
// main module's folder ("assets/**", "*.txt", "img/?.png").
#pragma once

#include <string>
#include <string_view>

namespace norv {

// Whether `path` ("/"-separated, relative) matches `pattern`: "*" matches
// any run of characters within one path element, "?" one character other
// than "/", "**" any run including "/" ("a/**/b" also matches "a/b"); every
// other character matches itself, case-sensitively. A "\" in the pattern is
// a separator like "/", and a leading "./" is ignored.
bool matches_path_pattern(std::string_view pattern, std::string_view path);

}  // namespace norv
