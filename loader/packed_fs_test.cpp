// End-to-end: `fs` in a packed executable reads the files packed from the app's
// folder as if they lay beside the executable; writes and everything else go
// to the real file system.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "test_process.h"

namespace norv {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;

// The build supplies these paths: the wrapper that packs, the loader it is given with -l, and the
// runtime file that SetUp copies into bin.
const std::string kWrapper = NORV_WRAPPER_PATH;
const std::string kLoader = NORV_LOADER_PATH;
const fs::path kRuntime = NORV_RUNTIME_PATH;

// Creates missing parent folders, so nested paths such as app/lib/deep/data.json need no setup;
// binary mode with a std::string writes every byte unchanged, zero bytes and newlines included.
void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each test writes its app under root_/app, then packs and runs it through pack_and_run, with real
// files placed in root_/bin beside the executable; TearDown removes the whole scratch folder.
class PackedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::make_scratch_folder("norv_packed_fs");
    fs::create_directories(root_ / "bin");
    // The runtime lies in bin beside each packed executable; the listing test filters its name
    // (libnorvrt…) out of readdir.
    fs::copy_file(kRuntime, root_ / "bin" / kRuntime.filename());
  }
  void TearDown() override { fs::remove_all(root_); }

  // Packs app/app.js with the app's tree into bin/packed and runs it.
  ProcessResult pack_and_run(std::vector<std::string> options = {}) {
    const fs::path output = root_ / "bin" / "packed";
    // The caller's flags, such as -m or --asset, come first, then -l with the loader, the input
    // script and the output path.
    options.insert(options.end(), {"-l", kLoader, (root_ / "app" / "app.js").string(), output.string()});
    const ProcessResult packed = test::run_process(kWrapper, options);
    // Throwing makes gtest fail the test with the wrapper's output in the message; an EXPECT here
    // could not stop the run.
    if (packed.exit_code != 0) throw std::runtime_error("packing failed: " + packed.out + packed.err);
    // Nothing of the app may be read from its folder.
    fs::remove_all(root_ / "app");
    // No arguments and no working folder are given; the scripts find their files from argv[0]
    // instead.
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
  // The file is 15 bytes ("// packed data" is 14 characters plus the newline), the size that stat,
  // callback and promise report; the stream starting at byte 3 skips "// " and yields "packed
  // data\n".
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

// bin/data.js on disk has the packed file's name: reads of it give the archive's text even after
// writeFileSync has written to it, while real.txt and out.txt exist only on disk.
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
  // The write went to the real bin/data.js even though reads kept seeing the packed one.
  std::ifstream written(root_ / "bin" / "data.js");
  std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "written");
}

// Every byte value, zero bytes included, twice over.
std::string binary_bytes() {
  // 2 × 256 = 512 bytes, the size that every reading call must report.
  std::string bytes;
  for (int round = 0; round < 2; ++round)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// Two lowercase digits per byte, high half first, as Buffer's toString('hex') gives; for example,
// byte 171 gives digits[10] and digits[11], which is "ab".
std::string hex_of(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // unsigned char keeps bytes above 127 from turning into negative indices.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST_F(PackedFiles, BinaryAssetsReadWholeByEveryReadingCall) {
  write_bytes(root_ / "app" / "app.js", std::string(kPrelude) +
      "const file = at('img/logo.bin');\n"
      "const show = (how, b) => console.log(how, b.length, b.toString('hex'));\n"
      "show('sync', fs.readFileSync(file));\n"
      "console.log('stat', fs.statSync(file).size);\n"
      "fs.readFile(file, (err, b) => {\n"
      "  show('callback', b);\n"
      "  fs.promises.readFile(file).then((p) => {\n"
      "    show('promise', p);\n"
      "    const chunks = [];\n"
      "    fs.createReadStream(file, { highWaterMark: 100 })\n"
      "      .on('data', (d) => chunks.push(d))\n"
      "      .on('end', () => show('stream', Buffer.concat(chunks)));\n"
      "  });\n"
      "});\n");
  const std::string bytes = binary_bytes();
  write_bytes(root_ / "app" / "img" / "logo.bin", bytes);
  // The asset glob packs img/logo.bin; the stream's highWaterMark of 100 splits it into 6 chunks
  // (5 × 100 + 12), which Buffer.concat joins before the check.
  const ProcessResult result = pack_and_run({"--asset", "img/*"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  // Each reading call must print 512 and all 1024 hex digits.
  const std::string line = " 512 " + hex_of(bytes) + "\n";
  EXPECT_EQ(result.out, "sync" + line + "stat 512\ncallback" + line + "promise" + line + "stream" + line)
      << result.err;
}

// With module files or assets packed, the packed folders list, merged with
// the real ones beside the executable; a folder only in the archive is one.
TEST_F(PackedFiles, PackedFoldersListAndStatMergedWithRealOnes) {
  write_bytes(root_ / "app" / "app.js", std::string(kPrelude) +
      "const names = (d) => fs.readdirSync(d).filter((n) => !n.startsWith('libnorvrt'));\n"
      "console.log(names(dir).join());\n"
      "console.log(fs.readdirSync(at('lib')).join());\n"
      "console.log(fs.readdirSync(at('lib'), { withFileTypes: true })\n"
      "  .map((e) => e.name + (e.isDirectory() ? '/' : '')).join());\n"
      "const st = fs.statSync(at('lib/deep'));\n"
      "console.log(st.isDirectory(), st.isFile(), fs.lstatSync(at('lib')).isDirectory());\n"
      "console.log(fs.existsSync(at('lib/deep')), fs.existsSync(at('lib/nope')));\n"
      "fs.accessSync(at('lib'));\n"
      "try { fs.readdirSync(at('lib/nope')); } catch (e) { console.log(e.code); }\n"
      "fs.readdir(at('lib/deep'), (err, n) => {\n"
      "  console.log('callback', err, n.join());\n"
      "  fs.promises.readdir(dir, { withFileTypes: true }).then((es) => {\n"
      "    console.log('promise', es.filter((e) => e.name === 'lib' || e.name === 'real')\n"
      "      .map((e) => e.name + (e.isDirectory() ? '/' : '')).join());\n"
      "  });\n"
      "});\n");
  write_bytes(root_ / "app" / "lib" / "util.js", "module.exports = 1;\n");
  // lib/deep exists only in the archive, so statSync and existsSync must report it as a directory
  // although no real folder has that name.
  write_bytes(root_ / "app" / "lib" / "deep" / "data.json", "{}");
  write_bytes(root_ / "app" / "lib" / "deep" / "more.txt", "more");
  write_bytes(root_ / "app" / "notes.txt", "notes");
  // Beside the executable: a real folder with a file of its own, and a file
  // that a packed one shadows.
  write_bytes(root_ / "bin" / "lib" / "real.txt", "real");
  write_bytes(root_ / "bin" / "lib" / "util.js", "// on disk");
  write_bytes(root_ / "bin" / "real" / "x.txt", "x");
  const ProcessResult result = pack_and_run({"-m", "--asset", "**/*.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  // Top level: app.js, lib and notes.txt come from the archive, and packed and real from disk.
  // lib: deep comes only from the archive, real.txt only from disk, and util.js from both, listed
  // once. The promise line keeps only lib and real, both folders.
  EXPECT_EQ(result.out,
            "app.js,lib,notes.txt,packed,real\n"
            "deep,real.txt,util.js\n"
            "deep/,real.txt,util.js\n"
            "true false true\n"
            "true false\n"
            "ENOENT\n"
            "callback null data.json,more.txt\n"
            "promise lib/,real/\n")
      << result.err;
}

// Without module files or assets, the packing stays as it was: no listing of
// packed folders, so only the real folder shows.
TEST_F(PackedFiles, PlainPackListsOnlyRealFolders) {
  // With a plain pack, existsSync sees the packed file lib/util.js but not its folder lib; the
  // require must still load the packed file.
  write_bytes(root_ / "app" / "app.js", std::string(kPrelude) +
      "console.log(fs.existsSync(at('lib')), fs.existsSync(at('lib/util.js')));\n"
      "require('./lib/util');\n");
  write_bytes(root_ / "app" / "lib" / "util.js", "module.exports = 1;\n");
  const ProcessResult result = pack_and_run();
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  // "false true": the folder lib is not listed, while the packed file is found.
  EXPECT_EQ(result.out, "false true\n") << result.err;
}

}  // namespace
}  // namespace norv
