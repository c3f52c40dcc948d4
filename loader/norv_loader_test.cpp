// End-to-end tests: app folders made in a temporary folder, packed with the
// built norv_wrapper behind the built loader, run as processes.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "test_archive.h"
#include "test_process.h"

namespace norv {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;
using testing::put_le32;

// The wrapper that packs apps, and the runtime library copied beside packed executables that need
// it.
const std::string kWrapper = NORV_WRAPPER_PATH;
const fs::path kRuntime = NORV_RUNTIME_PATH;

// Both loaders behave the same; only the one without the runtime linked in
// needs the runtime library beside the packed executable.
struct Loader {
  const char* name;
  std::string path;
  bool needs_runtime;
};
// Lets gtest print a Loader parameter by its name in failure messages.
void PrintTo(const Loader& loader, std::ostream* out) { *out << loader.name; }

// Every TEST_P below runs once for each of these loaders.
const Loader kLoaders[] = {
    {"shared_runtime", NORV_LOADER_PATH, true},
    {"runtime_linked_in", NORV_STATIC_LOADER_PATH, false},
};

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  // Creates missing folders first, so sources such as lib/deep/more.js or
  // node_modules/pkg/index.js can be written directly.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class PackedExecutable : public ::testing::TestWithParam<Loader> {
 protected:
  void SetUp() override {
    // A fresh scratch root for every test. Packed output goes to bin/ and the app's sources to
    // app/.
    root_ = testing::make_scratch_folder("norv_loader_e2e");
    fs::create_directories(root_ / "bin");
    // The packed executables find the runtime beside themselves.
    if (loader().needs_runtime) fs::copy_file(kRuntime, root_ / "bin" / kRuntime.filename());
  }
  static const Loader& loader() { return GetParam(); }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& relative, const std::string& source) {
    write_bytes(root_ / "app" / relative, source);
  }

  // Packs app/app.js into bin/<name> with the built loader.
  fs::path pack(const std::string& name = "packed", const std::vector<std::string>& options = {}) {
    // Wrapper arguments: the loader after -l, any extra options, then the main source and the
    // output path.
    const fs::path output = root_ / "bin" / name;
    std::vector<std::string> arguments{"-l", loader().path};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back((root_ / "app" / "app.js").string());
    arguments.push_back(output.string());
    const ProcessResult result = test::run_process(kWrapper, arguments);
    // Thrown rather than returned, so a packing problem shows the wrapper's output instead of
    // surfacing as a failed run.
    if (result.exit_code != 0) {
      throw std::runtime_error("packing failed: " + result.out + result.err);
    }
    return output;
  }

  static ProcessResult run(const fs::path& program, const std::vector<std::string>& arguments = {}) {
    return test::run_process(program.string(), arguments);
  }

  fs::path root_;
};

TEST_P(PackedExecutable, RunsHelloWorld) {
  write("app.js", "console.log('hello world');\n");
  const ProcessResult result = run(pack());
  EXPECT_EQ(result.out, "hello world\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

TEST_P(PackedExecutable, ExitsWithTheScriptsExitCode) {
  struct Case {
    const char* source;
    int exit_code;
  };
  const Case cases[] = {
      {"process.exit(3);", 3},
      {"process.exitCode = 5;", 5},
      {"setTimeout(() => process.exit(4), 1);", 4},
      {"const x = 1;", 0},
  };
  for (const Case& c : cases) {
    // Each case overwrites app.js and packs again into the same bin/packed.
    write("app.js", c.source);
    const ProcessResult result = run(pack());
    EXPECT_EQ(result.exit_code, c.exit_code) << c.source << "\n" << result.out << result.err;
    EXPECT_EQ(result.out, "") << c.source;
  }
}

TEST_P(PackedExecutable, FailedRunPrintsTheRuntimesMessageAndExitsMinusOne) {
  write("app.js", "console.log('before');\nthrow new Error('broken on purpose');\n");
  const ProcessResult result = run(pack());
  // 255 is how an exit status of -1 reaches the parent. The runtime's message goes to standard
  // output after the script's own output, and nothing goes to stderr.
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out.rfind("before\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("broken on purpose"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.back(), '\n');
  EXPECT_EQ(result.err, "");
}

TEST_P(PackedExecutable, ServesEveryModuleOfTheTreeFromItsOwnFile) {
  // Covers a path without extension, a nested module that climbs back with "../", an empty module
  // that exports {}, and a package found under node_modules.
  write("app.js",
        "const util = require('./lib/util');\n"
        "const more = require('./lib/deep/more.js');\n"
        "const empty = require('./empty');\n"
        "const pkg = require('pkg');\n"
        "console.log(util.name, more.name, JSON.stringify(empty), pkg.name);\n");
  write("lib/util.js", "exports.name = 'util';\n");
  write("lib/deep/more.js", "exports.name = require('../util').name + '+more';\n");
  write("empty.js", "");
  write("node_modules/pkg/index.js", "module.exports = { name: 'pkg' };\n");
  const fs::path packed = pack();
  // Nothing of the app may be read from files.
  fs::remove_all(root_ / "app");

  const ProcessResult result = run(packed);
  EXPECT_EQ(result.out, "util util+more {} pkg\n") << result.err;
  EXPECT_EQ(result.exit_code, 0);
}

TEST_P(PackedExecutable, RunsWhenMovedElsewhereWithTheRuntimeBesideIt) {
  write("app.js", "console.log('moved');\n");
  const fs::path packed = pack();
  // Deep enough that the own path is longer than 1,023 bytes.
  fs::path elsewhere = root_ / "elsewhere";
  while (elsewhere.string().size() < 1100) elsewhere /= std::string(60, 'd');
  fs::create_directories(elsewhere);
  fs::copy_file(packed, elsewhere / "renamed");
  // Gives the copy the packed file's permissions, so it can still be run.
  fs::permissions(elsewhere / "renamed", fs::status(packed).permissions());
  if (loader().needs_runtime) fs::copy_file(kRuntime, elsewhere / kRuntime.filename());
  // Removes the original folders, so the copy can only rely on itself and on the runtime placed
  // beside it.
  fs::remove_all(root_ / "bin");
  fs::remove_all(root_ / "app");

  const ProcessResult result = run(elsewhere / "renamed");
  EXPECT_EQ(result.out, "moved\n") << result.err;
  EXPECT_EQ(result.exit_code, 0);
}

TEST_P(PackedExecutable, ArgumentsGoToTheScriptNotToTheLoader) {
  write("app.js", "console.log(JSON.stringify(process.argv.slice(2)));\n");
  // Arguments that look like wrapper options, or like the reader's own message, must all reach
  // process.argv unchanged.
  const ProcessResult result =
      run(pack(), {"--help", "-l", "x", "two words", "app.js", "Could not find index"});
  EXPECT_EQ(result.out, "[\"--help\",\"-l\",\"x\",\"two words\",\"app.js\",\"Could not find index\"]\n")
      << result.err;
  EXPECT_EQ(result.exit_code, 0);
}

TEST_P(PackedExecutable, LoaderOnItsOwnFindsNoIndex) {
  fs::copy_file(loader().path, root_ / "bin" / "loader");
  fs::permissions(root_ / "bin" / "loader", fs::status(loader().path).permissions());
  const ProcessResult result = run(root_ / "bin" / "loader", {"app.js"});
  // The reader prints its own line, then the failure's text follows on a line of its own.
  EXPECT_EQ(result.out, "Could not find index.\nCould not find index\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 255);
}

// The standard library's own messages, as the loader prints them.
std::string out_of_range_message() {
  try {
    (void)std::string().substr(1);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::string length_error_message() {
  try {
    // -16 becomes a huge size_type, which gives the same error the reader hits on a negative name
    // length.
    std::string name(static_cast<std::string::size_type>(std::int32_t{-16}), '\0');
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Damaged packed executables: every one ends with a message and -1, never a
// crash. An empty expected message stands for the runtime's own message
// about the main module it could not get.
TEST_P(PackedExecutable, DamagedArchivesFailWithAMessage) {
  write("app.js", "console.log('must not run');\n");
  const fs::path packed = pack();
  const std::string good = read_bytes(packed);
  const std::size_t size = good.size();
  const std::size_t trailer = size - 10;
  // One module "/app": the count, then its offset, size, name length and name.
  const std::size_t count_at = trailer - (4 + 12 + 4);

  struct Case {
    const char* what;
    std::function<void(std::string&)> edit;
    std::string message;
  };
  const std::string no_index = "Could not find index.\nCould not find index\n";
  const std::vector<Case> cases = {
      {"version 2", [&](std::string& b) { put_le32(b, trailer + 4, 2); }, "Unsupported version\n"},
      {"last byte cut", [&](std::string& b) { b.resize(size - 1); }, no_index},
      {"cut inside the index", [&](std::string& b) { b.resize(count_at + 6); }, no_index},
      {"cut after the sources", [&](std::string& b) { b.resize(count_at); }, no_index},
      {"wrong magic", [&](std::string& b) { b[size - 1] = 'X'; }, no_index},
      {"empty first name", [&](std::string& b) { put_le32(b, count_at + 12, 0); },
       out_of_range_message() + "\n"},
      {"name longer than the file", [&](std::string& b) { put_le32(b, count_at + 12, 0x7FFFFFFF); },
       "Damaged index\n"},
      {"negative name length", [&](std::string& b) { put_le32(b, count_at + 12, 0xFFFFFFF0u); },
       length_error_message() + "\n"},
      {"more entries counted than present", [&](std::string& b) { put_le32(b, count_at, 5); },
       "Damaged index\n"},
      {"count zero", [&](std::string& b) { put_le32(b, count_at, 0); }, ""},
      {"count with top bit", [&](std::string& b) { put_le32(b, count_at, 0x80000001u); }, ""},
      {"negative module offset", [&](std::string& b) { put_le32(b, count_at + 4, 0xFFFFFF00u); },
       ""},
      {"module past the index", [&](std::string& b) { put_le32(b, count_at + 8, 0x7FFFFFFF); }, ""},
      {"negative index offset", [&](std::string& b) { put_le32(b, trailer, 0x80000000u); }, ""},
      {"index offset past the end", [&](std::string& b) { put_le32(b, trailer, 0x7FFFFFF0u); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.edit(bytes);
    const fs::path damaged = root_ / "bin" / "damaged";
    write_bytes(damaged, bytes);
    // The edited copy gets the packed file's permissions so it can be run.
    fs::permissions(damaged, fs::status(packed).permissions());
    const ProcessResult result = run(damaged);
    EXPECT_EQ(result.exit_code, 255) << result.out << result.err;
    // Every failure, from the loader or from the runtime, is reported on standard output only.
    EXPECT_EQ(result.err, "");
    if (c.message.empty()) {
      EXPECT_NE(result.out, "");
      // The runtime's wording is not fixed here: the test checks only that some message was
      // printed, that it ends with a newline, and that the app itself never ran.
      EXPECT_EQ(result.out.find("must not run"), std::string::npos);
      EXPECT_EQ(result.out.back(), '\n');
    } else {
      EXPECT_EQ(result.out, c.message);
    }
  }
}

// Precompiled apps behave as packed from sources: CommonJS and ES modules,
// imports both ways, a shebang line, and errors with their files and lines.
TEST_P(PackedExecutable, PrecompiledAppsRunAsFromSources) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    const char* out;
  };
  const char* thrower = "module.exports = function () {\n  // line 2\n  throw new Error('boom');\n};\n";
  const Case cases[] = {
      {"common_js",
       {{"app.js", "#!/usr/bin/env node\nconst u = require('./lib/util');\nconsole.log(u.twice(21), __filename.endsWith('/bin/app.js'));\n"},
        {"lib/util.js", "exports.twice = (n) => n * 2;\n"}},
       "42 true\n"},
      {"es_modules",
       {{"app.js", "import { twice } from './lib/util.js';\nconsole.log(twice(4), import.meta.filename.endsWith('/bin/app.js'));\n"},
        {"lib/util.js", "export const twice = (n) => n * 2;\n"}},
       "8 true\n"},
      {"es_imports_common_js",
       {{"app.js", "import u from './lib/util.js';\nimport { name } from './lib/util.js';\nconsole.log(u.twice(5), name);\n"},
        {"lib/util.js", "exports.twice = (n) => n * 2;\nexports.name = 'util';\n"}},
       "10 util\n"},
      {"stack_trace",
       {{"app.js", "try { require('./lib/fail')(); } catch (e) {\n  console.log(e.stack.split('\\n').slice(0, 2).join('|'));\n}\n"},
        {"lib/fail.js", thrower}},
       nullptr},
  };
  for (const Case& c : cases) {
    // Clears the previous case's files before this case's app is written.
    fs::remove_all(root_ / "app");
    for (const auto& [file, source] : c.files) write(file, source);
    const ProcessResult plain = run(pack("plain"));
    const ProcessResult precompiled = run(pack("precompiled", {"--bytecode"}));
    // Output, errors and exit code of the bytecode pack must match the source pack exactly.
    EXPECT_EQ(precompiled.out, plain.out) << c.name << "\n" << precompiled.err;
    EXPECT_EQ(precompiled.err, plain.err) << c.name;
    EXPECT_EQ(precompiled.exit_code, 0) << c.name;
    if (c.out) EXPECT_EQ(precompiled.out, c.out) << c.name;
    else EXPECT_NE(precompiled.out.find("(lib/fail.js:3"), std::string::npos) << precompiled.out;
  }
  // An uncaught error in a precompiled module: the same report and exit code.
  fs::remove_all(root_ / "app");
  write("app.js", "require('./lib/fail')();\n");
  write("lib/fail.js", thrower);
  const ProcessResult plain = run(pack("plain"));
  const ProcessResult precompiled = run(pack("precompiled", {"-b"}));
  EXPECT_NE(precompiled.exit_code, 0);
  EXPECT_EQ(precompiled.exit_code, plain.exit_code);
  // Both streams are compared together, so the report must be the same wherever it is written.
  EXPECT_EQ(precompiled.out + precompiled.err, plain.out + plain.err);
  EXPECT_NE((precompiled.out + precompiled.err).find("lib/fail.js:3"), std::string::npos)
      << precompiled.out << precompiled.err;
}

// The bytecode runs instead of the source while its stamp matches this build;
// with any other stamp the runtime compiles the source.
TEST_P(PackedExecutable, BytecodeRunsOnlyForItsOwnBuild) {
  write("app.js", "console.log('compiled text');\n");
  const fs::path packed = pack("packed", {"--bytecode"});
  std::string bytes = read_bytes(packed);
  const std::size_t loader_size = fs::file_size(loader().path);
  // The source comes first after the loader; the bytecode holds the text too.
  const std::size_t source_at = bytes.find("compiled text", loader_size);
  ASSERT_NE(source_at, std::string::npos);
  // Only the source text changes. While the bytecode runs, the output still reads "compiled text".
  bytes.replace(source_at, 8, "COMPILED");
  write_bytes(packed, bytes);
  ProcessResult result = run(packed);
  EXPECT_EQ(result.out, "compiled text\n") << result.err;

  const std::size_t stamp_at = bytes.find("; build ", loader_size);
  ASSERT_NE(stamp_at, std::string::npos);
  // Flips the first byte after "; build " to a different letter whatever it was, so the stamp no
  // longer matches. The runtime then compiles the edited source, which prints "COMPILED text".
  bytes[stamp_at + 8] = bytes[stamp_at + 8] == 'x' ? 'y' : 'x';
  write_bytes(packed, bytes);
  result = run(packed);
  EXPECT_EQ(result.out, "COMPILED text\n") << result.err;
  EXPECT_EQ(result.exit_code, 0);
}

// A loader for another system gets the sources only, and the user is told.
TEST_P(PackedExecutable, ForeignLoaderGetsSourcesOnly) {
  write("app.js", "console.log('hi');\n");
  // A 512-byte file that starts with "MZ", holds 0x80 at 0x3c and has "PE\0\0" at 0x80, with a
  // machine field the wrapper does not take as this system's own.
  std::string pe(512, '\0');
  pe.replace(0, 2, "MZ");
  pe[0x3c] = '\x80';
  pe.replace(0x80, 6, std::string("PE\0\0\x4c\x01", 6));
  write_bytes(root_ / "norv_loader.exe", pe);
  const fs::path output = root_ / "bin" / "app.exe";
  const ProcessResult result = test::run_process(
      kWrapper, {"-b", "-l", (root_ / "norv_loader.exe").string(),
                 (root_ / "app" / "app.js").string(), output.string()});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "Loader " + (root_ / "norv_loader.exe").string() +
                            " is not a program for this system: packing sources only, without bytecode\n");
  const std::string bytes = read_bytes(output);
  EXPECT_NE(bytes.find("console.log('hi');"), std::string::npos);
  // The output still holds the source, but no bytecode was packed.
  EXPECT_EQ(bytes.find("norv bytecode"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Loaders, PackedExecutable, ::testing::ValuesIn(kLoaders),
                         [](const ::testing::TestParamInfo<Loader>& loader_info) {
                           // Names each instance of the suite after its loader, such as
                           // shared_runtime.
                           return std::string(loader_info.param.name);
                         });

}  // namespace
}  // namespace norv
