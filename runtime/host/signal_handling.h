// The process-wide part of signal handling, one implementation a platform
// (signal_handling_posix.cpp, signal_handling_win32.cpp): a handler that
// records an ending signal and wakes the loop, and ending the process as the
// signal would.
#pragma once

#include <uv.h>

namespace norv {

// The signals that end a process by default and whose loss of output matters:
// SIGINT, SIGTERM, SIGHUP; on Windows SIGINT, SIGBREAK, SIGHUP (console close).
bool is_ending_signal(int signal);

// Catches the ending signals that are not ignored; each arrival is recorded
// and, once set_signal_wake has named one, an async handle sent. One run at a
// time; `unwatch_ending_signals` undoes it.
void watch_ending_signals();
void set_signal_wake(uv_async_t* wake);
void unwatch_ending_signals();

// Whether `signal` is caught by watch_ending_signals (not ignored by the parent).
bool watching_signal(int signal);

// Cheap test for any recorded signal, for the engine's interrupt check.
bool signal_pending();

// The next recorded signal, cleared; 0 when none.
int take_pending_signal();

// Ends the process as `signal`'s default action would. Output must already be flushed.
[[noreturn]] void end_by_signal(int signal);

}  // namespace norv
