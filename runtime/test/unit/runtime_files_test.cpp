// The runtime without a provider: modules are files beside the main script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "norv_runtime.h"
#include "runtime_error_message.h"

namespace norv {
namespace {

namespace fs = std::filesystem;

// Each test gets a new folder from mkdtemp, removed in TearDown. The working directory is saved
// when the fixture is built and restored before removal, because some tests change it.
class FileMode : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "norvrt-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the name of the created folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    fs::current_path(saved_cwd_);
    fs::remove_all(root_);
  }

  // Creates any missing parent folders and writes in binary mode, so newlines reach the file
  // unchanged.
  void write(const std::string& relative, const std::string& text) {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // Runs `name` (a path without ".js"); returns the exit code, or -1000 and
  // the message in `error_` when the run fails.
  int32_t run(const std::string& name) {
    // No provider, so the runtime reads modules as files from disk.
    RuntimeHandle handle = norv_init(nullptr, nullptr, nullptr);
    // -999 marks a code the run never set.
    int32_t code = -999;
    testing::internal::CaptureStdout();
    int result = norv_run_script(handle, name.c_str(), &code);
    out_ = testing::internal::GetCapturedStdout();
    if (result != 0) {
      error_ = runtime_error_message(handle);
      code = -1000;
    }
    norv_shutdown(handle);
    return code;
  }

  fs::path root_;
  fs::path saved_cwd_ = fs::current_path();
  std::string out_, error_;
};

TEST_F(FileMode, RunsModulesFromTheScriptsFolder) {
  write("app.js",
        "const util = require('./lib/util');\n"
        "import('./lib/esm.js').then((m) => console.log(util.name, m.default, require('pkg'), process.argv[1]));\n"
        "process.exitCode = 4;");
  write("lib/util.js", "exports.name = 'util';");
  write("lib/esm.js", "import u from './util';\nexport default u.name + '+esm';");
  write("node_modules/pkg/index.js", "module.exports = 'pkg';");
  std::string main = (root_ / "app").string();
  EXPECT_EQ(run(main), 4) << error_;
  // process.argv[1] is the main script's path with .js added.
  EXPECT_EQ(out_, "util util+esm pkg " + main + ".js\n");
}

TEST_F(FileMode, RelativeScriptPathAndFileNamesInMessages) {
  write("scripts/app.js", "require('./lib/util').f();");
  write("scripts/lib/util.js", "exports.f = () => {\n  throw new Error('from util');\n};");
  // Runs from the temporary folder, so the relative path scripts/app is used; TearDown restores
  // the old directory.
  fs::current_path(root_);
  EXPECT_EQ(run("scripts/app"), -1000);
  // Stack frames name the files relative to the working directory, as the script path was given.
  EXPECT_EQ(error_,
            "Error: from util\n"
            "    at <anonymous> (scripts/lib/util.js:2:18)\n"
            "    at <anonymous> (scripts/app.js:1:24)");
}

TEST_F(FileMode, ModulesStayInsideTheScriptsFolder) {
  write("outside.js", "module.exports = 'outside';");
  write("app/app.js", "require('../outside');");
  EXPECT_EQ(run((root_ / "app" / "app").string()), -1000);
  // Only the first line is compared, since the require stack follows it.
  EXPECT_EQ(error_.substr(0, error_.find('\n')), "Error: Cannot find module '../outside'");
}

TEST_F(FileMode, MissingScript) {
  std::string main = (root_ / "absent").string();
  EXPECT_EQ(run(main), -1000);
  EXPECT_EQ(error_, "Error: Cannot find module '" + main + ".js'");
}

}  // namespace
}  // namespace norv
