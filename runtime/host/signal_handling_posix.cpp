#include "host/signal_handling.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace norv {
namespace {

constexpr int kEnding[] = {SIGHUP, SIGINT, SIGTERM};
constexpr int kCount = sizeof kEnding / sizeof kEnding[0];

// Written by the handler: only lock-free atomics and sig_atomic_t.
std::atomic<uv_async_t*> wake_handle{nullptr};
volatile sig_atomic_t pending[kCount];
std::atomic<bool> any_pending{false};

struct sigaction previous[kCount];
bool watching[kCount];

int index_of(int signal) {
  for (int i = 0; i < kCount; ++i)
    if (kEnding[i] == signal) return i;
  return -1;
}

void on_signal(int signal) {
  int saved = errno;
  int i = index_of(signal);
  if (i >= 0) pending[i] = 1;
  any_pending.store(true);
  // Safe in a signal handler, by libuv's word.
  if (uv_async_t* wake = wake_handle.load()) uv_async_send(wake);
  errno = saved;
}

}  // namespace

bool is_ending_signal(int signal) { return index_of(signal) >= 0; }

void set_signal_wake(uv_async_t* wake) { wake_handle.store(wake); }

void watch_ending_signals() {
  wake_handle.store(nullptr);
  for (int i = 0; i < kCount; ++i) {
    pending[i] = 0;
    watching[i] = false;
    if (sigaction(kEnding[i], nullptr, &previous[i]) != 0) continue;
    // A signal the parent told us to ignore stays ignored (nohup, background jobs).
    if (!(previous[i].sa_flags & SA_SIGINFO) && previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    watching[i] = sigaction(kEnding[i], &action, nullptr) == 0;
  }
}

void unwatch_ending_signals() {
  for (int i = 0; i < kCount; ++i) {
    if (watching[i]) sigaction(kEnding[i], &previous[i], nullptr);
    watching[i] = false;
    pending[i] = 0;
  }
  wake_handle.store(nullptr);
  any_pending.store(false);
}

bool watching_signal(int signal) {
  int i = index_of(signal);
  return i >= 0 && watching[i];
}

bool signal_pending() { return any_pending.load(std::memory_order_relaxed); }

int take_pending_signal() {
  // Cleared first, so that a signal arriving during the scan sets it again.
  any_pending.store(false);
  for (int i = 0; i < kCount; ++i) {
    if (pending[i]) {
      pending[i] = 0;
      any_pending.store(true);
      return kEnding[i];
    }
  }
  return 0;
}

void end_by_signal(int signal) {
  // The default action, so the parent sees the signal itself.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace norv
