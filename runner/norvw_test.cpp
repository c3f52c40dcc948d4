// End-to-end tests: the built norvw run as a process on script files made in
// a temporary folder, which is also its working folder.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "test_process.h"

namespace norv {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;

// The usage test expects the runner to echo this exact path as its program name.
const std::string kRunner = NORVW_PATH;

class Norvw : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::make_scratch_folder("norvw_e2e");
  }
  // Removes everything the test wrote, so the next test starts from a fresh folder.
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& relative, const std::string& source) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    // Binary mode keeps the source bytes as given, with no newline translation.
    std::ofstream(path, std::ios::binary) << source;
  }

  ProcessResult run(const std::vector<std::string>& arguments) {
    // The scratch folder is the working folder, so bare names such as app.js resolve inside it.
    return test::run_process(kRunner, arguments, {root_.string(), false});
  }

  fs::path root_;
};

TEST_F(Norvw, WithoutAScriptPrintsOnlyTheUsageLine) {
  const ProcessResult result = run({});
  EXPECT_EQ(result.out, "Usage: " + kRunner + " FILENAME\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(Norvw, RunsTheNamedScriptWithOrWithoutDotJs) {
  write("app.js", "console.log('ran app'); process.exit(7);");
  write("other.js", "process.exit(2);");
  // In the third case, other.js would exit with 2, so a code of 7 shows that arguments after the
  // script are ignored.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"app.js"}, {"app"}, {"app.js", "other.js", "-x"}}) {
    const ProcessResult result = run(arguments);
    EXPECT_EQ(result.exit_code, 7) << arguments[0];
    EXPECT_EQ(result.out, "ran app\n");
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(Norvw, KeepsTheFolderPartOfTheName) {
  write("scripts/tool.js", "process.exit(require('./helper').code);");
  write("scripts/helper.js", "exports.code = 11;");
  EXPECT_EQ(run({"scripts/tool.js"}).exit_code, 11);
  // An absolute path without .js also finds the script, and its require still resolves next to it.
  EXPECT_EQ(run({(root_ / "scripts" / "tool").string()}).exit_code, 11);
}

TEST_F(Norvw, DotJsAloneIsAnEmptyName) {
  // The runtime finds the empty name as the file ".js".
  write(".js", "process.exit(5);");
  EXPECT_EQ(run({".js"}).exit_code, 5);
}

TEST_F(Norvw, AFailedRunWritesOneErrorLineAndExitsMinusOne) {
  write("fails.js", "console.log('before'); throw 'plain failure';");
  const ProcessResult result = run({"fails.js"});
  // run_windowed returns -1, and the process result reports it as 255, its low eight bits.
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out, "before\n");
  // A prefix check: the standard-error fallback writes "Error: " before the message.
  ASSERT_EQ(result.err.rfind("Error: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("plain failure"), std::string::npos) << result.err;
  // The error is exactly one line: the first newline is the final byte.
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;

  // A script that does not exist fails the same way, through the runtime's error message.
  const ProcessResult missing = run({"missing.js"});
  EXPECT_EQ(missing.exit_code, 255);
  EXPECT_EQ(missing.err.rfind("Error: ", 0), 0u) << missing.err;
}

}  // namespace
}  // namespace norv
