// libuv's header brings winsock2.h, which must come before windows.h.
#include "host/signal_handling.h"

#include <windows.h>

#include <signal.h>

#include <atomic>

namespace norv {
namespace {

// Console events as libuv names them: Ctrl+C, Ctrl+Break, closing the console.
constexpr int kEnding[] = {SIGHUP, SIGINT, SIGBREAK};
constexpr int kCount = sizeof kEnding / sizeof kEnding[0];

std::atomic<uv_async_t*> wake_handle{nullptr};
std::atomic<bool> pending[kCount];
std::atomic<bool> any_pending{false};
bool watching = false;

int index_of(int signal) {
  for (int i = 0; i < kCount; ++i)
    if (kEnding[i] == signal) return i;
  return -1;
}

// Called by Windows on a thread of its own.
BOOL WINAPI on_console_event(DWORD type) {
  int signal = type == CTRL_C_EVENT       ? SIGINT
               : type == CTRL_BREAK_EVENT ? SIGBREAK
               : type == CTRL_CLOSE_EVENT ? SIGHUP
                                          : 0;
  if (signal == 0) return FALSE;
  pending[index_of(signal)].store(true);
  any_pending.store(true);
  if (uv_async_t* wake = wake_handle.load()) uv_async_send(wake);
  // Returning from a close event ends the process at once: wait here while the
  // script's thread writes out its output and ends it (Windows gives up after
  // a few seconds anyway).
  if (signal == SIGHUP) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

bool is_ending_signal(int signal) { return index_of(signal) >= 0; }

void set_signal_wake(uv_async_t* wake) { wake_handle.store(wake); }

void watch_ending_signals() {
  wake_handle.store(nullptr);
  for (auto& p : pending) p.store(false);
  watching = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

void unwatch_ending_signals() {
  if (watching) SetConsoleCtrlHandler(on_console_event, FALSE);
  watching = false;
  wake_handle.store(nullptr);
  for (auto& p : pending) p.store(false);
  any_pending.store(false);
}

bool watching_signal(int signal) { return watching && index_of(signal) >= 0; }

bool signal_pending() { return any_pending.load(std::memory_order_relaxed); }

int take_pending_signal() {
  any_pending.store(false);
  for (int i = 0; i < kCount; ++i) {
    if (pending[i].exchange(false)) {
      any_pending.store(true);
      return kEnding[i];
    }
  }
  return 0;
}

void end_by_signal(int) {
  // What the console's own handler does.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace norv
