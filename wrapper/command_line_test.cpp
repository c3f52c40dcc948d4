/*
 * Checks the packing tool's command line: which spellings of each option and positional fill which
 * WrapperArguments field, the exact messages of the errors raised, the usage text and the .js
 * completion. Each test walks a table of cases through one helper that adds a program name, so a
 * case lists only the arguments after it.
 */
#include "command_line.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <boost/program_options/errors.hpp>
#include <gtest/gtest.h>

namespace norv {
namespace {

WrapperArguments parse(std::initializer_list<const char*> arguments) {
  // program_options skips argv[0], so a program name must come first; the string literals outlive
  // the call.
  std::vector<const char*> argv = {"norv_wrapper"};
  argv.insert(argv.end(), arguments);
  return parse_wrapper_arguments(static_cast<int>(argv.size()), argv.data());
}

TEST(ParseWrapperArguments, PositionalsOptionsAndTheirSpellings) {
  struct Case {
    std::initializer_list<const char*> argv;
    bool help;
    const char* loader;
    const char* js_module;
    const char* exe_name;
  };
  // With no arguments the positionals stay empty and the loader is the default, which these cases
  // expect to be "norv_loader"; "-lother" attaches a short option's value, "--lo" is an
  // unambiguous long prefix, and an empty exe name is accepted because only --asset refuses empty
  // values.
  const Case cases[] = {
      {{}, false, "norv_loader", "", ""},
      {{"app", "out"}, false, "norv_loader", "app", "out"},
      {{"-h"}, true, "norv_loader", "", ""},
      {{"--help", "app", "out"}, true, "norv_loader", "app", "out"},
      {{"-l", "other", "app", "out"}, false, "other", "app", "out"},
      {{"-lother", "app", "out"}, false, "other", "app", "out"},
      {{"--loader=other", "app", "out"}, false, "other", "app", "out"},
      {{"--loader", "other", "app", "out"}, false, "other", "app", "out"},
      {{"--lo", "other", "app", "out"}, false, "other", "app", "out"},  // a unique prefix
      {{"app", "-l", "other", "out"}, false, "other", "app", "out"},    // mixed order
      {{"--js-module", "app", "--exe-name", "out"}, false, "norv_loader", "app", "out"},
      {{"app", ""}, false, "norv_loader", "app", ""},
  };
  for (const Case& c : cases) {
    const WrapperArguments arguments = parse(c.argv);
    EXPECT_EQ(arguments.help, c.help);
    EXPECT_EQ(arguments.loader, c.loader);
    EXPECT_EQ(arguments.js_module, c.js_module);
    EXPECT_EQ(arguments.exe_name, c.exe_name);
  }
}

TEST(ParseWrapperArguments, ModuleFilesAndAssetsInEverySpelling) {
  struct Case {
    std::initializer_list<const char*> argv;
    bool module_files;
    std::vector<std::string> assets;
  };
  // "-ma" groups a switch with -a, which then takes the next argument; "-a*.txt" attaches the
  // value, and assets keep the order given.
  const Case cases[] = {
      {{"app", "out"}, false, {}},
      {{"-m", "app", "out"}, true, {}},
      {{"--module-files", "app", "out"}, true, {}},
      {{"--m", "app", "out"}, true, {}},  // a unique prefix
      {{"-a", "assets/**", "app", "out"}, false, {"assets/**"}},
      {{"-a*.txt", "--asset", "x/*", "--asset=y", "--as", "z", "app", "out"}, false,
       {"*.txt", "x/*", "y", "z"}},
      {{"app", "-ma", "*.json", "out"}, true, {"*.json"}},
  };
  for (const Case& c : cases) {
    const WrapperArguments arguments = parse(c.argv);
    EXPECT_EQ(arguments.module_files, c.module_files);
    EXPECT_EQ(arguments.assets, c.assets);
    EXPECT_EQ(arguments.js_module, "app");
    EXPECT_EQ(arguments.exe_name, "out");
  }
}

TEST(ParseWrapperArguments, OptionErrorsCarryTheLibraryMessages) {
  struct Case {
    std::initializer_list<const char*> argv;
    const char* message;
  };
  // Errors arise while parsing, before help is looked at, so "-h --bogus" still fails. "third"
  // reaches exe-name a second time; after "--js-module a", "b" is the first positional and so a
  // second js-module. "--l" and "--h=1" resolve to loader and help because no other long option
  // starts with l or h.
  const Case cases[] = {
      {{"--bogus", "app", "out"}, "unrecognised option '--bogus'"},
      {{"-x"}, "unrecognised option '-x'"},
      {{"-h", "--bogus"}, "unrecognised option '--bogus'"},
      {{"app", "out", "-l"}, "the required argument for option '--loader' is missing"},
      {{"app", "out", "third"}, "option '--exe-name' cannot be specified more than once"},
      {{"--js-module", "a", "b", "c"}, "option '--js-module' cannot be specified more than once"},
      {{"-l", "a", "-l", "b", "app", "out"}, "option '--loader' cannot be specified more than once"},
      {{"--help=yes"}, "option '--help' does not take any arguments"},
      // The new options keep the old prefixes unambiguous.
      {{"--l"}, "the required argument for option '--loader' is missing"},
      {{"--h=1"}, "option '--help' does not take any arguments"},
      {{"-a", "", "app", "out"}, "the argument for option '--asset' is empty"},
      {{"app", "out", "-a"}, "the required argument for option '--asset' is missing"},
  };
  // Any exception other than program_options' error escapes the loop and fails the test.
  for (const Case& c : cases) {
    try {
      parse(c.argv);
      ADD_FAILURE() << "no error, expected " << c.message;
    } catch (const boost::program_options::error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(UsageText, ShowsTheVisibleOptionsOnly) {
  // The hidden js-module and exe-name must not appear; column layout and line wrapping come from
  // the library.
  const std::string text = usage_text("./norv_wrapper", parse({}));
  EXPECT_EQ(text,
            "Usage: ./norv_wrapper [Options] JS-MODULE EXE-NAME\n"
            "Wraps all modules found in the directory tree starting at JS-MODULE in executable "
            "EXE_NAME.\n\n"
            "Options:\n"
            "  -h [ --help ]                      show help message\n"
            "  -l [ --loader ] arg (=norv_loader) loader application\n"
            "  -m [ --module-files ]              also pack .json, .cjs and .mjs files\n"
            "  -a [ --asset ] PATTERN             also pack the files matching PATTERN,\n"
            "                                     relative to JS-MODULE's folder: * within\n"
            "                                     a folder, ** across folders (repeatable)\n"
            "  -b [ --bytecode ]                  also pack each module's bytecode, so the\n"
            "                                     app starts without compiling (loaders\n"
            "                                     for this system only)\n"
            "\n");
}

TEST(WithJsExtension, AppendsUnlessTheNameEndsInLowerCaseJs) {
  const std::pair<const char*, const char*> cases[] = {
      {"app", "app.js"},       {"app.js", "app.js"}, {"app.JS", "app.JS.js"},
      {"dir.js/app", "dir.js/app.js"}, {".js", ".js"}, {"js", "js.js"},
  };
  // "dir.js/app" shows that only the end of the path counts, and ".js" on its own is already
  // complete.
  for (const auto& [given, completed] : cases) EXPECT_EQ(with_js_extension(given), completed);
}

}  // namespace
}  // namespace norv
