/*
 * Runs test programs as children with fork and execv, their standard output and error going into
 * unnamed temporary files rather than pipes, so a child does not block on a full pipe while the
 * parent waits. Each start_process is followed by one finish_process, which reaps the child, then
 * rewinds, reads and closes both files; send_signal may come in between. run_process joins the
 * two. Also mounts and unmounts size-limited tmpfs folders.
 */
#include "test_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace norv::test {

namespace {

// Used as both the group and the user id when dropping privileges.
constexpr uid_t kNobody = 65534;

// An unnamed temporary file to collect one output stream.
int capture_file() {
  FILE* file = std::tmpfile();
  if (file == nullptr) throw std::runtime_error("tmpfile failed");
  // The file is already unlinked; the duplicate keeps it open after fclose.
  const int fd = dup(fileno(file));
  std::fclose(file);
  return fd;
}

std::string read_all(int fd) {
  std::string text;
  // Parent and child share one file offset through dup2, left where the child stopped writing, so
  // reading must restart at the beginning.
  lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(count));
  close(fd);
  return text;
}

}  // namespace

RunningProcess start_process(const std::string& program, const std::vector<std::string>& arguments,
                             const ProcessOptions& options) {
  RunningProcess process;
  process.out = capture_file();
  process.err = capture_file();
  process.timeout_seconds = options.timeout_seconds;
  std::vector<char*> argv;
  // execv takes non-const pointers; the strings outlive the call because the child execs before
  // this function returns.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // A child that reads standard input sees end of file at once instead of waiting.
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(process.out, 1);
    dup2(process.err, 2);
    // Ignored signals stay ignored across execv, so without this reset a runner that ignores them
    // would pass that on.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal_number, SIG_DFL);
    // 126 marks a failed setup and 127 a failed execv, both before the program itself runs.
    if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(126);
    // Groups and group id go first, since after setuid the process can no longer change them.
    if (options.unprivileged &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(126);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  process.pid = child;
  return process;
}

void send_signal(const RunningProcess& process, int signal) { kill(process.pid, signal); }

ProcessResult finish_process(RunningProcess& process) {
  ProcessResult result;
  int status = 0;
  if (process.timeout_seconds > 0) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(process.timeout_seconds);
    // Polls every 10 ms; a zero return means the child is still running.
    while (waitpid(process.pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(process.pid, SIGKILL);
        // The blocking wait reaps the killed child, so the result shows signal SIGKILL and
        // exit_code -1.
        waitpid(process.pid, &status, 0);
        result.timed_out = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  } else {
    waitpid(process.pid, &status, 0);
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = read_all(process.out);
  result.err = read_all(process.err);
  process.pid = -1;
  return result;
}

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const ProcessOptions& options) {
  RunningProcess process = start_process(program, arguments, options);
  return finish_process(process);
}

bool running_as_root() { return geteuid() == 0; }

bool mount_small_file_system(const std::string& folder, int kib) {
  const std::string options = "size=" + std::to_string(kib) + "k";
  // For example kib 64 gives "size=64k"; without the needed privileges mount fails and this
  // returns false.
  return mount("norv_test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

void unmount_folder(const std::string& folder) { umount(folder.c_str()); }

}  // namespace norv::test
