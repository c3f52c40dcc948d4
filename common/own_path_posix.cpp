#include "own_path.h"

#include <unistd.h>

namespace norv {

namespace {

std::string read_own_path() {
  // readlink does not say how long the target is: grow until it fits with
  // room to spare, which proves nothing was cut.
  std::string path(1024, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return std::string();
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::string own_executable_path() {
  // Asked once: the kernel composes the link's text on every read, which
  // costs a start measurably, and the process's file does not change.
  static const std::string path = read_own_path();
  return path;
}

}  // namespace norv
