#include "interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace norv {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler, so a fixed buffer: the handler may call only
// async-signal-safe functions and must not touch a std::string.
char g_path[4096];
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];
bool g_installed = false;

extern "C" void remove_and_end(int signal_number) {
  if (g_path[0] != '\0') unlink(g_path);
  // SA_RESETHAND restored the default action; raised again, the signal ends
  // the process once this handler returns, as if it had never been caught.
  raise(signal_number);
}

// Blocks the signals while the handler's state changes, so the handler never
// sees a half-written path.
struct SignalsBlocked {
  sigset_t previous;
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : kSignals) sigaddset(&set, signal_number);
    sigprocmask(SIG_BLOCK, &set, &previous);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

}  // namespace

void remove_on_interrupt(const std::string& path) {
  if (path.size() >= sizeof g_path) throw std::runtime_error("Path too long: " + path);
  SignalsBlocked blocked;
  std::memcpy(g_path, path.c_str(), path.size() + 1);
  if (g_installed) return;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], nullptr, &g_previous[i]);
    // A signal the caller ignores (nohup) stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    sigemptyset(&action.sa_mask);
    for (int signal_number : kSignals) sigaddset(&action.sa_mask, signal_number);
    action.sa_flags = SA_RESETHAND;
    sigaction(kSignals[i], &action, nullptr);
  }
  g_installed = true;
}

void keep_on_interrupt() {
  SignalsBlocked blocked;
  g_path[0] = '\0';
  if (!g_installed) return;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  g_installed = false;
}

void throw_if_interrupted() {}

}  // namespace norv
