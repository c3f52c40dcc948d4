// What end-to-end tests need of the operating system: running a program as
// a child process, possibly as an unprivileged user, and a small file system
// that fills up.
#pragma once

#include <string>
#include <vector>

namespace norv::test {

struct ProcessResult {
  int exit_code = -1;  // 0..255, or -1 when the child did not exit normally
  int signal = 0;      // the signal that ended the child, or 0
  bool timed_out = false;  // killed after ProcessOptions::timeout_seconds
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string folder;        // working folder of the child; empty for the current one
  bool unprivileged = false; // run as the user "nobody" (needs root)
  int timeout_seconds = 0;   // kill the child after this long; 0 waits for ever
};

// Runs `program` with `arguments` (argv[0] is the program path) and collects
// its standard output, standard error and exit code.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const ProcessOptions& options = {});

// A child started by start_process and not yet waited for.
struct RunningProcess {
  int pid = -1;
  int out = -1;  // files collecting its standard output and error
  int err = -1;
  int timeout_seconds = 0;
};

// As run_process, but returns at once; SIGINT, SIGTERM and SIGHUP have their
// default actions in the child whatever this process does with them.
RunningProcess start_process(const std::string& program, const std::vector<std::string>& arguments,
                             const ProcessOptions& options = {});
void send_signal(const RunningProcess& process, int signal);
// Waits for the child (killing it on timeout) and collects what it wrote.
ProcessResult finish_process(RunningProcess& process);

// Whether this process may act as another user (and so run_process can
// drop privileges).
bool running_as_root();

// Mounts an empty file system of `kib` KiB at `folder`; false when this
// system does not allow it. Undone by unmount_folder.
bool mount_small_file_system(const std::string& folder, int kib);
void unmount_folder(const std::string& folder);

}  // namespace norv::test
