// norv_loader: the head of every packed executable. Reads the module index at
// the end of its own file and runs the main module through the runtime, which
// asks for every module's source through provide_module.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "module_index.h"
#include "module_provider.h"
#include "norv_runtime.h"
#include "own_path.h"
#include "runtime_error_message.h"

// The loader reads only its own file; arguments are the script's business.
int main() {
  const std::string own_path = norv::own_executable_path();
  norv::LoaderContext context;
  context.stream.open(own_path, std::ios::binary);
  if (!context.stream.is_open()) {
    std::cout << "Could not open " << own_path << " for reading.\n";
    return -1;
  }

  try {
    std::int32_t exit_code = -1;
    norv::ArchiveIndex index = norv::read_module_index(context.stream);
    const std::string run_name = index.run_name;
    context.table = std::move(index.table);
    context.index_offset = index.index_offset;

    RuntimeHandle runtime = norv_init("/", norv::provide_module, &context);
    if (norv_run_script(runtime, run_name.c_str(), &exit_code) != 0) {
      exit_code = -1;
      std::cout << norv::runtime_error_message(runtime) << '\n';
    }
    norv_shutdown(runtime);
    return exit_code;
  } catch (const std::exception& e) {
    std::cout << e.what() << '\n';
    return -1;
  }
}
