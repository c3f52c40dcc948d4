// Writes a packed executable: the loader program, the module sources, the
// module index and the trailer (see common/packed_layout.h).
#pragma once

#include <cstddef>
#include <string>

#include "module_discovery.h"

namespace norv {

struct PackResult {
  std::size_t module_files_left_out = 0;  // see DiscoveredModules
};

// Packs the application whose main module is `main_module` behind the loader
// program `loader` into `output`. With module files or assets, the index also
// lists the packed files (kFileListName) so that the packed folders can be
// listed; a plain pack stays as before. All three paths are used as given, relative
// ones against the current folder. The output appears only when complete: it
// is written to a temporary file beside it and renamed over it at the end, so
// a failure or an interrupt leaves no partial file and an existing output
// untouched. An existing output keeps its permission bits; one reached
// through a link is replaced where the link leads. An output path that holds
// anything but a regular file (or a link to one) is refused, as is a module
// source containing a NUL byte, which the runtime would take for its end.
// With `bytecode`, each ".js" module's precompiled bytecode follows the
// sources in an extra entry (see module_bytecode.h).
// Failures leave as exceptions with a message (std::runtime_error or
// boost::filesystem::filesystem_error from module discovery).
PackResult write_packed_executable(const std::string& main_module, const std::string& loader,
                                   const std::string& output,
                                   const DiscoveryOptions& options = {},
                                   bool bytecode = false);

}  // namespace norv
