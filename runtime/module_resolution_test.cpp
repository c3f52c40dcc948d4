/*
 * Checks that resolution_candidates gives module names in lookup order for relative, rooted and
 * bare specifiers, that specifiers leaving the root or an empty specifier give nothing to try, and
 * that module_folder cuts names as expected.
 */
#include "module_resolution.h"

#include <gtest/gtest.h>

namespace norv {
namespace {

struct Case {
  const char* specifier;
  const char* from;
  std::vector<std::string> expected;
};

TEST(ModuleResolution, CandidatesInOrder) {
  // ".." from "/lib/a" folds to "/", and since "/" alone is never a module, only "/index" is
  // tried. "dep" from "/node_modules/pkg/index" skips the folder "/node_modules", which is itself
  // node_modules, so no "/node_modules/node_modules" path appears.
  const Case cases[] = {
      {"./util", "/app", {"/util", "/util/index"}},
      {"./util.js", "/app", {"/util", "/util/index"}},
      {"./lib/util", "/app", {"/lib/util", "/lib/util/index"}},
      {"./b", "/lib/a", {"/lib/b", "/lib/b/index"}},
      {"../b", "/lib/a", {"/b", "/b/index"}},
      {"../../c", "/lib/deep/a", {"/c", "/c/index"}},
      {"./x/../y/./z", "/app", {"/y/z", "/y/z/index"}},
      {".", "/lib/a", {"/lib", "/lib/index"}},
      {"..", "/lib/a", {"/index"}},
      {"./", "/app", {"/index"}},
      {"/lib/util", "/deep/er/a", {"/lib/util", "/lib/util/index"}},
      {"/lib/util.js", "/app", {"/lib/util", "/lib/util/index"}},
      {"lodash", "/app", {"/node_modules/lodash", "/node_modules/lodash/index"}},
      {"pkg/sub.js", "/lib/a",
       {"/lib/node_modules/pkg/sub", "/lib/node_modules/pkg/sub/index", "/node_modules/pkg/sub",
        "/node_modules/pkg/sub/index"}},
      // Inside a package, its own node_modules first, never node_modules/node_modules.
      {"dep", "/node_modules/pkg/index",
       {"/node_modules/pkg/node_modules/dep", "/node_modules/pkg/node_modules/dep/index",
        "/node_modules/dep", "/node_modules/dep/index"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolution_candidates(c.specifier, c.from), c.expected)
        << c.specifier << " from " << c.from;
}

TEST(ModuleResolution, NothingToTryOutsideTheRoot) {
  const Case cases[] = {
      {"../x", "/app", {}},
      {"../../x", "/lib/a", {}},
      {"./lib/../../x", "/app", {}},
      {"/../x", "/app", {}},
      {"", "/app", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolution_candidates(c.specifier, c.from), c.expected)
        << c.specifier << " from " << c.from;
  // A bare name may not climb out of the node_modules folder it is looked up in.
  EXPECT_EQ(resolution_candidates("pkg/../../secret", "/app"), std::vector<std::string>{});
}

TEST(ModuleResolution, ModuleFolder) {
  EXPECT_EQ(module_folder("/app"), "/");
  EXPECT_EQ(module_folder("/lib/util"), "/lib");
  EXPECT_EQ(module_folder("/a/b/c"), "/a/b");
}

}  // namespace
}  // namespace norv
