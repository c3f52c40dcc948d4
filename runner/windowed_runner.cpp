#include "windowed_runner.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ends_with.h"
#include "message_box.h"
#include "norv_runtime.h"
#include "runtime_error_message.h"

namespace norv {

int run_windowed(int argc, char** argv) {
  if (argc < 2) {
    // C stdio: the standard streams would add their locale machinery, most of
    // the program's size, for this one line.
    std::fputs("Usage: ", stdout);
    std::fputs(argc > 0 && argv[0] != nullptr ? argv[0] : "", stdout);
    std::fputs(" FILENAME\n", stdout);
    return 0;
  }

  // The runtime finds "app" as app.js; a name in upper case is passed as given.
  std::string script = argv[1];
  if (ends_with(script, ".js")) script.resize(script.size() - 3);

  RuntimeHandle runtime = norv_init(nullptr, nullptr, nullptr);
  // Stays 0 should a runtime report success without storing a code.
  std::int32_t exit_code = 0;
  if (norv_run_script(runtime, script.c_str(), &exit_code) != 0) {
    exit_code = -1;
    show_error_box(runtime_error_message(runtime));
  }
  norv_shutdown(runtime);
  return exit_code;
}

}  // namespace norv
