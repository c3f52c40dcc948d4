// Writes a packed executable: the loader program, the module sources, the
// module index and the trailer (see common/packed_layout.h).
#pragma once

#include <string>

namespace norv {

// Packs the application whose main module is `main_module` behind the loader
// program `loader` into `output`. All three paths are used as given, relative
// ones against the current folder. The output appears only when complete: it
// is written to a temporary file beside it and renamed over it at the end, so
// a failure leaves no partial file and an existing output untouched.
// Failures leave as exceptions with a message (std::runtime_error or
// boost::filesystem::filesystem_error from module discovery).
void write_packed_executable(const std::string& main_module, const std::string& loader,
                             const std::string& output);

}  // namespace norv
