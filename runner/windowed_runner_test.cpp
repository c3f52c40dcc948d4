/*
 * Tests run_windowed in-process on scripts written to a scratch folder. SetUp makes a fresh folder
 * and empties the recorded boxes. run() turns strings into a null-terminated argv, captures
 * standard output around the call and keeps it in printed_. The tests then check the returned
 * code, that output and the recorded boxes.
 */
#include "windowed_runner.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "message_box_fake.h"
#include "scratch_folder.h"

namespace norv {
namespace {

namespace fs = std::filesystem;

// Scripts in a fresh folder; the runner's main function run on them with the
// recording message box layer linked in.
class WindowedRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::make_scratch_folder("norv_runner");
    // The recorded boxes live for the whole process, so a box left over from an earlier test would
    // otherwise be counted.
    testing::shown_error_boxes().clear();
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string write(const std::string& relative, const std::string& source) {
    const fs::path path = folder_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << source;
    // Returns the full path, so scripts are named independently of the working folder.
    return path.string();
  }

  // run_windowed over `arguments` (program name first); standard output kept.
  int run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    // Each pointer aims into the by-value copy `arguments`, which outlives the call.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // Like a real argv, argv[argc] is null.
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    const int code = run_windowed(static_cast<int>(arguments.size()), argv.data());
    // Flushed so that text written through C stdio is inside the capture before it is read.
    std::fflush(stdout);
    printed_ = ::testing::internal::GetCapturedStdout();
    return code;
  }

  fs::path folder_;
  std::string printed_;
};

TEST_F(WindowedRunner, WithoutAScriptPrintsUsageAndShowsNoBox) {
  EXPECT_EQ(run({"norvw"}), 0);
  EXPECT_EQ(printed_, "Usage: norvw FILENAME\n");
  EXPECT_EQ(run({}), 0);
  // With argc 0 the program name falls back to empty, which leaves two spaces.
  EXPECT_EQ(printed_, "Usage:  FILENAME\n");
  EXPECT_TRUE(testing::shown_error_boxes().empty());
}

TEST_F(WindowedRunner, ReturnsTheScriptsExitCode) {
  const std::string exits = write("exits.js", "process.exit(7);");
  const std::string ends = write("ends.js", "const x = 1 + 1;");
  const std::string sets = write("sets.js", "process.exitCode = 4;");
  EXPECT_EQ(run({"norvw", exits}), 7);
  EXPECT_EQ(run({"norvw", ends}), 0);
  // Setting exitCode without calling exit still becomes the return value.
  EXPECT_EQ(run({"norvw", sets}), 4);
  EXPECT_TRUE(testing::shown_error_boxes().empty());
}

TEST_F(WindowedRunner, ScriptIsNamedWithOrWithoutDotJs) {
  const std::string path = write("sub/dir/app.js", "process.exit(require('./lib').code);");
  write("sub/dir/lib.js", "exports.code = 23;");
  // Drops the trailing ".js", for example ".../app.js" becomes ".../app".
  const std::string without = path.substr(0, path.size() - 3);
  EXPECT_EQ(run({"norvw", path}), 23);
  EXPECT_EQ(run({"norvw", without}), 23);
  // Arguments after the script change nothing.
  EXPECT_EQ(run({"norvw", path, "other.js", "--help"}), 23);
  EXPECT_TRUE(testing::shown_error_boxes().empty());
}

TEST_F(WindowedRunner, UpperCaseJsIsPartOfTheName) {
  // "x.JS" reaches the runtime as is, which finds the file "x.JS.js".
  write("x.JS.js", "process.exit(9);");
  // x.js would exit with 1; the result 9 shows that ".JS" is not stripped.
  write("x.js", "process.exit(1);");
  EXPECT_EQ(run({"norvw", (folder_ / "x.JS").string()}), 9);
}

TEST_F(WindowedRunner, AFailedRunShowsOneBoxAndReturnsMinusOne) {
  const std::string fails = write("fails.js", "throw new Error('deliberate failure');");
  EXPECT_EQ(run({"norvw", fails}), -1);
  ASSERT_EQ(testing::shown_error_boxes().size(), 1u);
  EXPECT_NE(testing::shown_error_boxes()[0].find("deliberate failure"), std::string::npos)
      << testing::shown_error_boxes()[0];
  // Nothing is printed; the failure is reported only through the box.
  EXPECT_EQ(printed_, "");

  // Cleared so that the next size check counts only the missing-file run.
  testing::shown_error_boxes().clear();
  EXPECT_EQ(run({"norvw", (folder_ / "missing.js").string()}), -1);
  ASSERT_EQ(testing::shown_error_boxes().size(), 1u);
  // Whatever its wording, the message is not empty for a script that does not exist.
  EXPECT_FALSE(testing::shown_error_boxes()[0].empty());
}

}  // namespace
}  // namespace norv
