#include "module_discovery.h"

#include <algorithm>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "test_folder.h"

namespace norv {
namespace {

namespace fs = boost::filesystem;
using test::TestFolder;
using test::write_file;

using NamedPaths = std::set<std::pair<std::string, std::string>>;

// Every record but the first, as (name, path) pairs: the walk's order below
// the main module depends on the file system.
NamedPaths rest_of(const std::vector<ModuleRecord>& records) {
  NamedPaths rest;
  for (std::size_t i = 1; i < records.size(); ++i) rest.insert({records[i].name, records[i].path});
  return rest;
}

// Runs the body with `folder` as the current folder, restoring the old one.
template <typename Body>
void in_folder(const fs::path& folder, Body body) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  try {
    body();
  } catch (...) {
    fs::current_path(previous);
    throw;
  }
  fs::current_path(previous);
}

TEST(ModuleNameFromPath, DropsOnlyTheLastExtensionAndUsesSlashes) {
  const std::pair<const char*, const char*> cases[] = {
      {"app.js", "/app"},
      {"app.min.js", "/app.min"},
      {"lib/util.js", "/lib/util"},
      {"lib/deep/a.b.js", "/lib/deep/a.b"},
      {"lib.js/x.js", "/lib.js/x"},
      {".js", "/"},
      {"sub/.js", "/sub/"},
      {".hidden.js", "/.hidden"},
      {"noext", "/noext"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(module_name_from_path(path), name) << path;
}

TEST(CollectModules, MainModuleAloneYieldsOneRecord) {
  TestFolder folder;
  write_file(folder.root / "app.js", "1");
  const auto records = collect_modules((folder.root / "app.js").string());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "/app");
  EXPECT_EQ(records[0].path, (folder.root / "app.js").string());
}

TEST(CollectModules, ListsEveryJsEntryOfTheTreeOnceWithTheMainModuleFirst) {
  TestFolder folder;
  const fs::path app = folder.root / "app";
  write_file(app / "app.js", "main");
  write_file(app / "lib" / "util.js", "");
  write_file(app / "lib" / "deep" / "more.js", "");
  write_file(app / "lib" / "deep" / "a.b.js", "");
  write_file(app / "notes.txt", "");
  write_file(app / "lib.JS", "");
  write_file(app / "noext", "");
  write_file(app / ".hidden.js", "");
  write_file(app / ".js", "");
  write_file(app / "sub" / ".js", "");
  write_file(app / "pkg.js" / "x.js", "");  // a folder named like a module
  fs::create_directories(app / "empty" / "deeper");
  write_file(folder.root / "outside.js", "");  // beside the tree, not in it

  const auto records = collect_modules((app / "app.js").string());
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].name, "/app");
  EXPECT_EQ(records[0].path, (app / "app.js").string());
  const NamedPaths expected = {
      {"/lib/util", (app / "lib" / "util.js").string()},
      {"/lib/deep/more", (app / "lib" / "deep" / "more.js").string()},
      {"/lib/deep/a.b", (app / "lib" / "deep" / "a.b.js").string()},
      {"/.hidden", (app / ".hidden.js").string()},
      {"/", (app / ".js").string()},
      {"/sub/", (app / "sub" / ".js").string()},
      {"/pkg", (app / "pkg.js").string()},
      {"/pkg.js/x", (app / "pkg.js" / "x.js").string()},
  };
  EXPECT_EQ(rest_of(records), expected);
  EXPECT_EQ(records.size(), expected.size() + 1) << "a module was listed twice";
}

TEST(CollectModules, WalkIsDepthFirstWithAFolderBeforeItsContents) {
  TestFolder folder;
  write_file(folder.root / "app.js", "");
  write_file(folder.root / "a.js" / "inner.js", "");
  write_file(folder.root / "a.js" / "deeper.js" / "last.js", "");
  write_file(folder.root / "b.js", "");
  const auto records = collect_modules((folder.root / "app.js").string());
  auto position = [&records](const std::string& name) {
    return std::find_if(records.begin(), records.end(),
                        [&name](const ModuleRecord& r) { return r.name == name; }) -
           records.begin();
  };
  ASSERT_EQ(records.size(), 6u);
  EXPECT_LT(position("/a"), position("/a.js/inner"));
  EXPECT_LT(position("/a"), position("/a.js/deeper"));
  EXPECT_LT(position("/a.js/deeper"), position("/a.js/deeper.js/last"));
  // b.js comes before or after the whole a.js subtree, never inside it.
  const auto b = position("/b");
  const auto first_of_a = position("/a");
  const auto last_of_a = std::max({position("/a.js/inner"), position("/a.js/deeper.js/last")});
  EXPECT_TRUE(b < first_of_a || b > last_of_a);
}

TEST(CollectModules, RelativeAndDottedSpellingsGiveTheSameRecords) {
  TestFolder folder;
  write_file(folder.root / "app" / "app.js", "");
  write_file(folder.root / "app" / "lib" / "util.js", "");
  const auto expected = collect_modules((folder.root / "app" / "app.js").string());
  ASSERT_EQ(expected.size(), 2u);
  in_folder(folder.root / "app" / "lib", [&] {
    for (const char* spelling : {"../app.js", "./../app.js", "../lib/../app.js", "../../app/app.js"}) {
      const auto records = collect_modules(spelling);
      ASSERT_EQ(records.size(), expected.size()) << spelling;
      for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].name, expected[i].name) << spelling;
        EXPECT_EQ(records[i].path, expected[i].path) << spelling;
      }
    }
  });
}

TEST(CollectModules, MainModuleThroughALinkIsResolvedAndListedOnce) {
  TestFolder folder;
  write_file(folder.root / "real" / "app.js", "");
  write_file(folder.root / "real" / "util.js", "");
  fs::create_directory_symlink(folder.root / "real", folder.root / "alias");
  const auto records = collect_modules((folder.root / "alias" / "app.js").string());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].path, (folder.root / "real" / "app.js").string());
  EXPECT_EQ(records[1].name, "/util");
  EXPECT_EQ(records[1].path, (folder.root / "real" / "util.js").string());
}

TEST(CollectModules, LinksAreListedByNameButNeverEntered) {
  TestFolder folder;
  const fs::path app = folder.root / "app";
  write_file(app / "app.js", "");
  write_file(folder.root / "elsewhere" / "hidden_away.js", "");
  write_file(folder.root / "target.txt", "");
  fs::create_symlink(folder.root / "target.txt", app / "x.js");
  fs::create_symlink(folder.root / "nowhere", app / "dangling.js");
  fs::create_directory_symlink(folder.root / "elsewhere", app / "folder_link");
  fs::create_directory_symlink(folder.root / "elsewhere", app / "linked.js");
  fs::create_symlink(app / "app.js", app / "again.js");  // the main module under another name

  const auto records = collect_modules((app / "app.js").string());
  const NamedPaths expected = {
      {"/x", (app / "x.js").string()},
      {"/dangling", (app / "dangling.js").string()},
      {"/linked", (app / "linked.js").string()},
      {"/again", (app / "again.js").string()},
  };
  EXPECT_EQ(rest_of(records), expected);
}

TEST(CollectModules, MissingMainModuleRaisesTheCanonicalError) {
  TestFolder folder;
  in_folder(folder.root, [&] {
    try {
      collect_modules("missing.js");
      FAIL() << "no error";
    } catch (const fs::filesystem_error& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind("boost::filesystem::canonical: ", 0), 0u) << message;
      // The message names the absolute path, not the spelling given.
      EXPECT_NE(message.find("\"" + (folder.root / "missing.js").string() + "\""),
                std::string::npos)
          << message;
    }
  });
}

TEST(CollectModules, UnlistableFolderEndsTheWalkWithItsError) {
  TestFolder folder;
  write_file(folder.root / "app.js", "");
  write_file(folder.root / "locked" / "inside.js", "");
  fs::permissions(folder.root / "locked", fs::no_perms);
  boost::system::error_code listable;
  fs::directory_iterator probe(folder.root / "locked", listable);
  if (!listable) {
    fs::permissions(folder.root / "locked", fs::owner_all);
    GTEST_SKIP() << "this user lists folders without read permission (root); the packing "
                    "tool's end-to-end tests cover this case as an unprivileged user";
  }
  try {
    collect_modules((folder.root / "app.js").string());
    ADD_FAILURE() << "no error";
  } catch (const fs::filesystem_error& error) {
    // Named after the failing operation, worded differently between versions.
    EXPECT_NE(std::string(error.what()).find("directory_iterator"), std::string::npos)
        << error.what();
  }
  fs::permissions(folder.root / "locked", fs::owner_all);
}

}  // namespace
}  // namespace norv
