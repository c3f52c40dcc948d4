/*
 * Checks matches_path_pattern on a table of pattern and path pairs covering "*", "**", "?",
 * case-sensitive literal text, a leading "./" and "\" as a separator. It also checks that many
 * stars on a long path do not slow matching.
 */
#include "path_pattern.h"

#include <gtest/gtest.h>

namespace norv {
namespace {

TEST(MatchesPathPattern, StarsStayInOneElementDoubleStarsCross) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"*.txt", "notes.txt", true},
      {"*.txt", "docs/notes.txt", false},  // relative to the folder, not any depth
      {"*.txt", "notes.txt.bak", false},
      {"*.txt", ".txt", true},
      {"**/*.txt", "notes.txt", true},  // "**/" matches no element too
      {"**/*.txt", "a/b/notes.txt", true},
      {"assets/**", "assets/x.png", true},
      {"assets/**", "assets/img/deep/x.png", true},
      {"assets/**", "assets2/x.png", false},
      {"assets/**", "other/assets/x.png", false},
      {"a/**/b.bin", "a/b.bin", true},
      {"a/**/b.bin", "a/x/y/b.bin", true},
      {"a/**/b.bin", "ab.bin", false},
      {"img/?.png", "img/1.png", true},
      {"img/?.png", "img/12.png", false},
      {"?", "/", false},
      {"a*b", "a/b", false},
      {"**a*b", "x/cab", true},  // the single star fails, the double one carries on
      {"**a*b", "a/cab", true},
      {"*/*", "a/b", true},
      {"*/*", "a/b/c", false},
      {"data.json", "data.json", true},
      {"data.json", "Data.json", false},
      {"./data.json", "data.json", true},
      {"assets\\**", "assets/x.png", true},
      {"", "x", false},
      {"*", "x", true},
      {"*", "x/y", false},
      {"**", "x/y", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches_path_pattern(c.pattern, c.path), c.matches) << c.pattern << " on " << c.path;
  }
}

// Both patterns end in "b", which the 2000 "a"s never contain, so each match fails only after
// every split among the stars has been ruled out. The test stays quick only while the work is near
// pattern length times path length.
TEST(MatchesPathPattern, ManyStarsOnALongPathStayQuick) {
  const std::string path(2000, 'a');
  EXPECT_FALSE(matches_path_pattern("*a*a*a*a*a*a*a*a*a*a*a*a*b", path));
  EXPECT_FALSE(matches_path_pattern("**a**a**a**a**a**a**a**a**b", path));
}

}  // namespace
}  // namespace norv
