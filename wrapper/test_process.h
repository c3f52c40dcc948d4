// Runs a program as a child process for end-to-end tests.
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

}  // namespace norv::test
