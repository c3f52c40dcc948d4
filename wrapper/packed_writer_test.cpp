/*
 * Tests write_packed_executable by reading the packed bytes back. The expected layout is the
 * loader, then each module source in discovery order, then an index, then a 10-byte trailer. The
 * index is a count followed by entries of offset, size, name length and name; the trailer holds
 * the index offset, the value 1 and "NV"; all numbers are little-endian. Success tests compare
 * exact bytes or walk the index through the trailer, while the WriterFailure fixture snapshots its
 * folder around each failing call so that a changed input, a changed output or a leftover
 * temporary file shows up.
 */
#include "packed_writer.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "module_discovery.h"
#include "packed_layout.h"
#include "test_folder.h"

namespace norv {
namespace {

namespace fs = boost::filesystem;
using namespace std::string_literals;
using test::read_file;
using test::snapshot;
using test::TestFolder;
using test::write_file;

// Little-endian bytes spelled out here rather than through the writer's helper.
std::string le32(std::uint32_t value) {
  // Each cast keeps the low eight bits of the shifted value, so 0x7E05 becomes the bytes 05 7E 00
  // 00.
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

// Reads four bytes as little-endian by starting at the highest address and shifting each earlier
// byte in below it; bytes.at throws std::out_of_range when a read runs past the end, so a broken
// offset fails the test instead of reading garbage.
std::uint32_t le32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// One index entry: where the source starts in the packed file, how many bytes it spans, and its
// module name.
struct IndexEntry {
  std::uint32_t offset;
  std::uint32_t size;
  std::string name;
};

// Reads the index back through the trailer, checking the framing on the way.
std::vector<IndexEntry> read_index(const std::string& packed) {
  const std::size_t length = packed.size();
  // The trailer is the last 10 bytes: the index offset at length - 10, the value 1 at length - 6
  // and "NV" in the final two.
  EXPECT_EQ(packed.substr(length - 2), "NV");
  EXPECT_EQ(le32_at(packed, length - 6), 1u);
  std::size_t at = le32_at(packed, length - 10);
  const std::uint32_t count = le32_at(packed, at);
  at += 4;
  std::vector<IndexEntry> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each entry is 12 fixed bytes (offset, size, name length) followed by the name with no
    // terminator, so the next entry starts at at + 12 + name_length.
    IndexEntry entry{le32_at(packed, at), le32_at(packed, at + 4), {}};
    const std::uint32_t name_length = le32_at(packed, at + 8);
    entry.name = packed.substr(at + 12, name_length);
    at += 12 + name_length;
    entries.push_back(entry);
  }
  EXPECT_EQ(at, length - 10) << "the index must end where the trailer begins";
  return entries;
}

// With one module the file is loader plus source plus 31 bytes: 4 for the count, 12 for the
// entry's fixed fields, 5 for the name "/main" (leading "/", no ".js") and 10 for the trailer. The
// NUL in the loader and the "\r\n" in the source must both pass through byte for byte.
TEST(WritePackedExecutable, MainModuleAloneGivesTheExactLayout) {
  TestFolder folder;
  const std::string loader = "MZ-loader-image\0with a NUL"s;
  const std::string source = "console.log('hi');\r\n";
  write_file(folder.root / "norv_loader", loader);
  write_file(folder.root / "app" / "main.js", source);
  const fs::path output = folder.root / "out";

  write_packed_executable((folder.root / "app" / "main.js").string(),
                          (folder.root / "norv_loader").string(), output.string());

  const std::uint32_t b = static_cast<std::uint32_t>(loader.size());
  const std::uint32_t s = static_cast<std::uint32_t>(source.size());
  const std::string expected = loader + source + le32(1) + le32(b) + le32(s) + le32(5) + "/main" +
                               le32(b + s) + le32(1) + "NV";
  const std::string packed = read_file(output);
  EXPECT_EQ(packed.size(), b + s + 5 + 26);
  EXPECT_EQ(packed, expected);
}

// The loader is 32258 bytes and the source 3, so the index starts at 32261 = 0x7E05, which the
// trailer must spell 05 7E 00 00 before the 1 and "NV".
TEST(WritePackedExecutable, TrailerSpellsTheIndexOffsetLittleEndian) {
  TestFolder folder;
  write_file(folder.root / "norv_loader", std::string(32261 - 3, 'L'));
  write_file(folder.root / "app.js", "1;\n");
  write_packed_executable((folder.root / "app.js").string(), (folder.root / "norv_loader").string(),
                          (folder.root / "out").string());
  const std::string packed = read_file(folder.root / "out");
  EXPECT_EQ(packed.substr(packed.size() - 10), "\x05\x7e\x00\x00\x01\x00\x00\x00NV"s);
}

TEST(WritePackedExecutable, SourcesFollowInDiscoveryOrderWithEmptyModulesInPlace) {
  TestFolder folder;
  const fs::path app = folder.root / "app";
  write_file(folder.root / "norv_loader", "LOADER");
  write_file(app / "app.js", "main source");
  write_file(app / "a.js", "");
  write_file(app / "lib" / "b.js", "bee");
  write_file(app / "lib" / "empty.js", "");
  write_file(app / "lib" / "deep" / "c.js", std::string(300000, 'c'));  // larger than one buffer
  write_file(app / "z.js", "");

  // collect_modules gives the order and paths the writer is expected to follow.
  const auto records = collect_modules((app / "app.js").string());
  write_packed_executable((app / "app.js").string(), (folder.root / "norv_loader").string(),
                          (folder.root / "out").string());
  const std::string packed = read_file(folder.root / "out");
  const auto entries = read_index(packed);

  ASSERT_EQ(entries.size(), records.size());
  // Sources start right after the 6-byte "LOADER" and sit back to back, so each offset is the
  // previous one plus its size; the empty modules get a zero-size entry at the current offset
  // instead of being skipped.
  std::uint32_t expected_offset = 6;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, records[i].name);
    EXPECT_EQ(entries[i].offset, expected_offset) << entries[i].name;
    EXPECT_EQ(packed.substr(entries[i].offset, entries[i].size), read_file(records[i].path))
        << entries[i].name;
    expected_offset += entries[i].size;
  }
  // After the last source the running offset must equal the index offset stored in the trailer.
  EXPECT_EQ(le32_at(packed, packed.size() - 10), expected_offset);
  EXPECT_EQ(packed.substr(0, 6), "LOADER");
}

// The previous output is 1000 bytes and the new one far shorter, so an exact match shows the file
// was replaced whole, with no tail of the old bytes left over.
TEST(WritePackedExecutable, ReplacesAnExistingOutputWhole) {
  TestFolder folder;
  write_file(folder.root / "norv_loader", "L");
  write_file(folder.root / "app.js", "x");
  write_file(folder.root / "out", std::string(1000, '#'));
  write_packed_executable((folder.root / "app.js").string(), (folder.root / "norv_loader").string(),
                          (folder.root / "out").string());
  EXPECT_EQ(read_file(folder.root / "out"), "Lx"s + le32(1) + le32(1) + le32(1) + le32(4) +
                                                "/app" + le32(2) + le32(1) + "NV");
}

// A fresh output must be executable by its owner, and others may run it exactly when they may read
// it.
TEST(WritePackedExecutable, OutputMayRunWhereverItMayBeRead) {
  TestFolder folder;
  write_file(folder.root / "norv_loader", "L");
  write_file(folder.root / "app.js", "x");
  write_packed_executable((folder.root / "app.js").string(), (folder.root / "norv_loader").string(),
                          (folder.root / "out").string());
  const fs::perms mode = fs::status(folder.root / "out").permissions();
  EXPECT_TRUE(mode & fs::owner_exe);
  EXPECT_EQ(static_cast<bool>(mode & fs::others_read), static_cast<bool>(mode & fs::others_exe));
}

// Every failure leaves the inputs and an existing output as they were, and
// no temporary file behind.
struct FailureCase {
  const char* what;
  std::string main_module;  // relative to the folder
  std::string loader;
  std::string output;
  std::string message;  // expected message, with {root} for the folder
};

class WriterFailure : public ::testing::Test {
 protected:
  // Builds a usable loader, an empty one and a folder in a loader's place, an app with a main
  // module and one module under lib, an existing output to protect, and a link to the lib module
  // for the overwrite checks.
  void SetUp() override {
    write_file(root() / "norv_loader", "LOADER");
    write_file(root() / "empty_loader", "");
    fs::create_directory(root() / "loader_folder");
    write_file(root() / "app" / "app.js", "main");
    write_file(root() / "app" / "lib" / "util.js", "util");
    write_file(root() / "out", "previous output");
    fs::create_symlink(root() / "app" / "lib" / "util.js", root() / "util_link");
  }

  fs::path root() const { return folder.root; }

  // Snapshots the whole folder, expects the call to throw with exactly `message`, then requires
  // the snapshot to be unchanged, so a touched input, a changed output or a temporary file left
  // behind all fail. Catching std::exception accepts both std::runtime_error and filesystem_error.
  void expect_failure(const std::string& main_module, const std::string& loader,
                      const std::string& output, const std::string& message) {
    const auto before = snapshot(root());
    try {
      write_packed_executable(main_module, loader, output);
      ADD_FAILURE() << "no error, expected " << message;
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
    EXPECT_EQ(snapshot(root()), before) << "a file changed, or one was left behind";
  }

  TestFolder folder;
};

// A missing path and a folder both get "Could not find file"; an existing but empty loader is
// refused with its own message.
TEST_F(WriterFailure, MissingOrUnusableLoader) {
  const std::string app = (root() / "app" / "app.js").string();
  const std::string out = (root() / "out").string();
  for (const std::string& loader :
       {(root() / "missing").string(), (root() / "loader_folder").string()}) {
    expect_failure(app, loader, out, "Could not find file " + loader);
  }
  const std::string empty = (root() / "empty_loader").string();
  expect_failure(app, empty, out, "Loader file " + empty + " is empty");
}

// A folder named like a module is not taken as the main module.
TEST_F(WriterFailure, MainModuleThatIsNoRegularFile) {
  fs::create_directory(root() / "app" / "pkg.js");
  const std::string main = (root() / "app" / "pkg.js").string();
  expect_failure(main, (root() / "norv_loader").string(), (root() / "out").string(),
                 "Could not find file " + main);
}

// A source reaches the runtime as a NUL-terminated string: a NUL byte would
// end the module there without a word.
TEST_F(WriterFailure, ModuleWithANulByte) {
  struct Case {
    const char* file;
    std::string content;
    std::size_t offset;
  };
  // In the first case the NUL follows the 26 characters of console.log("part 1"); // and the
  // message must report that offset.
  const Case cases[] = {
      {"app/lib/nul.js", "console.log(\"part 1\"); // \0\nconsole.log(\"part 2\");\n"s, 26},
      {"app/lib/first.js", "\0"s, 0},
      {"app/lib/late.js", std::string(300000, ' ') + "\0"s, 300000},  // past the first buffer
  };
  const std::string app = (root() / "app" / "app.js").string();
  // Each bad file is written into lib, where discovery finds it, and removed before the next case,
  // so each run sees exactly one bad module.
  for (const Case& c : cases) {
    write_file(root() / c.file, c.content);
    expect_failure(app, (root() / "norv_loader").string(), (root() / "out").string(),
                   "Module " + (root() / c.file).string() + " contains a NUL byte at offset " +
                       std::to_string(c.offset));
    fs::remove(root() / c.file);
  }
}

// Nothing but a regular file is replaced: as root, packing to /dev/null would
// otherwise turn the system's /dev/null into a file.
TEST_F(WriterFailure, OutputThatIsNoRegularFile) {
  // Folder, link to a folder, dangling link, fifo and, when mknod works, a character device: none
  // is a regular file or a link to one. All are refused and each keeps its file type afterwards,
  // including the dangling link, which leads to nothing.
  fs::create_directory(root() / "folder");
  write_file(root() / "folder" / "keep", "k");
  fs::create_symlink(root() / "folder", root() / "folder_link");
  fs::create_symlink(root() / "nowhere", root() / "dangling");
  ASSERT_EQ(mkfifo((root() / "fifo").c_str(), 0600), 0);
  std::vector<std::string> outputs = {"folder", "folder_link", "dangling", "fifo"};
  // mknod fails without root, so the device case only runs when it succeeds.
  if (mknod((root() / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    outputs.push_back("null");
  } else {
    std::cout << "not trying a device as output: mknod needs root\n";
  }
  const std::string app = (root() / "app" / "app.js").string();
  for (const std::string& name : outputs) {
    const fs::path output = root() / name;
    const fs::file_type before = fs::symlink_status(output).type();
    expect_failure(app, (root() / "norv_loader").string(), output.string(),
                   "Output file " + output.string() + " exists and is not a regular file");
    EXPECT_EQ(fs::symlink_status(output).type(), before) << name;
  }
}

TEST_F(WriterFailure, ModuleThatCannotBeRead) {
  // Skipped where /proc/self/mem is missing, since the test needs a file that opens but cannot be
  // read.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem to fail a read";
  // Opens fine, but reading its first page fails.
  fs::create_symlink("/proc/self/mem", root() / "app" / "mem.js");
  // The link sits in app, so discovery takes it as a module and the read error names the link's
  // path.
  expect_failure((root() / "app" / "app.js").string(), (root() / "norv_loader").string(),
                 (root() / "out").string(),
                 "Could not read file " + (root() / "app" / "mem.js").string());
}

// A missing main module fails inside boost::filesystem::canonical with filesystem_error, and no
// output file appears.
TEST_F(WriterFailure, MissingMainModuleCreatesNothing) {
  try {
    write_packed_executable((root() / "app" / "nope.js").string(), (root() / "norv_loader").string(),
                            (root() / "new_out").string());
    ADD_FAILURE() << "no error";
  } catch (const fs::filesystem_error& error) {
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the function name.
    EXPECT_EQ(std::string(error.what()).rfind("boost::filesystem::canonical", 0), 0u);
  }
  EXPECT_FALSE(fs::exists(root() / "new_out"));
}

// Outputs are compared with the inputs after resolution. The loader itself, the loader reached
// through "..", the main module, a module reached through "lib/../lib" and a link to a module are
// all refused.
TEST_F(WriterFailure, OutputThatNamesAnInput) {
  const std::string app = (root() / "app" / "app.js").string();
  const std::string loader = (root() / "norv_loader").string();
  const std::string outputs[] = {
      loader,
      (root() / "app" / ".." / "norv_loader").string(),
      app,
      (root() / "app" / "lib" / ".." / "lib" / "util.js").string(),
      (root() / "util_link").string(),  // a link to a module
  };
  for (const std::string& output : outputs) {
    expect_failure(app, loader, output, "Output file " + output + " would overwrite an input file");
  }
}

// Nothing can be written into a missing folder, which is reported as a write failure on the output
// path.
TEST_F(WriterFailure, OutputThatCannotBeCreated) {
  const std::string output = (root() / "no_such_folder" / "out").string();
  expect_failure((root() / "app" / "app.js").string(), (root() / "norv_loader").string(), output,
                 "Could not write file " + output);
}

TEST(WritePackedExecutable, RepackingKeepsTheOutputsModeAndLinks) {
  TestFolder folder;
  write_file(folder.root / "norv_loader", "L");
  write_file(folder.root / "app.js", "x");
  const std::string packed = "Lx"s + le32(1) + le32(1) + le32(1) + le32(4) + "/app" + le32(2) +
                             le32(1) + "NV";
  auto pack = [&](const fs::path& output) {
    write_packed_executable((folder.root / "app.js").string(),
                            (folder.root / "norv_loader").string(), output.string());
  };
  // Only the read, write and run bits are kept; set-user-ID is not carried
  // over to a file that may now belong to someone else.
  const std::pair<fs::perms, fs::perms> modes[] = {
      {fs::owner_all, fs::owner_all},
      {fs::owner_read | fs::owner_write | fs::group_read, fs::owner_read | fs::owner_write | fs::group_read},
      {fs::owner_read, fs::owner_read},
      {fs::all_all, fs::all_all},
      {fs::owner_all | fs::set_uid_on_exe | fs::set_gid_on_exe, fs::owner_all},
  };
  for (const auto& [before, after] : modes) {
    write_file(folder.root / "out", "previous output");
    fs::permissions(folder.root / "out", before);
    pack(folder.root / "out");
    EXPECT_EQ(read_file(folder.root / "out"), packed);
    // perms_mask limits the comparison to the permission bits; the mode is printed in octal on
    // failure.
    EXPECT_EQ(fs::status(folder.root / "out").permissions() & fs::perms_mask, after)
        << std::oct << static_cast<int>(before);
  }
  // A link to the output stays a link; the file it leads to is replaced.
  write_file(folder.root / "release" / "app", "previous output");
  fs::permissions(folder.root / "release" / "app", fs::owner_all);
  fs::create_symlink(folder.root / "release" / "app", folder.root / "current");
  pack(folder.root / "current");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.root / "current")));
  EXPECT_EQ(read_file(folder.root / "release" / "app"), packed);
  EXPECT_EQ(fs::status(folder.root / "release" / "app").permissions() & fs::perms_mask, fs::owner_all);
  // Only the replaced file may remain in release, so the temporary file must have been made beside
  // the link's target and renamed there, not beside the link.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.root / "release"), fs::directory_iterator()), 1)
      << "the temporary file was left beside the link's target";
}

TEST(WritePackedExecutable, AStaleTemporaryFileIsNeverTakenForOutput) {
  TestFolder folder;
  write_file(folder.root / "norv_loader", "L");
  write_file(folder.root / "app.js", "x");
  // What a run killed mid-pack leaves: a name like the writer's own.
  const fs::path stale = folder.root / "out.0a1b-2c3d-4e5f.tmp";
  // The writer must choose a fresh temporary name rather than reuse or remove this one, so the
  // stale file still holds "LHALF" afterwards.
  write_file(stale, "LHALF");
  write_packed_executable((folder.root / "app.js").string(), (folder.root / "norv_loader").string(),
                          (folder.root / "out").string());
  EXPECT_EQ(read_file(folder.root / "out"),
            "Lx"s + le32(1) + le32(1) + le32(1) + le32(4) + "/app" + le32(2) + le32(1) + "NV");
  EXPECT_EQ(read_file(stale), "LHALF");
}

TEST(WritePackedExecutable, ModuleFilesAndAssetsKeepTheirBytesAndExtensions) {
  TestFolder folder;
  const fs::path app = folder.root / "app";
  write_file(folder.root / "norv_loader", "LOADER");
  write_file(app / "app.js", "main");
  write_file(app / "lib" / "data.json", "{\"a\": 1}");
  write_file(app / "assets" / "blob.bin", "\0\x01\xff\0"s);  // NUL bytes are fine in an asset
  const PackResult result =
      write_packed_executable((app / "app.js").string(), (folder.root / "norv_loader").string(),
                              (folder.root / "out").string(), {true, {"assets/**"}});
  EXPECT_EQ(result.module_files_left_out, 0u);
  const std::string packed = read_file(folder.root / "out");
  std::map<std::string, std::string> sources;
  const auto entries = read_index(packed);
  ASSERT_FALSE(entries.empty());
  // The main module is still first and named without ".js", while the ":files" list names every
  // packed file with its extension, each followed by a NUL.
  EXPECT_EQ(entries[0].name, "/app");
  // Comparing through a map checks contents without fixing the order of the entries between the
  // first and the last.
  for (const IndexEntry& entry : entries) sources[entry.name] = packed.substr(entry.offset, entry.size);
  EXPECT_EQ(sources, (std::map<std::string, std::string>{
                         {"/app", "main"}, {"/lib/data.json", "{\"a\": 1}"},
                         {"/assets/blob.bin", "\0\x01\xff\0"s},
                         {":files", "/app.js\0/assets/blob.bin\0/lib/data.json\0"s}}));
  // The list of packed files comes last, after every file.
  EXPECT_EQ(entries.back().name, ":files");
}

TEST(WritePackedExecutable, RefusesAnApplicationReachingTwoGibibytes) {
  TestFolder folder;
  // A sparse loader: the sizes add up without the disk holding them.
  write_file(folder.root / "norv_loader", "");
  // kMaxPackedOffset - 8 bytes of loader plus two 4-byte modules reach the limit exactly, and
  // reaching it is already refused.
  fs::resize_file(folder.root / "norv_loader", static_cast<std::uintmax_t>(kMaxPackedOffset) - 8);
  write_file(folder.root / "app" / "app.js", "main");
  write_file(folder.root / "app" / "util.js", "util");  // together exactly 2^31
  write_file(folder.root / "out", "previous output");
  try {
    write_packed_executable((folder.root / "app" / "app.js").string(),
                            (folder.root / "norv_loader").string(), (folder.root / "out").string());
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Packed executable would exceed 2 GiB");
  }
  EXPECT_EQ(read_file(folder.root / "out"), "previous output");
  // Only norv_loader, app and out remain in the folder, so no temporary file was left.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.root), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace norv
