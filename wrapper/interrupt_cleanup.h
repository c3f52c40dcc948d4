// Removes the packing tool's temporary file when the user interrupts a pack
// (Ctrl+C, SIGTERM, SIGHUP; on Windows also closing the console), so no
// half-written file is left behind.
#pragma once

#include <string>

namespace norv {

// From now until keep_on_interrupt(), an interrupt removes `path`. On POSIX
// the signal handler removes it and the process then ends by the signal as
// it would have anyway. On Windows the console handler cannot remove a file
// that is still open: it only flags the interrupt, and the writer notices it
// through throw_if_interrupted() and removes the file as for any failure.
void remove_on_interrupt(const std::string& path);

// Back to the signal handling from before remove_on_interrupt.
void keep_on_interrupt();

// Raises std::runtime_error("Interrupted") once an interrupt was flagged
// (Windows); never raises on POSIX, where the handler ends the process.
void throw_if_interrupted();

// Calls remove_on_interrupt on construction and keep_on_interrupt when it
// goes out of scope, on every path out.
struct RemoveOnInterrupt {
  explicit RemoveOnInterrupt(const std::string& path) { remove_on_interrupt(path); }
  ~RemoveOnInterrupt() { keep_on_interrupt(); }
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;
};

}  // namespace norv
