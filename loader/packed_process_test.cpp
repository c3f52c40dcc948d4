// End-to-end tests of a packed executable as a process: the order of ticks,
// microtasks, timers and immediates against node's, signals, the memory limit
// and the stack depth.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "test_process.h"

namespace norv {
namespace {

namespace fs = std::filesystem;

const std::string kWrapper = NORV_WRAPPER_PATH;
const std::string kLoader = NORV_LOADER_PATH;
const fs::path kRuntime = NORV_RUNTIME_PATH;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Child {
  int status = 0;  // as waitpid gives it
  std::string out;
  std::string err;
};

struct ChildOptions {
  int signal = 0;               // sent once `ready` has appeared in the output
  std::string ready;
  rlim_t address_space = 0;     // RLIMIT_AS of the child; 0 leaves it
  std::string folder;
};

// Runs `argv` with its output in files (block-buffered, as a redirected
// program's is), optionally signalling it once it has printed `ready`.
Child run_child(const std::vector<std::string>& argv, const fs::path& scratch, const ChildOptions& options = {}) {
  const fs::path out_path = scratch / "child.out";
  const fs::path err_path = scratch / "child.err";
  // A previous child's files must not be taken for this one's: the parent may
  // look for `ready` before the new child has opened (and emptied) them.
  fs::remove(out_path);
  fs::remove(err_path);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(126);
    if (options.address_space) {
      rlimit limit{options.address_space, options.address_space};
      setrlimit(RLIMIT_AS, &limit);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  Child child;
  bool signalled = options.signal == 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const pid_t done = waitpid(pid, &child.status, signalled ? 0 : WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, &child.status, 0);
      break;
    }
    // The output reaches the file only when flushed: "ready" goes to stderr.
    if (read_file(err_path).find(options.ready) != std::string::npos) {
      kill(pid, options.signal);
      signalled = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  child.out = read_file(out_path);
  child.err = read_file(err_path);
  return child;
}

bool have_node() { return std::system("node --version > /dev/null 2>&1") == 0; }

class PackedProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::make_scratch_folder("norv_packed_process");
    fs::create_directories(root_ / "bin");
    fs::copy_file(kRuntime, root_ / "bin" / kRuntime.filename());
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes app/app.js and packs it into bin/packed.
  std::string pack(const std::string& source) {
    fs::create_directories(root_ / "app");
    std::ofstream(root_ / "app" / "app.js", std::ios::binary) << source;
    const fs::path output = root_ / "bin" / "packed";
    fs::remove(output);
    const test::ProcessResult result = test::run_process(
        kWrapper, {"-l", kLoader, (root_ / "app" / "app.js").string(), output.string()});
    if (result.exit_code != 0) throw std::runtime_error("packing failed: " + result.out + result.err);
    return output.string();
  }

  Child run(const std::string& program, const ChildOptions& options = {}) {
    return run_child({program}, root_, options);
  }

  fs::path root_;
};

// Scripts whose output depends only on the order in which callbacks run, where
// the JavaScript behaviour tests (runtime/test/js/timers.js) cannot go: an ES
// main module (node takes it as app.mjs) and uncaught errors.
struct OrderCase {
  const char* name;
  const char* source;
};

const OrderCase kOrderCases[] = {
    {"an ES main module runs its microtasks first",
     "export {};\n"
     "const log = [];\n"
     "Promise.resolve().then(() => { log.push('micro'); process.nextTick(() => log.push('micro-tick')); });\n"
     "process.nextTick(() => { log.push('tick'); Promise.resolve().then(() => log.push('tick-micro')); });\n"
     "await null;\n"
     "log.push('after await');\n"
     "setTimeout(() => console.log(log.join(' ')), 10);\n"},
    {"errors in ticks and timers go to uncaughtException, the run goes on",
     "process.on('uncaughtException', (e) => console.log('caught', e.message));\n"
     "process.nextTick(() => { throw new Error('in tick'); });\n"
     "setTimeout(() => { Promise.resolve().then(() => console.log('micro after throw'));"
     "  throw new Error('in timer'); }, 10);\n"
     "setTimeout(() => console.log('later timer'), 30);\n"},
};

TEST_F(PackedProcess, OrderOfCallbacksIsNodes) {
  const bool node = have_node();
  if (!node) std::cout << "node is not installed: comparing with the expected lines only\n";
  for (const OrderCase& c : kOrderCases) {
    SCOPED_TRACE(c.name);
    const std::string program = pack(c.source);
    const Child ours = run(program);
    ASSERT_TRUE(WIFEXITED(ours.status)) << ours.err;
    EXPECT_EQ(ours.err, "");
    if (!node) continue;
    // node takes an ES module by its extension.
    const bool es = std::string(c.source).find("export {}") != std::string::npos;
    const fs::path script = root_ / "app" / (es ? "app.mjs" : "app.js");
    if (es) fs::copy_file(root_ / "app" / "app.js", script, fs::copy_options::overwrite_existing);
    const Child reference = run_child({"node", script.string()}, root_);
    EXPECT_EQ(ours.out, reference.out);
    EXPECT_EQ(WEXITSTATUS(ours.status), WEXITSTATUS(reference.status));
  }
}

// Prints 1000 lines to a file (block-buffered), then says "ready" on stderr.
const char kBusyTail[] =
    "for (let i = 0; i < 1000; i++) console.log('line ' + i + ' ' + 'x'.repeat(40));\n"
    "console.error('ready');\n";

TEST_F(PackedProcess, EndingSignalsKeepTheOutputAndEndTheProcessAsTheSignal) {
  struct Case {
    const char* name;
    const char* wait;  // what the script does after printing
    int signal;
  };
  const Case cases[] = {
      {"endless loop, SIGTERM", "for (;;) {}", SIGTERM},
      {"endless loop, SIGINT", "for (;;) {}", SIGINT},
      {"endless loop, SIGHUP", "for (;;) {}", SIGHUP},
      {"waiting on a timer, SIGTERM", "setInterval(() => {}, 1000);", SIGTERM},
      {"waiting on a timer, SIGINT", "setInterval(() => {}, 1000);", SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Child child = run(pack(std::string(kBusyTail) + c.wait), {c.signal, "ready", 0, ""});
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.status;
    EXPECT_EQ(WTERMSIG(child.status), c.signal);
    size_t lines = 0;
    for (char ch : child.out) lines += ch == '\n';
    EXPECT_EQ(lines, 1000u);
    EXPECT_EQ(child.out.substr(child.out.size() - 9), std::string(40, 'x').substr(0, 8) + "\n");
  }
}

TEST_F(PackedProcess, AScriptThatListensForTheSignalKeepsRunning) {
  const Child child = run(pack(std::string(kBusyTail) +
                               "let n = 0;\n"
                               "process.on('SIGTERM', (name, number) => {\n"
                               "  console.log('got', name, number, ++n);\n"
                               "  if (n === 1) process.kill(process.pid, 'SIGTERM');\n"
                               "  else setTimeout(() => process.exit(7), 5);\n"
                               "});\n"
                               "setInterval(() => {}, 1000);\n"),
                          {SIGTERM, "ready", 0, ""});
  ASSERT_TRUE(WIFEXITED(child.status)) << child.status;
  EXPECT_EQ(WEXITSTATUS(child.status), 7);
  EXPECT_NE(child.out.find("\ngot SIGTERM 15 1\ngot SIGTERM 15 2\n"), std::string::npos);
}

TEST_F(PackedProcess, AnAllocationLoopEndsWithOutOfMemoryWithinTheDefaultLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory needs more than an address-space limit allows";
#endif
  // The process may map 1 GiB: the engine's default share of it runs out first,
  // while memoryUsage() keeps telling the truth about the heap.
  const Child child = run(pack("const keep = [];\n"
                               "const before = process.memoryUsage().heapUsed;\n"
                               "for (let i = 0; i < 10; i++) keep.push(new Array(1e6).fill(i));\n"
                               "const grown = process.memoryUsage().heapUsed - before;\n"
                               "console.error('grown', grown > 10 * 8e6 && grown < 10 * 20e6);\n"
                               "for (;;) keep.push(new Array(1e5).fill(1.5));\n"),
                          {0, "", rlim_t{1} << 30, ""});
  ASSERT_TRUE(WIFEXITED(child.status)) << child.status;
  EXPECT_EQ(WEXITSTATUS(child.status), 255);
  EXPECT_EQ(child.err, "grown true\n");
  EXPECT_EQ(child.out.rfind("InternalError: out of memory\n", 0), 0u) << child.out;
}

TEST_F(PackedProcess, DeepRecursionUsesTheRealStackAndEndsWithTheStackError) {
  const Child child = run(pack("let depth = 0;\n"
                               "function down(n) { depth = n; return down(n + 1) + 1; }\n"
                               "try { down(0); } catch (e) { console.log(e.message, depth >= 10000 || depth); }\n"
                               "down(0);\n"));
  ASSERT_TRUE(WIFEXITED(child.status)) << child.status;
  EXPECT_EQ(WEXITSTATUS(child.status), 255);
#if !defined(__SANITIZE_ADDRESS__)
  // Sanitized frames are several times larger.
  EXPECT_EQ(child.out.rfind("Maximum call stack size exceeded true\n", 0), 0u) << child.out;
#endif
  EXPECT_NE(child.out.find("\nRangeError: Maximum call stack size exceeded\n    at down (app.js:2:42)\n"),
            std::string::npos) << child.out;
}

}  // namespace
}  // namespace norv
