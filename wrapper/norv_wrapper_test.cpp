// End-to-end tests: the built norv_wrapper run as a process on folder trees
// made in a temporary folder.
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_folder.h"
#include "test_process.h"

namespace norv {
namespace {

namespace fs = boost::filesystem;
using test::ProcessResult;
using test::read_file;
using test::snapshot;
using test::TestFolder;
using test::write_file;

// The usage text embeds this same path, so the expectation holds only if the tool prints the path
// it was started by.
const std::string kWrapper = NORV_WRAPPER_PATH;

// Compared byte for byte with standard output, including the final blank line.
const std::string kUsage =
    "Usage: " + kWrapper +
    " [Options] JS-MODULE EXE-NAME\n"
    "Wraps all modules found in the directory tree starting at JS-MODULE in executable EXE_NAME.\n"
    "\n"
    "Options:\n"
    "  -h [ --help ]                      show help message\n"
    "  -l [ --loader ] arg (=norv_loader) loader application\n"
    "  -m [ --module-files ]              also pack .json, .cjs and .mjs files\n"
    "  -a [ --asset ] PATTERN             also pack the files matching PATTERN,\n"
    "                                     relative to JS-MODULE's folder: * within\n"
    "                                     a folder, ** across folders (repeatable)\n"
    "  -b [ --bytecode ]                  also pack each module's bytecode, so the\n"
    "                                     app starts without compiling (loaders\n"
    "                                     for this system only)\n"
    "\n";

// Works in a folder holding a default loader, another loader, an application
// tree and an earlier output "out". Whatever a test does, no input may change
// and no file may appear but the outputs the test expects.
class NorvWrapper : public ::testing::Test {
 protected:
  // Two loaders with different first lines let a pack show which one it used; "empty" serves the
  // empty-loader case, and notes.txt is a non-module file that must stay out of plain packs.
  void SetUp() override {
    write_file(root() / "norv_loader", "LOADER-IMAGE\n");
    write_file(root() / "other", "OTHER-LOADER\n");
    write_file(root() / "empty", "");
    write_file(root() / "app" / "app.js", "console.log('main');\n");
    write_file(root() / "app" / "lib" / "util.js", "export const x = 1;\n");
    write_file(root() / "app" / "notes.txt", "not a module\n");
    // An earlier output whose content several failure tests check is left untouched.
    write_file(root() / "out", "previous output\n");
    // Taken after the tree is written, so TearDown compares against exactly this state.
    before_ = snapshot(root());
  }

  void TearDown() override {
    auto after = snapshot(root());
    // Declared outputs are dropped from both snapshots, so they may appear or change; any other
    // difference, such as a leftover temporary file, fails the test.
    for (const std::string& output : outputs_) {
      after.erase((root() / output).string());
      before_.erase((root() / output).string());
    }
    EXPECT_EQ(after, before_) << "an input or the earlier output changed, or a file was left behind";
  }

  fs::path root() const { return folder_.root; }

  // Every run is bounded: a pack that hangs (on a pipe, say) fails the test.
  ProcessResult run(const std::vector<std::string>& arguments, bool unprivileged = false) {
    // The working folder is root(), so relative paths in the arguments resolve inside the
    // temporary tree.
    return test::run_process(kWrapper, arguments, {root().string(), unprivileged, 60});
  }

  // A run that must pack: exit 0, nothing on standard output, `err` on
  // standard error; returns the output's bytes.
  std::string pack(const std::vector<std::string>& arguments, const std::string& output,
                   const std::string& err = "") {
    // Registered before the run, so TearDown tolerates the output even when this run fails.
    outputs_.insert(output);
    const ProcessResult result = run(arguments);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, err);
    return read_file(root() / output);
  }

  // A run that must fail with `message` on standard output and exit -1.
  void expect_failure(const std::vector<std::string>& arguments, const std::string& message,
                      bool unprivileged = false) {
    const ProcessResult result = run(arguments, unprivileged);
    EXPECT_FALSE(result.timed_out);
    // The tool exits with -1, and the parent sees the low eight bits of the status: 255.
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(result.out, message + "\n");
    EXPECT_EQ(result.err, "");
  }

  // Whether the wrapper can be run as "nobody" here, for the cases that need
  // permissions to be enforced (root reads and writes everything).
  bool can_run_unprivileged() {
    // Only root can switch to nobody; a successful -h run as nobody then shows that nobody can
    // reach and run the tool binary.
    if (!test::running_as_root()) return false;
    return run({"-h"}, true).exit_code == 0;
  }

 private:
  TestFolder folder_;
  // Keyed by full path string, which is why TearDown erases the joined root()/output string.
  std::map<std::string, std::string> before_;
  // Names relative to root(); a set, so repeated packs to one name register it once.
  std::set<std::string> outputs_;
};

TEST_F(NorvWrapper, PrintsUsageWhenAskedOrWhenAnArgumentIsMissing) {
  // Empty cases lack both arguments, single ones lack EXE-NAME, an empty string counts as missing,
  // and -h wins even with both arguments given.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-h"}, {"--help"}, {"app/app"}, {"app/app", ""}, {"", "out2"}, {"-h", "app/app", "out2"},
  };
  for (const auto& arguments : cases) {
    const ProcessResult result = run(arguments);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(result.err, "");
    // out2 never appearing shows that showing usage stops before any packing.
    EXPECT_FALSE(fs::exists(root() / "out2")) << "packed although the usage was shown";
  }
}

TEST_F(NorvWrapper, PacksTheMainModuleNamedWithOrWithoutItsExtension) {
  const std::string packed = pack({"app/app", "out1"}, "out1");
  EXPECT_EQ(pack({"app/app.js", "out2"}, "out2"), packed);
  // --js-module and --exe-name are the long names of the two positional arguments, so all three
  // spellings give identical bytes.
  EXPECT_EQ(pack({"--js-module", "app/app", "--exe-name", "out3"}, "out3"), packed);
  // rfind at position 0 tests a prefix: the loader comes first, directly followed by the main
  // module's source with no separator.
  EXPECT_EQ(packed.rfind("LOADER-IMAGE\nconsole.log('main');\n", 0), 0u);
  // The nested module appears by its name relative to the main module's folder.
  EXPECT_NE(packed.find("/lib/util"), std::string::npos);
  EXPECT_EQ(packed.find("not a module"), std::string::npos);
  // The file ends with the format's two-byte magic.
  EXPECT_EQ(packed.substr(packed.size() - 2), "NV");
  // A new output readable by its owner gets the owner's run bit.
  EXPECT_TRUE(fs::status(root() / "out1").permissions() & fs::owner_exe);
}

TEST_F(NorvWrapper, ReplacesAnExistingOutput) {
  const std::string fresh = pack({"app/app", "fresh"}, "fresh");
  // A 5000-byte stale file longer than the pack must be replaced whole, so equality with the fresh
  // pack shows no tail of 's' is left.
  write_file(root() / "stale", std::string(5000, 's'));
  EXPECT_EQ(pack({"app/app", "stale"}, "stale"), fresh);
}

TEST_F(NorvWrapper, LoaderOptionInEverySpelling) {
  const std::vector<std::vector<std::string>> cases = {
      {"-l", "other", "app/app", "out1"}, {"-lother", "app/app", "out1"},
      {"--loader=other", "app/app", "out1"}, {"app/app", "--loader", "other", "out1"},
      {"--lo=other", "app/app", "out1"},
  };
  for (const auto& arguments : cases) {
    const std::string packed = pack(arguments, "out1");
    EXPECT_EQ(packed.rfind("OTHER-LOADER\nconsole.log", 0), 0u);
  }
}

TEST_F(NorvWrapper, DefaultLoaderIsLookedUpInTheCurrentFolder) {
  EXPECT_EQ(pack({"app/app", "out1"}, "out1").rfind("LOADER-IMAGE\n", 0), 0u);
  // From inside app/ there is no norv_loader, whatever lies beside the tool.
  const ProcessResult result =
      test::run_process(kWrapper, {"app", "../out2"}, {(root() / "app").string(), false});
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out, "Could not find file norv_loader\n");
  EXPECT_FALSE(fs::exists(root() / "out2"));
}

// A parse error exits 255 with its message on standard error and nothing on standard output, even
// alongside -h.
TEST_F(NorvWrapper, OptionErrorsGoToStandardErrorWithoutUsage) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--bogus", "app/app", "out"}, "unrecognised option '--bogus'"},
      {{"-h", "--bogus"}, "unrecognised option '--bogus'"},
      {{"-q", "app/app", "out"}, "unrecognised option '-q'"},
      {{"app/app", "out", "-l"}, "the required argument for option '--loader' is missing"},
      {{"app/app", "out", "third"}, "option '--exe-name' cannot be specified more than once"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(result.err, c.message + "\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(NorvWrapper, BadInputIsReportedAndChangesNothing) {
  const std::string r = root().string();
  fs::create_directory(root() / "app" / "pkg.js");
  fs::create_symlink(root() / "app" / "lib" / "util.js", root() / "util_link");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"app/missing", "out"},
       "boost::filesystem::canonical: No such file or directory: \"" + r + "/app/missing.js\""},
      {{"app/app.JS", "out"},
       "boost::filesystem::canonical: No such file or directory: \"" + r + "/app/app.JS.js\""},
      {{"-l", "nope", "app/app", "out"}, "Could not find file nope"},
      {{"-l", "app", "app/app", "out"}, "Could not find file app"},
      {{"-l", "empty", "app/app", "out"}, "Loader file empty is empty"},
      {{"app/pkg.js", "out"}, "Could not find file " + r + "/app/pkg.js"},  // a folder as main
  };
  // Every case must fail before touching "out", which the next line checks after all of them.
  for (const Case& c : cases) expect_failure(c.arguments, c.message);
  EXPECT_EQ(read_file(root() / "out"), "previous output\n");
}

TEST_F(NorvWrapper, RefusesAnOutputThatNamesAnInput) {
  fs::create_symlink(root() / "app" / "lib" / "util.js", root() / "util_link");
  for (const std::string output :
       {"norv_loader", "./app/../norv_loader", "app/app.js", "app/lib/../lib/util.js", "util_link"}) {
    expect_failure({"app/app", output}, "Output file " + output + " would overwrite an input file");
  }
  // The check covers the loader actually chosen with -l, not only the default.
  expect_failure({"-l", "other", "app/app", "other"}, "Output file other would overwrite an input file");
}

TEST_F(NorvWrapper, OutputInAMissingFolder) {
  // The temporary file cannot be created in a missing folder, and the tool must not create that
  // folder.
  expect_failure({"app/app", "nowhere/out"}, "Could not write file nowhere/out");
  EXPECT_FALSE(fs::exists(root() / "nowhere"));
}

TEST_F(NorvWrapper, FullFileSystemLeavesTheEarlierOutput) {
  const fs::path full = root() / "full";
  fs::create_directory(full);
  if (!test::mount_small_file_system(full.string(), 64)) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root in a mount-capable sandbox)";
  }
  write_file(full / "out", "previous output\n");
  // A 200 × 1024 = 204800-byte loader is meant not to fit in the small file system, so the write
  // fails partway.
  write_file(root() / "big_loader", std::string(200 * 1024, 'L'));
  const ProcessResult result = run({"-l", "big_loader", "app/app", "full/out"});
  // Read before unmounting, since afterwards the folder no longer shows the mounted file system's
  // contents.
  const std::string output = read_file(full / "out");
  const auto entries = std::distance(fs::directory_iterator(full), fs::directory_iterator());
  test::unmount_folder(full.string());
  fs::remove(root() / "big_loader");
  // Removed so TearDown sees the original tree.
  fs::remove(full);
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out, "Could not write file full/out\n");
  EXPECT_EQ(output, "previous output\n");
  // Only "out" is left, so the partly written temporary file was removed after the failure.
  EXPECT_EQ(entries, 1) << "the temporary file was left behind";
}

TEST_F(NorvWrapper, PermissionFailuresAsAnUnprivilegedUser) {
  if (!can_run_unprivileged()) {
    GTEST_SKIP() << "needs root to run the tool as \"nobody\", and \"nobody\" able to run it";
  }
  const std::string r = root().string();
  // Outputs of the runs below that get past discovery would land here.
  fs::create_directory(root() / "drop");
  // World-writable so nobody can create outputs there; it stays empty because each case below
  // fails.
  fs::permissions(root() / "drop", fs::all_all);
  // The folder holding the earlier output belongs to root: nobody cannot write beside it.
  expect_failure({"app/app", "out"}, "Could not write file out", true);

  // An unreadable loader gets the same message as a missing one.
  fs::permissions(root() / "norv_loader", fs::no_perms);
  expect_failure({"app/app", "drop/out"}, "Could not find file norv_loader", true);
  // Restored so the next case fails for its own reason.
  fs::permissions(root() / "norv_loader", fs::owner_read | fs::owner_write | fs::group_read | fs::others_read);

  fs::permissions(root() / "app" / "lib" / "util.js", fs::no_perms);
  // A module discovery lists but cannot open is reported with its full path as not found.
  expect_failure({"app/app", "drop/out"}, "Could not find file " + r + "/app/lib/util.js", true);
  fs::permissions(root() / "app" / "lib" / "util.js", fs::owner_read | fs::owner_write |
                                                          fs::group_read | fs::others_read);

  fs::permissions(root() / "app" / "lib", fs::no_perms);
  // Run first and checked only after the restore below, so TearDown's snapshot can read lib again.
  const ProcessResult result = run({"app/app", "drop/out"}, true);
  fs::permissions(root() / "app" / "lib", fs::owner_all | fs::group_read | fs::group_exe |
                                              fs::others_read | fs::others_exe);
  EXPECT_EQ(result.exit_code, 255);
  // Named after the failing operation, and naming the folder.
  EXPECT_NE(result.out.find("directory_iterator"), std::string::npos) << result.out;
  // The message ends with the system error and the quoted folder path.
  EXPECT_TRUE(result.out.ends_with(": Permission denied: \"" + r + "/app/lib\"\n")) << result.out;
  EXPECT_TRUE(fs::is_empty(root() / "drop"));
}

// What the tree may hold besides ".js" files: the switches that pack it, and
// the hint when it is left out.
TEST_F(NorvWrapper, ModuleFilesAndAssetsOnlyWhenAsked) {
  // The plain pack is the reference the later pack without switches must match byte for byte.
  const std::string plain = pack({"app/app", "plain"}, "plain");
  write_file(root() / "app" / "node_modules" / "x" / "package.json", "{\"main\": \"lib/i.js\"}");
  write_file(root() / "app" / "lib" / "data.json", "{}");
  write_file(root() / "app" / "assets" / "logo.png", "PNG\0DATA");
  write_file(root() / "app" / "lib" / "a.mjs", "export default 1;");
  const std::string hint = " not packed; --module-files (-m) packs them\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
    std::vector<std::string> packed, left_out;
  };
  const std::vector<Case> cases = {
      {{"app/app", "out1"}, "3 .json, .cjs or .mjs files were" + hint, {"/lib/util"},
       {"/node_modules/x/package.json", "/lib/data.json", "/lib/a.mjs", "/assets/logo.png", "/notes.txt"}},
      {{"-m", "app/app", "out1"}, "", {"/node_modules/x/package.json", "/lib/data.json", "/lib/a.mjs"},
       {"/assets/logo.png", "/notes.txt"}},
      {{"--asset", "assets/**", "-a*.txt", "--as=lib/*.json", "app/app", "out1"},
       "2 .json, .cjs or .mjs files were" + hint,
       {"/assets/logo.png", "/notes.txt", "/lib/data.json"}, {"/node_modules/x/package.json"}},
      {{"app/app", "out1", "-a", "**/*.json"}, "1 .json, .cjs or .mjs file was" + hint, {}, {}},
  };
  for (const Case& c : cases) {
    const std::string packed = pack(c.arguments, "out1", c.err);
    for (const std::string& name : c.packed) EXPECT_NE(packed.find(name), std::string::npos) << name;
    for (const std::string& name : c.left_out) EXPECT_EQ(packed.find(name), std::string::npos) << name;
  }
  // Without the switches the pack is what it was before such files came along.
  fs::remove(root() / "app" / "lib" / "a.mjs");
  // Two files are still left out, yet the output is unchanged: files the switches would pack leave
  // the plain pack alone.
  EXPECT_EQ(pack({"app/app", "out2"}, "out2", "2 .json, .cjs or .mjs files were" + hint), plain);

  // Module names drop ".js", so data.json.js would be packed as /lib/data.json next to data.json
  // under -m.
  write_file(root() / "app" / "lib" / "data.json.js", "");
  const std::string r = root().string();
  const ProcessResult clash = run({"-m", "app/app", "out3"});
  EXPECT_EQ(clash.exit_code, 255);
  // Either order is accepted, since the message's order of the two paths is not fixed here.
  EXPECT_TRUE(clash.out == "Two files would be packed as /lib/data.json: " + r +
                               "/app/lib/data.json and " + r + "/app/lib/data.json.js\n" ||
              clash.out == "Two files would be packed as /lib/data.json: " + r +
                               "/app/lib/data.json.js and " + r + "/app/lib/data.json\n")
      << clash.out;
  EXPECT_FALSE(fs::exists(root() / "out3"));
  // Removed so TearDown finds the original tree.
  fs::remove_all(root() / "app" / "node_modules");
  fs::remove_all(root() / "app" / "assets");
  fs::remove(root() / "app" / "lib" / "data.json");
  fs::remove(root() / "app" / "lib" / "data.json.js");
}

// Entries named like modules that are not files to read: a pipe would block
// the pack for ever, a link to /dev/zero would fill the disk, the lock file an
// editor leaves is a dangling link, and npm packages live in folders such as
// decimal.js.
TEST_F(NorvWrapper, PacksPastSpecialFilesNamedLikeModules) {
  const fs::path app = root() / "app";
  // Opening a pipe for reading blocks until a writer appears, so reading it would stall the pack.
  ASSERT_EQ(mkfifo((app / "fifo.js").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", app / "zero.js");
  // A dangling link whose name looks like an editor's lock file beside app.js.
  fs::create_symlink("root@host.4242:1700000000", app / ".#app.js");
  // A folder named like a module holding a real module: the folder must be walked, not read.
  write_file(app / "node_modules" / "decimal.js" / "decimal.js", "module.exports = 'decimal';\n");
  const std::string packed = pack({"app/app", "out1"}, "out1");
  EXPECT_NE(packed.find("/node_modules/decimal.js/decimal"), std::string::npos);
  EXPECT_NE(packed.find("module.exports = 'decimal';"), std::string::npos);
  for (const char* name : {"/fifo", "/zero", "/.#app"}) EXPECT_EQ(packed.find(name), std::string::npos);
  // Under 1000 bytes shows nothing was copied from /dev/zero.
  EXPECT_LT(packed.size(), 1000u);
  fs::remove_all(app / "node_modules");
}

TEST_F(NorvWrapper, RefusesToReplaceADevice) {
  // As root, packing to /dev/null would turn the system's /dev/null into a file.
  if (mknod((root() / "dev").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "mknod needs root; the writer's tests cover the other special outputs";
  }
  // Refused before any temporary file is written.
  expect_failure({"app/app", "dev"}, "Output file dev exists and is not a regular file");
  struct stat after {};
  ASSERT_EQ(lstat((root() / "dev").c_str(), &after), 0);
  // The node is still a character device with its original numbers, not a file.
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, makedev(1, 3));
  fs::remove(root() / "dev");
}

TEST_F(NorvWrapper, RefusesAModuleWithANulByte) {
  // Packed, the runtime would stop at the NUL: "part 1", and exit 0.
  write_file(root() / "app" / "lib" / "cut.js",
             std::string("console.log(\"part 1\"); // \0\nconsole.log(\"part 2\");\n", 48));
  // The offset counts bytes from the file's start: 'console.log(' is 12, '"part 1"' 8, ');' 2 and
  // ' // ' 4, so the NUL sits at 26.
  expect_failure({"app/app", "out"},
                 "Module " + root().string() + "/app/lib/cut.js contains a NUL byte at offset 26");
  fs::remove(root() / "app" / "lib" / "cut.js");
}

TEST_F(NorvWrapper, RepackingKeepsThePermissionBits) {
  // A mode without group or other bits, one without the run bit and one with group read and run.
  for (const fs::perms mode : {fs::owner_all, fs::owner_read | fs::owner_write,
                               fs::owner_all | fs::group_read | fs::group_exe}) {
    write_file(root() / "kept", "earlier pack");
    fs::permissions(root() / "kept", mode);
    pack({"app/app", "kept"}, "kept");
    // An existing output keeps its mode exactly, without the run bits a new output would get.
    EXPECT_EQ(fs::status(root() / "kept").permissions() & fs::perms_mask, mode);
  }
}

// The temporary file goes with the process on SIGINT, SIGTERM and SIGHUP, and
// the process still ends by the signal. A loader that is a pipe holds the pack
// at the point where the temporary file exists.
TEST_F(NorvWrapper, InterruptedPackLeavesNoTemporaryFile) {
  // Opening this loader for reading blocks with no writer, holding the pack after its temporary
  // file exists.
  ASSERT_EQ(mkfifo((root() / "pipe_loader").c_str(), 0600), 0);
  auto temporaries = [this] {
    std::vector<fs::path> found;
    for (fs::directory_iterator it(root()), end; it != end; ++it) {
      // Temporary files are created beside the output, in root(), ending in ".tmp".
      if (it->path().extension() == ".tmp") found.push_back(it->path());
    }
    return found;
  };
  auto start_and_wait_for_temporary = [&] {
    test::RunningProcess process = test::start_process(
        kWrapper, {"-l", "pipe_loader", "app/app", "out"}, {root().string(), false, 60});
    // Polls up to 1000 × 10 ms, about 10 seconds, for the temporary file to appear.
    for (int i = 0; i < 1000 && temporaries().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return process;
  };
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    test::RunningProcess process = start_and_wait_for_temporary();
    EXPECT_EQ(temporaries().size(), 1u) << "the pack never got to its temporary file";
    test::send_signal(process, signal_number);
    const ProcessResult result = test::finish_process(process);
    EXPECT_FALSE(result.timed_out);
    // The process ends by the same signal after removing its file, not with an exit code.
    EXPECT_EQ(result.signal, signal_number);
    EXPECT_TRUE(temporaries().empty()) << "left behind after signal " << signal_number;
    // The earlier output is untouched by each interrupted pack.
    EXPECT_EQ(read_file(root() / "out"), "previous output\n");
  }
  // SIGKILL cannot be caught: its temporary file stays, and the next pack
  // neither uses nor minds it.
  test::RunningProcess process = start_and_wait_for_temporary();
  test::send_signal(process, SIGKILL);
  test::finish_process(process);
  const std::vector<fs::path> stale = temporaries();
  ASSERT_EQ(stale.size(), 1u);
  // Marked so that any write or removal by the next pack would show.
  write_file(stale[0], "stale");
  const std::string packed = pack({"app/app", "out"}, "out");
  EXPECT_EQ(packed.rfind("LOADER-IMAGE\nconsole.log('main');\n", 0), 0u);
  // The next pack used its own fresh name and left the stale file alone.
  EXPECT_EQ(read_file(stale[0]), "stale");
  // Removed so TearDown sees no leftover.
  fs::remove(stale[0]);
  fs::remove(root() / "pipe_loader");
}

}  // namespace
}  // namespace norv
