#include "path_pattern.h"

#include <string>
#include <vector>

namespace norv {

namespace {

std::string normalized(std::string_view pattern) {
  std::string text(pattern);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  while (text.starts_with("./")) text.erase(0, 2);
  return text;
}

// Table of "pattern from i matches path from j", filled from the ends: the
// cost stays proportional to pattern times path for any mix of stars.
bool match(std::string_view p, std::string_view s) {
  const std::size_t columns = s.size() + 1;
  std::vector<char> table((p.size() + 1) * columns, 0);
  auto at = [&](std::size_t i, std::size_t j) -> char& { return table[i * columns + j]; };
  at(p.size(), s.size()) = 1;
  for (std::size_t i = p.size(); i-- > 0;) {
    for (std::size_t j = s.size() + 1; j-- > 0;) {
      const bool more = j < s.size();
      bool result;
      if (p[i] == '*' && i + 1 < p.size() && p[i + 1] == '*') {
        const std::size_t next = i + 2;
        // "**/" may match nothing at all, so "a/**/b" matches "a/b".
        const bool no_elements = next < p.size() && p[next] == '/' && at(next + 1, j);
        result = no_elements || at(next, j) || (more && at(i, j + 1));
      } else if (p[i] == '*') {
        result = at(i + 1, j) || (more && s[j] != '/' && at(i, j + 1));
      } else if (p[i] == '?') {
        result = more && s[j] != '/' && at(i + 1, j + 1);
      } else {
        result = more && p[i] == s[j] && at(i + 1, j + 1);
      }
      at(i, j) = result ? 1 : 0;
    }
  }
  return at(0, 0) != 0;
}

}  // namespace

bool matches_path_pattern(std::string_view pattern, std::string_view path) {
  return match(normalized(pattern), path);
}

}  // namespace norv
