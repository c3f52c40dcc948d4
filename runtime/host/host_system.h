// What the runtime asks of the operating system. One implementation a platform
// (host_system_posix.cpp, host_system_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norv {

// The process's command line as the operating system holds it, program name first.
std::vector<std::string> os_command_line();

// The environment as name/value pairs.
std::vector<std::pair<std::string, std::string>> environment_variables();

// The current working directory.
std::string current_directory();

// Sets the mask for the permissions of new files; the old mask.
unsigned set_file_mode_mask(unsigned mask);

// "linux" or "win32", as process.platform reports it.
const char* platform_name();

// The size of the calling thread's stack in bytes; 0 when it cannot be told.
size_t thread_stack_size();

// The machine's physical memory in bytes; 0 when it cannot be told.
uint64_t physical_memory();

// How much memory the process may map: its resource limits, or the user
// address space of a 32-bit process; 0 when unlimited.
uint64_t address_space_limit();

}  // namespace norv

namespace norv {

// Whether "\" separates path parts, as on Windows.
bool backslash_separates();

// Whether `path` names a file from the root ("/x"; on Windows also "C:\x", "\\server\x").
bool is_absolute_path(std::string_view path);

// Whether `path` is a regular file, or a link to one; whether anything is there.
// Paths are 8-bit strings as the C library takes them (the ANSI code page on Windows).
bool is_regular_file(const std::string& path);
bool path_exists(const std::string& path);

}  // namespace norv
