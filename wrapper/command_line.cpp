#include "command_line.h"

#include <sstream>

#include <boost/program_options.hpp>

#include "default_loader.h"
#include "ends_with.h"

namespace norv {

namespace po = boost::program_options;

WrapperArguments parse_wrapper_arguments(int argc, const char* const argv[]) {
  WrapperArguments arguments;

  po::options_description visible("Options");
  visible.add_options()
      ("help,h", "show help message")
      ("loader,l", po::value<std::string>(&arguments.loader)->default_value(default_loader_name()),
       "loader application");

  po::options_description hidden("Hidden options");
  hidden.add_options()
      ("js-module", po::value<std::string>(&arguments.js_module), "main module")
      ("exe-name", po::value<std::string>(&arguments.exe_name), "executable name");

  po::options_description all;
  all.add(visible).add(hidden);

  po::positional_options_description positional;
  positional.add("js-module", 1).add("exe-name", -1);

  po::variables_map values;
  po::store(po::command_line_parser(argc, argv).options(all).positional(positional).run(), values);
  po::notify(values);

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
  return ends_with(module_path, ".js") ? module_path : module_path + ".js";
}

}  // namespace norv
