#include "host_system.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

namespace norv {

std::vector<std::string> os_command_line() {
  // The C run-time has already split the command line the way the programs'
  // own main functions see it.
  std::vector<std::string> args;
  for (int i = 0; i < __argc; ++i) args.emplace_back(__argv[i] ? __argv[i] : "");
  return args;
}

std::vector<std::pair<std::string, std::string>> environment_variables() {
  std::vector<std::pair<std::string, std::string>> vars;
  char* block = GetEnvironmentStringsA();
  if (!block) return vars;
  for (const char* entry = block; *entry; entry += strlen(entry) + 1) {
    std::string text(entry);
    // Entries such as "=C:=C:\\dir" name per-drive folders, not variables.
    size_t eq = text.find('=', 1);
    if (text[0] == '=' || eq == std::string::npos) continue;
    vars.emplace_back(text.substr(0, eq), text.substr(eq + 1));
  }
  FreeEnvironmentStringsA(block);
  return vars;
}

std::string current_directory() {
  DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return {};
  std::string buffer(needed, '\0');
  DWORD n = GetCurrentDirectoryA(needed, buffer.data());
  buffer.resize(n);
  return buffer;
}

const char* platform_name() { return "win32"; }

size_t thread_stack_size() {
  // The stack is one reservation: walk its regions from the start.
  char marker = 0;
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(&marker, &info, sizeof info) == 0) return 0;
  char* base = static_cast<char*>(info.AllocationBase);
  size_t size = 0;
  for (;;) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(base + size, &region, sizeof region) == 0 || region.AllocationBase != base) break;
    size += region.RegionSize;
  }
  return size;
}

void sleep_milliseconds(double milliseconds) {
  if (milliseconds <= 0) return;
  Sleep(static_cast<DWORD>(milliseconds + 0.999));
}

}  // namespace norv
