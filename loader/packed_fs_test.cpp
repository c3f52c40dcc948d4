// End-to-end: `fs` in a packed executable reads the files packed from the app's
// folder as if they lay beside the executable; writes and everything else go
// to the real file system.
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

void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class PackedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::make_scratch_folder("norv_packed_fs");
    fs::create_directories(root_ / "bin");
    fs::copy_file(kRuntime, root_ / "bin" / kRuntime.filename());
  }
  void TearDown() override { fs::remove_all(root_); }

  // Packs app/app.js with the app's tree into bin/packed and runs it.
  ProcessResult pack_and_run() {
    const fs::path output = root_ / "bin" / "packed";
    const ProcessResult packed = test::run_process(
        kWrapper, {"-l", kLoader, (root_ / "app" / "app.js").string(), output.string()});
    if (packed.exit_code != 0) throw std::runtime_error("packing failed: " + packed.out + packed.err);
    // Nothing of the app may be read from its folder.
    fs::remove_all(root_ / "app");
    return test::run_process(output.string(), {});
  }

  fs::path root_;
};

// The app's folder is the executable's: the scripts find it from argv[0].
const char kPrelude[] =
    "const fs = require('fs');\n"
    "const path = require('path');\n"
    "const dir = path.dirname(process.argv[0]);\n"
    "const at = (name) => path.join(dir, name);\n";

TEST_F(PackedFiles, ReadingCallsSeePackedFiles) {
  write_bytes(root_ / "app" / "app.js", std::string(kPrelude) +
      "console.log(fs.readFileSync(at('lib/data.js'), 'utf8').trim());\n"
      "console.log(fs.existsSync(at('lib/data.js')), fs.existsSync(at('lib/none.js')));\n"
      "const st = fs.statSync(at('lib/data.js'));\n"
      "console.log(st.isFile(), st.size);\n"
      "fs.accessSync(at('lib/data.js'));\n"
      "console.log(fs.realpathSync(at('lib/data.js')) === at('lib/data.js'));\n"
      "try { fs.readFileSync(at('lib/none.js')); } catch (e) { console.log(e.code, e.syscall); }\n"
      "fs.readFile(at('lib/data.js'), 'utf8', (err, text) => {\n"
      "  console.log('callback', err, text.length);\n"
      "  fs.promises.readFile(at('lib/data.js')).then((b) => {\n"
      "    console.log('promise', b.length);\n"
      "    let streamed = '';\n"
      "    fs.createReadStream(at('lib/data.js'), { encoding: 'utf8', start: 3 })\n"
      "      .on('data', (d) => { streamed += d; })\n"
      "      .on('end', () => console.log('stream', JSON.stringify(streamed)));\n"
      "  });\n"
      "});\n");
  write_bytes(root_ / "app" / "lib" / "data.js", "// packed data\n");
  const ProcessResult result = pack_and_run();
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.out,
            "// packed data\n"
            "true false\n"
            "true 15\n"
            "true\n"
            "ENOENT open\n"
            "callback null 15\n"
            "promise 15\n"
            "stream \"packed data\\n\"\n")
      << result.err;
}

TEST_F(PackedFiles, PackedFilesShadowRealOnesAndWritesGoToDisk) {
  write_bytes(root_ / "app" / "app.js", std::string(kPrelude) +
      "console.log(fs.readFileSync(at('data.js'), 'utf8').trim());\n"
      "console.log(fs.readFileSync(at('real.txt'), 'utf8').trim());\n"
      "fs.writeFileSync(at('data.js'), 'written');\n"
      "console.log(fs.readFileSync(at('data.js'), 'utf8').trim());\n"
      "fs.writeFileSync(at('out.txt'), 'out');\n"
      "console.log(fs.readFileSync(at('out.txt'), 'utf8'));\n");
  write_bytes(root_ / "app" / "data.js", "// from the archive\n");
  // Real files beside the executable: one with a packed file's name.
  write_bytes(root_ / "bin" / "data.js", "// from the disk\n");
  write_bytes(root_ / "bin" / "real.txt", "only on disk\n");
  const ProcessResult result = pack_and_run();
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "// from the archive\nonly on disk\n// from the archive\nout\n") << result.err;
  std::ifstream written(root_ / "bin" / "data.js");
  std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "written");
}

}  // namespace
}  // namespace norv
