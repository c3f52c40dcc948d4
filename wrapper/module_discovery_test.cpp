/*
 * Tests module discovery against real folder trees built in a TestFolder. They cover how names are
 * made from paths, the depth-first walk below the main module's folder, which kinds of file count
 * as modules, optional module files and asset patterns, and the errors for clashing names, a
 * missing main module and an unlistable folder. The walk's order below the main module depends on
 * the file system, so many checks compare the records after the first as sets through rest_of.
 * They then compare counts to catch a file listed twice. in_folder changes the process's current
 * folder, so relative spellings resolve against it.
 */
#include "module_discovery.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <stdexcept>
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
  // Starts at 1 because the main module is always first; the set merges equal pairs, so callers
  // compare sizes to catch duplicates.
  for (std::size_t i = 1; i < records.size(); ++i) rest.insert({records[i].name, records[i].path});
  return rest;
}

// Runs the body with `folder` as the current folder, restoring the old one.
template <typename Body>
void in_folder(const fs::path& folder, Body body) {
  // Saved first so that both the normal path and the throwing path can restore it; an exception
  // from the body would otherwise leave later tests running in the wrong folder.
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

// Only the last element's final extension is replaced. "lib.js/x.js" keeps the folder's ".js" and
// gives "/lib.js/x", ".js" alone gives "/", and "noext" has nothing to drop.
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

// The smallest tree: the name comes from the file name alone, and the path is compared with the
// spelling given.
TEST(CollectModules, MainModuleAloneYieldsOneRecord) {
  TestFolder folder;
  write_file(folder.root / "app.js", "1");
  const auto records = collect_modules((folder.root / "app.js").string());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "/app");
  EXPECT_EQ(records[0].path, (folder.root / "app.js").string());
}

// Mixes entries that must be listed with ones that must not. "lib.JS" fails the case-sensitive
// ".js" comparison, notes.txt and noext have other extensions, and the empty folders add nothing.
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
  write_file(app / "pkg.js" / "x.js", "");  // a folder named like a module: entered, not listed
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
      {"/pkg.js/x", (app / "pkg.js" / "x.js").string()},
  };
  EXPECT_EQ(rest_of(records), expected);
  // The set hides a record listed twice, so the size must be the seven expected plus the main
  // module, eight.
  EXPECT_EQ(records.size(), expected.size() + 1) << "a module was listed twice";
}

// Depth-first means a folder's whole subtree is listed before the walk moves to that folder's next
// sibling, whatever order the file system returns siblings in.
TEST(CollectModules, WalkIsDepthFirstAndEntersFoldersNamedLikeModules) {
  TestFolder folder;
  write_file(folder.root / "app.js", "");
  write_file(folder.root / "a.js" / "inner.js", "");
  write_file(folder.root / "a.js" / "deeper.js" / "last.js", "");
  write_file(folder.root / "a.js" / "z.js", "");
  write_file(folder.root / "b.js", "");
  const auto records = collect_modules((folder.root / "app.js").string());
  std::vector<std::string> names;
  for (const ModuleRecord& record : records) names.push_back(record.name);
  // Five records: app, b and the three files below a.js; the folder a.js is no regular file, so it
  // is not listed itself.
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "/app");
  // The a.js subtree comes whole, before or after b.js, never around it.
  const auto b = std::find(names.begin(), names.end(), "/b") - names.begin();
  // b sits at index 1 when listed before a.js, leaving the subtree at 2 to 4, or at index 4 when
  // listed after it, leaving 1 to 3; any other index means the subtree was split.
  EXPECT_TRUE(b == 1 || b == 4) << b;
  const std::set<std::string> subtree(names.begin() + (b == 1 ? 2 : 1),
                                      names.begin() + (b == 1 ? 5 : 4));
  EXPECT_EQ(subtree, (std::set<std::string>{"/a.js/inner", "/a.js/deeper.js/last", "/a.js/z"}));
}

// The main module is resolved with canonical against the current folder, so each spelling here,
// with "." or with ".." through another folder, must give the same names and absolute paths as the
// direct one.
TEST(CollectModules, RelativeAndDottedSpellingsGiveTheSameRecords) {
  TestFolder folder;
  write_file(folder.root / "app" / "app.js", "");
  write_file(folder.root / "app" / "lib" / "util.js", "");
  const auto expected = collect_modules((folder.root / "app" / "app.js").string());
  ASSERT_EQ(expected.size(), 2u);
  // Runs from lib so that every spelling needs ".." to reach app.js.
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

// canonical follows the alias link, so the records name the real folder and the walk starts from
// real rather than alias.
TEST(CollectModules, MainModuleThroughALinkIsResolvedAndListedOnce) {
  TestFolder folder;
  write_file(folder.root / "real" / "app.js", "");
  write_file(folder.root / "real" / "util.js", "");
  fs::create_directory_symlink(folder.root / "real", folder.root / "alias");
  const auto records = collect_modules((folder.root / "alias" / "app.js").string());
  // Two records, not three: util.js once, and app.js only as the main module.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].path, (folder.root / "real" / "app.js").string());
  EXPECT_EQ(records[1].name, "/util");
  EXPECT_EQ(records[1].path, (folder.root / "real" / "util.js").string());
}

// Builds one entry of each kind under app. Only entries whose status() is a regular file, links to
// one included, may be listed.
TEST(CollectModules, OnlyRegularFilesAndLinksToThemAreModules) {
  TestFolder folder;
  const fs::path app = folder.root / "app";
  write_file(app / "app.js", "");
  write_file(folder.root / "elsewhere" / "hidden_away.js", "");
  write_file(folder.root / "target.txt", "");
  enum Kind { kFile, kLink, kFolderLink, kFolder, kFifo, kDevice };
  struct Case {
    const char* name;
    Kind kind;
    fs::path target;
    bool module;
  };
  // again.js is listed under its own name because only the canonical main path itself is skipped.
  // loop.js points at itself, so its status fails and it is dropped; zero.js leads to a device,
  // not a regular file.
  const Case cases[] = {
      {"plain.js", kFile, {}, true},
      {"x.js", kLink, folder.root / "target.txt", true},
      {"again.js", kLink, app / "app.js", true},  // the main module under another name
      {"chain.js", kLink, app / "x.js", true},
      {".#app.js", kLink, "user@host.1234:1", false},  // an editor's lock file: dangling
      {"loop.js", kLink, app / "loop.js", false},
      {"zero.js", kLink, "/dev/zero", false},
      {"linked.js", kFolderLink, folder.root / "elsewhere", false},
      {"folder_link", kFolderLink, folder.root / "elsewhere", false},
      {"dir.js", kFolder, {}, false},
      {"fifo.js", kFifo, {}, false},
      {"device.js", kDevice, {}, false},
  };
  NamedPaths expected;
  for (const Case& c : cases) {
    const fs::path path = app / c.name;
    switch (c.kind) {
      case kFile: write_file(path, ""); break;
      case kLink: fs::create_symlink(c.target, path); break;
      case kFolderLink: fs::create_directory_symlink(c.target, path); break;
      case kFolder: fs::create_directory(path); break;
      // A real FIFO, since reading it would block; discovery must list past it without opening it.
      case kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
      case kDevice:
        // Without the permission the device entry is simply absent; it is not expected as a module
        // either way, so the check still holds.
        if (mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
          std::cout << "no device in this run: mknod needs root\n";
        }
        break;
    }
    // Expected names come from the function under test applied to the bare entry name, so this
    // checks which entries are chosen, not how they are named.
    if (c.module) expected.insert({module_name_from_path(c.name), path.string()});
  }
  // Nothing hangs on the pipe, nothing is read from a device, no link is entered.
  EXPECT_EQ(rest_of(collect_modules((app / "app.js").string())), expected);
}

// The main module's status is checked before anything reads it, so a folder or a pipe is refused
// with "Could not find file" and its path.
TEST(CollectModules, MainModuleThatIsNoRegularFileIsRefused) {
  TestFolder folder;
  fs::create_directory(folder.root / "dir.js");
  ASSERT_EQ(mkfifo((folder.root / "fifo.js").c_str(), 0600), 0);
  for (const char* name : {"dir.js", "fifo.js"}) {
    try {
      collect_modules((folder.root / name).string());
      ADD_FAILURE() << "no error for " << name;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "Could not find file " + (folder.root / name).string());
    }
  }
}

// Module files and assets: named with their extension, left out by default.
TEST(DiscoverModules, ModuleFilesAndAssetsOnlyWhenAskedFor) {
  TestFolder folder;
  const fs::path app = folder.root / "app";
  write_file(app / "app.js", "");
  write_file(app / "lib" / "util.js", "");
  write_file(app / "lib" / "data.json", "{}");
  write_file(app / "lib" / "a.mjs", "");
  write_file(app / "lib" / "b.cjs", "");
  write_file(app / "node_modules" / "x" / "package.json", "{}");
  // Differs from ".json" only in case, so it is no module file and is never counted as left out.
  write_file(app / "lib" / "upper.JSON", "");
  write_file(app / "notes.txt", "");
  write_file(app / "assets" / "img" / "logo.png", "");
  write_file(app / "assets" / "style.css", "");
  write_file(app / "assets" / "more.js", "");
  fs::create_directory(app / "folder.json");  // a folder is never packed
  // A dangling link named like a module file is neither packed nor counted as left out, because
  // is_packable_file rejects it first.
  fs::create_symlink("nowhere", app / "dangling.json");

  struct Case {
    const char* what;
    DiscoveryOptions options;
    std::set<std::string> modules;  // besides /app, /lib/util and /assets/more
    std::set<std::string> assets;   // packed as they are, whatever bytes they hold
    std::size_t left_out;
  };
  const std::set<std::string> module_files = {"/lib/data.json", "/lib/a.mjs", "/lib/b.cjs",
                                              "/node_modules/x/package.json"};
  const Case cases[] = {
      {"default", {}, {}, {}, 4},
      {"module files", {true, {}}, module_files, {}, 0},
      {"assets", {false, {"assets/**", "*.txt"}}, {},
       {"/assets/img/logo.png", "/assets/style.css", "/notes.txt"}, 4},
      {"an asset pattern that takes module files", {false, {"**/*.json"}}, {},
       {"/lib/data.json", "/node_modules/x/package.json"}, 2},
      // Module files stay modules when a pattern takes them too; upper.JSON is no module file.
      {"both", {true, {"assets/img/*", "lib/*"}}, module_files,
       {"/assets/img/logo.png", "/lib/upper.JSON"}, 0},
  };
  for (const Case& c : cases) {
    const DiscoveredModules found = discover_modules((app / "app.js").string(), c.options);
    ASSERT_FALSE(found.records.empty());
    EXPECT_EQ(found.records[0].name, "/app") << c.what;
    std::set<std::string> modules, assets;
    for (const ModuleRecord& record : found.records) {
      (record.asset ? assets : modules).insert(record.name);
    }
    std::set<std::string> expected = c.modules;
    expected.insert({"/app", "/lib/util", "/assets/more"});
    EXPECT_EQ(modules, expected) << c.what;
    EXPECT_EQ(assets, c.assets) << c.what;
    // The sets would merge a record listed twice; the total size catches it.
    EXPECT_EQ(found.records.size(), expected.size() + c.assets.size())
        << c.what << ": a file was listed twice";
    EXPECT_EQ(found.module_files_left_out, c.left_out) << c.what;
  }
}

// Names clash across kinds. A module file keeps its extension, so "/lib/a.json" meets the ".js"
// module lib/a.json.js with its extension dropped. An asset does the same, and an extensionless
// asset "app" takes the main module's "/app".
TEST(DiscoverModules, TwoFilesUnderOneNameAreRefused) {
  struct Case {
    const char* what;
    std::vector<const char*> files;  // besides app.js
    DiscoveryOptions options;
    std::string first, second, name;
  };
  const Case cases[] = {
      {"module file", {"lib/a.json", "lib/a.json.js"}, {true, {}}, "lib/a.json", "lib/a.json.js", "/lib/a.json"},
      {"asset", {"data.txt", "data.txt.js"}, {false, {"*.txt"}}, "data.txt", "data.txt.js", "/data.txt"},
      {"asset named like the main module", {"app"}, {false, {"*"}}, "app.js", "app", "/app"},
  };
  // A fresh folder for each case, so one case's files cannot clash with another's.
  for (const Case& c : cases) {
    TestFolder folder;
    write_file(folder.root / "app.js", "");
    for (const char* file : c.files) write_file(folder.root / file, "");
    try {
      discover_modules((folder.root / "app.js").string(), c.options);
      ADD_FAILURE() << "no error: " << c.what;
    } catch (const std::runtime_error& error) {
      // The walk's order decides which of the two comes first.
      const std::string a = (folder.root / c.first).string(), b = (folder.root / c.second).string();
      const std::string message = error.what();
      EXPECT_TRUE(message == "Two files would be packed as " + c.name + ": " + a + " and " + b ||
                  message == "Two files would be packed as " + c.name + ": " + b + " and " + a)
          << c.what << ": " << message;
    }
  }
}

// A missing main module fails inside canonical before any check of the discovery code, so the
// error is the path library's own.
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

// A subfolder with no permissions makes opening its directory_iterator fail mid-walk; the error
// must name that folder, which the hand-written walk allows.
TEST(CollectModules, UnlistableFolderEndsTheWalkNamingTheFolder) {
  TestFolder folder;
  write_file(folder.root / "app.js", "");
  write_file(folder.root / "locked" / "inside.js", "");
  fs::permissions(folder.root / "locked", fs::no_perms);
  // Probe first: a user who can still list the folder would make the test meaningless, so the test
  // is skipped.
  boost::system::error_code listable;
  fs::directory_iterator probe(folder.root / "locked", listable);
  if (!listable) {
    // Made listable again before skipping, as at the end of the test.
    fs::permissions(folder.root / "locked", fs::owner_all);
    GTEST_SKIP() << "this user lists folders without read permission (root); the packing "
                    "tool's end-to-end tests cover this case as an unprivileged user";
  }
  try {
    collect_modules((folder.root / "app.js").string());
    ADD_FAILURE() << "no error";
  } catch (const fs::filesystem_error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("directory_iterator"), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(": Permission denied: \"" + (folder.root / "locked").string() + "\""))
        << message;
  }
  // Reached after either branch, so the folder is listable again when the test ends.
  fs::permissions(folder.root / "locked", fs::owner_all);
}

}  // namespace
}  // namespace norv
