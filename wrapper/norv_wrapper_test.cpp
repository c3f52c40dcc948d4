// End-to-end tests: the built norv_wrapper run as a process on folder trees
// made in a temporary folder.
#include <iterator>
#include <map>
#include <set>
#include <string>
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

const std::string kWrapper = NORV_WRAPPER_PATH;

const std::string kUsage =
    "Usage: " + kWrapper +
    " [Options] JS-MODULE EXE-NAME\n"
    "Wraps all modules found in the directory tree starting at JS-MODULE in executable EXE_NAME.\n"
    "\n"
    "Options:\n"
    "  -h [ --help ]                      show help message\n"
    "  -l [ --loader ] arg (=norv_loader) loader application\n"
    "\n";

// Works in a folder holding a default loader, another loader, an application
// tree and an earlier output "out". Whatever a test does, no input may change
// and no file may appear but the outputs the test expects.
class NorvWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(root() / "norv_loader", "LOADER-IMAGE\n");
    write_file(root() / "other", "OTHER-LOADER\n");
    write_file(root() / "empty", "");
    write_file(root() / "app" / "app.js", "console.log('main');\n");
    write_file(root() / "app" / "lib" / "util.js", "export const x = 1;\n");
    write_file(root() / "app" / "notes.txt", "not a module\n");
    write_file(root() / "out", "previous output\n");
    before_ = snapshot(root());
  }

  void TearDown() override {
    auto after = snapshot(root());
    for (const std::string& output : outputs_) after.erase((root() / output).string());
    EXPECT_EQ(after, before_) << "an input or the earlier output changed, or a file was left behind";
  }

  fs::path root() const { return folder_.root; }

  ProcessResult run(const std::vector<std::string>& arguments, bool unprivileged = false) {
    return test::run_process(kWrapper, arguments, {root().string(), unprivileged});
  }

  // A run that must pack: exit 0, nothing printed; returns the output's bytes.
  std::string pack(const std::vector<std::string>& arguments, const std::string& output) {
    outputs_.insert(output);
    const ProcessResult result = run(arguments);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    return read_file(root() / output);
  }

  // A run that must fail with `message` on standard output and exit -1.
  void expect_failure(const std::vector<std::string>& arguments, const std::string& message,
                      bool unprivileged = false) {
    const ProcessResult result = run(arguments, unprivileged);
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(result.out, message + "\n");
    EXPECT_EQ(result.err, "");
  }

  // Whether the wrapper can be run as "nobody" here, for the cases that need
  // permissions to be enforced (root reads and writes everything).
  bool can_run_unprivileged() {
    if (!test::running_as_root()) return false;
    return run({"-h"}, true).exit_code == 0;
  }

 private:
  TestFolder folder_;
  std::map<std::string, std::string> before_;
  std::set<std::string> outputs_;
};

TEST_F(NorvWrapper, PrintsUsageWhenAskedOrWhenAnArgumentIsMissing) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-h"}, {"--help"}, {"app/app"}, {"app/app", ""}, {"", "out2"}, {"-h", "app/app", "out2"},
  };
  for (const auto& arguments : cases) {
    const ProcessResult result = run(arguments);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(root() / "out2")) << "packed although the usage was shown";
  }
}

TEST_F(NorvWrapper, PacksTheMainModuleNamedWithOrWithoutItsExtension) {
  const std::string packed = pack({"app/app", "out1"}, "out1");
  EXPECT_EQ(pack({"app/app.js", "out2"}, "out2"), packed);
  EXPECT_EQ(pack({"--js-module", "app/app", "--exe-name", "out3"}, "out3"), packed);
  EXPECT_EQ(packed.rfind("LOADER-IMAGE\nconsole.log('main');\n", 0), 0u);
  EXPECT_NE(packed.find("/lib/util"), std::string::npos);
  EXPECT_EQ(packed.find("not a module"), std::string::npos);
  EXPECT_EQ(packed.substr(packed.size() - 2), "NV");
  EXPECT_TRUE(fs::status(root() / "out1").permissions() & fs::owner_exe);
}

TEST_F(NorvWrapper, ReplacesAnExistingOutput) {
  const std::string fresh = pack({"app/app", "fresh"}, "fresh");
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
      {{"app/app", "out"}, "Could not find file " + r + "/app/pkg.js"},
      {{"app/pkg.js", "out"}, "Could not find file " + r + "/app/pkg.js"},  // a folder as main
  };
  for (const Case& c : cases) expect_failure(c.arguments, c.message);
  EXPECT_EQ(read_file(root() / "out"), "previous output\n");
}

TEST_F(NorvWrapper, RefusesAnOutputThatNamesAnInput) {
  fs::create_symlink(root() / "app" / "lib" / "util.js", root() / "util_link");
  for (const std::string output :
       {"norv_loader", "./app/../norv_loader", "app/app.js", "app/lib/../lib/util.js", "util_link"}) {
    expect_failure({"app/app", output}, "Output file " + output + " would overwrite an input file");
  }
  expect_failure({"-l", "other", "app/app", "other"}, "Output file other would overwrite an input file");
}

TEST_F(NorvWrapper, OutputInAMissingFolder) {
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
  write_file(root() / "big_loader", std::string(200 * 1024, 'L'));
  const ProcessResult result = run({"-l", "big_loader", "app/app", "full/out"});
  const std::string output = read_file(full / "out");
  const auto entries = std::distance(fs::directory_iterator(full), fs::directory_iterator());
  test::unmount_folder(full.string());
  fs::remove(root() / "big_loader");
  fs::remove(full);
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out, "Could not write file full/out\n");
  EXPECT_EQ(output, "previous output\n");
  EXPECT_EQ(entries, 1) << "the temporary file was left behind";
}

TEST_F(NorvWrapper, PermissionFailuresAsAnUnprivilegedUser) {
  if (!can_run_unprivileged()) {
    GTEST_SKIP() << "needs root to run the tool as \"nobody\", and \"nobody\" able to run it";
  }
  const std::string r = root().string();
  // Outputs of the runs below that get past discovery would land here.
  fs::create_directory(root() / "drop");
  fs::permissions(root() / "drop", fs::all_all);
  // The folder holding the earlier output belongs to root: nobody cannot write beside it.
  expect_failure({"app/app", "out"}, "Could not write file out", true);

  fs::permissions(root() / "norv_loader", fs::no_perms);
  expect_failure({"app/app", "drop/out"}, "Could not find file norv_loader", true);
  fs::permissions(root() / "norv_loader", fs::owner_read | fs::owner_write | fs::group_read | fs::others_read);

  fs::permissions(root() / "app" / "lib", fs::no_perms);
  const ProcessResult result = run({"app/app", "drop/out"}, true);
  fs::permissions(root() / "app" / "lib", fs::owner_all | fs::group_read | fs::group_exe |
                                              fs::others_read | fs::others_exe);
  EXPECT_EQ(result.exit_code, 255);
  // The path library names the failing operation; its wording varies between
  // versions ("filesystem::recursive_directory_iterator increment error" in 1.74).
  EXPECT_NE(result.out.find("directory_iterator"), std::string::npos) << result.out;
  EXPECT_TRUE(result.out.ends_with(": Permission denied\n") ||
              result.out.ends_with(": Permission denied: \"" + r + "/app/lib\"\n"))
      << result.out;
  EXPECT_TRUE(fs::is_empty(root() / "drop"));
}

}  // namespace
}  // namespace norv
