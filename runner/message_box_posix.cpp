#include "message_box.h"

#include <cstdio>

namespace norv {

// No message box here: the box's title and text go to standard error. C stdio,
// not std::cerr, whose locale machinery would be most of the program.
void show_error_box(const std::string& message) {
  const std::string line = "Error: " + message + '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace norv
