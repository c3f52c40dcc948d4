#include "host/host_system.h"

#include <windows.h>

#include <io.h>

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

// The C run-time's parser of the wide command line, the one behind the narrow
// __argv: the same split, before the text was squeezed into the ANSI code page.
extern "C" int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env,
                                      int expand_wildcards, int* startup_info);
extern "C" int _dowildcard;

namespace norv {

namespace {

std::string utf8_of(const wchar_t* text, int length) {
  if (length == 0) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::string utf8_of(const wchar_t* text) {
  return text ? utf8_of(text, static_cast<int>(wcslen(text))) : std::string();
}

}  // namespace

// Scripts see text as UTF-8, as in Node: arguments and variables come from
// the UTF-16 originals, so characters outside the ANSI code page survive.
std::vector<std::string> os_command_line() {
  static int argc = 0;
  static wchar_t** argv = nullptr;
  if (argv == nullptr) {
    wchar_t** env = nullptr;
    int new_mode = 0;
    if (__wgetmainargs(&argc, &argv, &env, _dowildcard, &new_mode) != 0) argv = nullptr;
  }
  std::vector<std::string> args;
  if (argv == nullptr) {
    for (int i = 0; i < __argc; ++i) args.emplace_back(__argv[i] ? __argv[i] : "");
    return args;
  }
  for (int i = 0; i < argc; ++i) args.push_back(utf8_of(argv[i]));
  return args;
}

std::vector<std::pair<std::string, std::string>> environment_variables() {
  std::vector<std::pair<std::string, std::string>> vars;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return vars;
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    std::string text = utf8_of(entry);
    // Entries such as "=C:=C:\\dir" name per-drive folders, not variables.
    size_t eq = text.find('=', 1);
    if (text[0] == '=' || eq == std::string::npos) continue;
    vars.emplace_back(text.substr(0, eq), text.substr(eq + 1));
  }
  FreeEnvironmentStringsW(block);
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

unsigned set_file_mode_mask(unsigned mask) { return static_cast<unsigned>(_umask(static_cast<int>(mask))); }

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

uint64_t physical_memory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

uint64_t address_space_limit() {
  // What a 32-bit process can address (2 or 4 GiB); vast for a 64-bit one.
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return sizeof(void*) == 4 ? status.ullTotalVirtual : 0;
}

}  // namespace norv

namespace norv {

bool backslash_separates() { return true; }

bool is_regular_file(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_DEVICE);
}

bool path_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool is_absolute_path(std::string_view path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  return path.size() >= 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

}  // namespace norv
