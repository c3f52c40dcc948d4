// The path of the running executable, as the operating system knows it.
#pragma once

#include <string>

namespace norv {

// The full path of the file this process was started from, however long.
std::string own_executable_path();

}  // namespace norv
