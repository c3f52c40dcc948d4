// The packing tool's command line: options, positional arguments and the
// usage text.
#pragma once

#include <string>
#include <vector>

namespace norv {

struct WrapperArguments {
  bool help = false;
  std::string loader;     // default_loader_name() unless given
  std::string js_module;  // main module, as given
  std::string exe_name;   // output file, as given
  bool module_files = false;        // also pack .json, .cjs and .mjs files
  std::vector<std::string> assets;  // patterns of further files to pack
  bool bytecode = false;            // also pack each module's precompiled bytecode
  std::string options;    // the "Options" group as the usage text shows it
};

// Parses, stores and notifies. Raises boost::program_options::error for an
// unknown option, a missing value, too many positional arguments and the like.
WrapperArguments parse_wrapper_arguments(int argc, const char* const argv[]);

// The text printed for -h or missing arguments, ending in an empty line.
std::string usage_text(const std::string& program, const WrapperArguments& arguments);

// Appends ".js" unless the path already ends with it (case-sensitive).
std::string with_js_extension(const std::string& module_path);

}  // namespace norv
