#include "own_path.h"

#include <windows.h>

namespace norv {

std::string own_executable_path() {
  // GetModuleFileNameA cuts a path that does not fit and then fills the whole
  // buffer: grow until the result leaves room for the terminator.
  std::string path(1024, '\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace norv
