#pragma once

#include <string>

namespace norv {

// The loader program's file name, looked up in the current folder when the
// command line names no other.
std::string default_loader_name();

}  // namespace norv
