// norv_loader: the head of every packed executable. Reads the module index at
// the end of its own file and runs the main module through the runtime, which
// asks for every module's source through provide_module.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "module_index.h"
#include "module_provider.h"
#include "norv_runtime.h"
#include "own_path.h"
#include "runtime_error_message.h"

namespace {

void print_line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// The loader reads only its own file; arguments are the script's business.
int main() {
  const std::string own_path = norv::own_executable_path();
  norv::LoaderContext context;
  // Shared mode: the C run-time opens files for others to read and write too.
  const std::unique_ptr<std::FILE, CloseFile> own_file(std::fopen(own_path.c_str(), "rb"));
  if (own_file == nullptr) {
    print_line("Could not open " + own_path + " for reading.");
    return -1;
  }
  context.file = own_file.get();
  // Every read names its own place and size: a buffer would only read ahead,
  // and make each seek read a block.
  std::setvbuf(context.file, nullptr, _IONBF, 0);

  try {
    std::int32_t exit_code = -1;
    norv::ArchiveIndex index = norv::read_module_index(context.file);
    const std::string run_name = index.run_name;
    context.table = std::move(index.table);
    context.index_offset = index.index_offset;

    RuntimeHandle runtime = norv_init("/", norv::provide_module, &context);
    if (norv_run_script(runtime, run_name.c_str(), &exit_code) != 0) {
      exit_code = -1;
      print_line(norv::runtime_error_message(runtime));
    }
    norv_shutdown(runtime);
    return exit_code;
  } catch (const std::exception& e) {
    print_line(e.what());
    return -1;
  }
}
