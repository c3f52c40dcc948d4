/*
 * Answers the runtime's questions about the process and the machine on Linux from /proc, the
 * environment, libc calls and resource limits. Each function stands alone with no shared state,
 * and most failures come back as an empty or zero result rather than an error.
 */
#include "host/host_system.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

extern char** environ;

namespace norv {

std::vector<std::string> os_command_line() {
  std::string all;
  if (std::FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) all.append(chunk, n);
    std::fclose(f);
  }
  std::vector<std::string> args;
  size_t start = 0;
  // Arguments end with NUL each: "a\0\0b\0" gives "a", "" and "b", and the final terminator ends
  // the loop without an extra empty entry.
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::vector<std::pair<std::string, std::string>> environment_variables() {
  std::vector<std::pair<std::string, std::string>> vars;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text(*entry);
    size_t eq = text.find('=');
    // Entries without '=' are skipped; a value may itself hold '=', since the split is at the
    // first one.
    if (eq == std::string::npos) continue;
    vars.emplace_back(text.substr(0, eq), text.substr(eq + 1));
  }
  return vars;
}

std::string current_directory() {
  std::string buffer(4096, '\0');
  // ERANGE means the buffer was too small, so it doubles (4096, 8192, ...); any other error gives
  // an empty string.
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  // Cut at the terminator getcwd wrote, dropping the unused buffer.
  buffer.resize(buffer.find('\0'));
  return buffer;
}

unsigned set_file_mode_mask(unsigned mask) { return ::umask(static_cast<mode_t>(mask)); }

const char* platform_name() { return "linux"; }

size_t thread_stack_size() {
  // The main thread's stack is what the resource limit lets it grow to; asking
  // pthread_getattr_np for it would parse /proc/self/maps.
  if (getpid() == gettid()) {
    rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0) return 0;
    // An unlimited stack reports SIZE_MAX rather than 0, which means the size is unknown.
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<size_t>(limit.rlim_cur);
  }
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* low = nullptr;
  size_t size = 0;
  // On failure the size reads 0, but the attributes are still destroyed.
  if (pthread_attr_getstack(&attr, &low, &size) != 0) size = 0;
  pthread_attr_destroy(&attr);
  return size;
}

uint64_t physical_memory() {
  // sysinfo, not /proc/meminfo: the kernel composes that file on every read,
  // which costs a hello world measurably.
  struct sysinfo info;
  if (sysinfo(&info) != 0) return 0;
  // totalram counts in mem_unit units, e.g. 4,000,000 units of 4096 bytes give 16,384,000,000
  // bytes.
  return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

uint64_t address_space_limit() {
  uint64_t limit = 0;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit value;
    if (getrlimit(resource, &value) != 0 || value.rlim_cur == RLIM_INFINITY) continue;
    uint64_t bytes = static_cast<uint64_t>(value.rlim_cur);
    // The smaller of the finite limits wins: AS at 4 GiB with DATA unlimited gives 4 GiB, and both
    // unlimited give 0.
    limit = limit == 0 ? bytes : std::min(limit, bytes);
  }
  return limit;
}

}  // namespace norv

namespace norv {

bool backslash_separates() { return false; }

bool is_absolute_path(std::string_view path) { return path.starts_with("/"); }

bool is_regular_file(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a regular file counts while a dangling link fails.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool path_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace norv
