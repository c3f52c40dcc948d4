// End-to-end: a packed command-line tool that reads the file named on its
// command line, transforms it with a stream, writes the result and runs a
// child process, with Node's errors for a missing file and a missing program.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "test_process.h"

namespace norv {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;

const std::string kWrapper = NORV_WRAPPER_PATH;
const std::string kLoader = NORV_LOADER_PATH;
const fs::path kRuntime = NORV_RUNTIME_PATH;

// upcase <input> <output> [program]: the input in capitals into output, then
// `program output` (cat by default) run as a child, its output shown.
const char kApp[] = R"(
const fs = require('fs');
const { Transform, pipeline } = require('stream');
const { execFile } = require('child_process');
const { upcase } = require('./lib/upcase');

const [input, output, program = 'cat'] = process.argv.slice(2);
pipeline(fs.createReadStream(input), new Transform({ transform: upcase }), fs.createWriteStream(output), (err) => {
  if (err) {
    console.error(`cannot convert: ${err.code} ${err.syscall} ${err.path === input}`);
    process.exitCode = 2;
    return;
  }
  execFile(program, [output], (error, stdout) => {
    if (error) {
      console.error(`child failed: ${error.message} ${error.code} ${error.path}`);
      process.exitCode = 3;
      return;
    }
    console.log(`child saw: ${stdout.trim()}`);
  });
});
)";

const char kLib[] = R"(
exports.upcase = function (chunk, encoding, callback) {
  callback(null, chunk.toString().toUpperCase());
};
)";

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PackedCli : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::make_scratch_folder("norv_packed_cli");
    fs::create_directories(root_ / "bin");
    fs::copy_file(kRuntime, root_ / "bin" / kRuntime.filename());
    write_text(root_ / "app" / "upcase.js", kApp);
    write_text(root_ / "app" / "lib" / "upcase.js", kLib);
    const ProcessResult packed = test::run_process(
        kWrapper, {"-l", kLoader, (root_ / "app" / "upcase.js").string(), tool().string()});
    if (packed.exit_code != 0) throw std::runtime_error("packing failed: " + packed.out + packed.err);
    fs::remove_all(root_ / "app");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path tool() const { return root_ / "bin" / "upcase"; }
  ProcessResult run(const std::vector<std::string>& arguments) {
    test::ProcessOptions options;
    options.folder = root_.string();
    options.timeout_seconds = 60;
    return test::run_process(tool().string(), arguments, options);
  }

  fs::path root_;
};

TEST_F(PackedCli, TransformsTheFileAndRunsAChild) {
  // Bigger than one read of a file stream, so that the transform sees several chunks.
  std::string text = "packed tools run programs\n";
  std::string big;
  for (int i = 0; i < 4000; ++i) big += "line " + std::to_string(i) + "\n";
  write_text(root_ / "in.txt", text + big);
  const ProcessResult result = run({"in.txt", "out.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::string expected = "PACKED TOOLS RUN PROGRAMS\n";
  for (int i = 0; i < 4000; ++i) expected += "LINE " + std::to_string(i) + "\n";
  EXPECT_EQ(read_text(root_ / "out.txt"), expected);
  // The child read the written file: nothing of the output was still buffered.
  EXPECT_EQ(result.out, "child saw: " + expected.substr(0, expected.size() - 1) + "\n");
}

TEST_F(PackedCli, MissingInputIsNodesError) {
  const ProcessResult result = run({"none.txt", "out.txt"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "cannot convert: ENOENT open true\n");
}

TEST_F(PackedCli, FolderAsInputIsNodesError) {
  fs::create_directories(root_ / "folder");
  const ProcessResult result = run({"folder", "out.txt"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "cannot convert: EISDIR read false\n");
}

TEST_F(PackedCli, MissingProgramIsNodesError) {
  write_text(root_ / "in.txt", "x\n");
  const ProcessResult result = run({"in.txt", "out.txt", "no-such-program-x"});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.err, "child failed: spawn no-such-program-x ENOENT ENOENT no-such-program-x\n");
  EXPECT_EQ(read_text(root_ / "out.txt"), "X\n");
}

}  // namespace
}  // namespace norv
