// norv_wrapper: packs a JavaScript application behind the loader program.
#include <exception>
#include <iostream>
#include <string>

#include <boost/program_options/errors.hpp>

#include "command_line.h"
#include "native_loader.h"
#include "packed_writer.h"

int main(int argc, char* argv[]) {
  norv::WrapperArguments arguments;
  try {
    arguments = norv::parse_wrapper_arguments(argc, argv);
  } catch (const boost::program_options::error& error) {
    // The option library's messages are 8-bit; widen them byte by byte.
    std::wstring message;
    for (const char* c = error.what(); *c != '\0'; ++c)
      message.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    std::wcerr << message << L"\n";
    return -1;
  }

  if (arguments.help || arguments.js_module.empty() || arguments.exe_name.empty()) {
    std::cout << norv::usage_text(argc > 0 ? argv[0] : "", arguments) << std::flush;
    return 0;
  }

  norv::PackResult result;
  try {
    bool bytecode = arguments.bytecode;
    // Bytecode fits only the engine build it was made by: another system's
    // loader gets the sources alone.
    if (bytecode && !norv::is_native_loader(arguments.loader)) {
      std::cerr << "Loader " << arguments.loader
                << " is not a program for this system: packing sources only, without bytecode"
                << std::endl;
      bytecode = false;
    }
    result = norv::write_packed_executable(norv::with_js_extension(arguments.js_module),
                                           arguments.loader, arguments.exe_name,
                                           {arguments.module_files, arguments.assets}, bytecode);
  } catch (const std::exception& error) {
    std::cout << error.what() << std::endl;
    return -1;
  }
  // A hint on standard error only: what the pack printed and returned stays.
  if (result.module_files_left_out > 0) {
    const std::size_t count = result.module_files_left_out;
    std::cerr << count << " .json, .cjs or .mjs " << (count == 1 ? "file was" : "files were")
              << " not packed; --module-files (-m) packs them" << std::endl;
  }
  return 0;
}
