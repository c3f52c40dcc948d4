// What end-to-end tests need of the operating system: running a program as
// a child process, possibly as an unprivileged user, and a small file system
// that fills up.
#pragma once

#include <string>
#include <vector>

namespace norv::test {

struct ProcessResult {
  int exit_code = -1;  // 0..255, or -1 when the child did not exit normally
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string folder;        // working folder of the child; empty for the current one
  bool unprivileged = false; // run as the user "nobody" (needs root)
};

// Runs `program` with `arguments` (argv[0] is the program path) and collects
// its standard output, standard error and exit code.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const ProcessOptions& options = {});

// Whether this process may act as another user (and so run_process can
// drop privileges).
bool running_as_root();

// Mounts an empty file system of `kib` KiB at `folder`; false when this
// system does not allow it. Undone by unmount_folder.
bool mount_small_file_system(const std::string& folder, int kib);
void unmount_folder(const std::string& folder);

}  // namespace norv::test
