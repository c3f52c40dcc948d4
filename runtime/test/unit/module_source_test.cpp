// Packed files seen by their paths beside the executable.
#include "modules/module_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "own_path.h"

namespace norv {
namespace {

// Packed files by name, and every name the runtime asked for, in order.
struct Archive {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
};

// Provider callback for norv_init: it records the name and returns nullptr for an unknown one;
// otherwise it returns a NUL-terminated copy in a buffer from norv_alloc, for the runtime to
// release.
extern "C" char* provide(void* user, const char* name) {
  Archive& archive = *static_cast<Archive*>(user);
  archive.asked.push_back(name);
  auto found = archive.files.find(name);
  if (found == archive.files.end()) return nullptr;
  char* buffer = static_cast<char*>(norv_alloc(static_cast<uint32_t>(found->second.size() + 1)));
  std::memcpy(buffer, found->second.c_str(), found->second.size() + 1);
  return buffer;
}

TEST(ModuleSource, PackedFilesByTheirPathBesideTheExecutable) {
  Archive archive{{{"/lib/util", "module text"}, {"/data.json", "{\"a\":1}"}}, {}};
  RuntimeHandle handle = norv_init("/", provide, &archive);
  Runtime& r = *static_cast<Runtime*>(handle);
  // Packed files are reached through the folder that holds the test executable.
  std::string folder = path_folder(own_executable_path());
  EXPECT_EQ(read_packed_file(r, folder + "/lib/util.js"), "module text");
  EXPECT_EQ(read_packed_file(r, folder + "/data.json"), "{\"a\":1}");
  EXPECT_EQ(read_packed_file(r, folder + "/missing.js"), std::nullopt);
  // folder + "x" shares the folder's text as a prefix but names another folder, so it must not
  // match.
  EXPECT_EQ(read_packed_file(r, folder + "x/lib/util.js"), std::nullopt) << "a sibling folder with a longer name";
  EXPECT_EQ(read_packed_file(r, "/elsewhere/lib/util.js"), std::nullopt);
  // The folder itself names no file.
  EXPECT_EQ(read_packed_file(r, folder), std::nullopt);
  // Full names first, then a module named without ".js"; nothing asked for paths outside.
  std::vector<std::string> expected = {"/lib/util.js", "/lib/util", "/data.json", "/missing.js", "/missing"};
  // /lib/util.js is found under its second name, /data.json under its first, and /missing.js is
  // tried both ways before failing; the three paths outside the folder ask nothing.
  EXPECT_EQ(archive.asked, expected);
  norv_shutdown(handle);
}

TEST(ModuleSource, LooseRunsHaveNoPackedFiles) {
  // No provider at all, so no packed file is found even inside the executable's folder.
  RuntimeHandle handle = norv_init(nullptr, nullptr, nullptr);
  Runtime& r = *static_cast<Runtime*>(handle);
  EXPECT_EQ(read_packed_file(r, path_folder(own_executable_path()) + "/lib/util.js"), std::nullopt);
  norv_shutdown(handle);
}

TEST(ModuleSource, FolderOfAPath) {
  struct Case {
    const char* path;
    const char* folder;
  } cases[] = {{"/lib/util.js", "/lib"}, {"/app.js", "/"}, {"app.js", "."}, {"C:\\app\\x.js", "C:\\app"},
               {"a/b/", "a/b"}};
  // A file at the root keeps "/", a bare name gives ".", backslash paths split on "\", and a
  // trailing slash is dropped.
  for (const Case& c : cases) EXPECT_EQ(path_folder(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace norv
