#include "interrupt_cleanup.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace norv {

namespace {

std::atomic<bool> g_armed{false};
std::atomic<bool> g_interrupted{false};

// Runs on a thread of its own. The temporary file is open in the main
// thread, which removes it once it sees the flag.
BOOL WINAPI flag_interrupt(DWORD event) {
  if (!g_armed.load()) return FALSE;  // the default: end the process
  g_interrupted.store(true);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // Closing the console, logging off or shutting down ends the process when
  // this returns: give the main thread time to clean up and exit first.
  Sleep(4000);
  return FALSE;
}

}  // namespace

void remove_on_interrupt(const std::string&) {
  g_interrupted.store(false);
  if (!g_armed.exchange(true)) SetConsoleCtrlHandler(flag_interrupt, TRUE);
}

void keep_on_interrupt() {
  if (g_armed.exchange(false)) SetConsoleCtrlHandler(flag_interrupt, FALSE);
}

void throw_if_interrupted() {
  if (g_interrupted.load()) throw std::runtime_error("Interrupted");
}

}  // namespace norv
