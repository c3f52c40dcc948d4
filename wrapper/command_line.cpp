/*
 * Describes the packing tool's options with boost::program_options: a visible group, which alone
 * goes into the usage text, and a hidden group holding the two positional arguments, parsed
 * together. Values land in the WrapperArguments fields bound to each option only when po::notify
 * runs, so store must come before notify; only help is read back from the variables map.
 */
#include "command_line.h"

#include <sstream>

#include <boost/program_options.hpp>

#include "default_loader.h"
#include "ends_with.h"

namespace norv {

namespace po = boost::program_options;

namespace {

// An empty pattern matches nothing: most likely a variable that was not set.
void refuse_empty_patterns(const std::vector<std::string>& patterns) {
  for (const std::string& pattern : patterns) {
    // Notifiers run inside po::notify, so this error leaves parse_wrapper_arguments like the
    // library's own errors.
    if (pattern.empty()) throw po::error("the argument for option '--asset' is empty");
  }
}

}  // namespace

WrapperArguments parse_wrapper_arguments(int argc, const char* const argv[]) {
  WrapperArguments arguments;

  po::options_description visible("Options");
  visible.add_options()
      ("help,h", "show help message")
      ("loader,l", po::value<std::string>(&arguments.loader)->default_value(default_loader_name()),
       "loader application")
      // New long options start with neither "l" nor "h": "--l" and "--h" stay
      // unambiguous prefixes of loader and help.
      ("module-files,m", po::bool_switch(&arguments.module_files),
       "also pack .json, .cjs and .mjs files")
      ("asset,a",
       po::value<std::vector<std::string>>(&arguments.assets)
           ->value_name("PATTERN")
           ->notifier(refuse_empty_patterns),
       "also pack the files matching PATTERN,\n"
       "relative to JS-MODULE's folder: * within\n"
       "a folder, ** across folders (repeatable)")
      ("bytecode,b", po::bool_switch(&arguments.bytecode),
       "also pack each module's bytecode, so the\n"
       "app starts without compiling (loaders\n"
       "for this system only)");

  po::options_description hidden("Hidden options");
  hidden.add_options()
      ("js-module", po::value<std::string>(&arguments.js_module), "main module")
      ("exe-name", po::value<std::string>(&arguments.exe_name), "executable name");

  po::options_description all;
  all.add(visible).add(hidden);

  po::positional_options_description positional;
  // exe-name takes any number of positionals, so a third one reaches the single-valued exe-name
  // again and the library reports it as given more than once.
  positional.add("js-module", 1).add("exe-name", -1);

  po::variables_map values;
  po::store(po::command_line_parser(argc, argv).options(all).positional(positional).run(), values);
  po::notify(values);

  // Help does not stop parsing: positionals are still stored and errors still raised.
  arguments.help = values.count("help") > 0;
  std::ostringstream options;
  options << visible;
  arguments.options = options.str();
  return arguments;
}

std::string usage_text(const std::string& program, const WrapperArguments& arguments) {
  return "Usage: " + program +
         " [Options] JS-MODULE EXE-NAME\n"
         "Wraps all modules found in the directory tree starting at JS-MODULE in executable "
         "EXE_NAME.\n\n" +
         arguments.options + "\n";
}

std::string with_js_extension(const std::string& module_path) {
  // The test is case-sensitive: "app.JS" becomes "app.JS.js".
  return ends_with(module_path, ".js") ? module_path : module_path + ".js";
}

}  // namespace norv
