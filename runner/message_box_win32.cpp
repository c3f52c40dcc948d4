/*
 * Shows the error in a system message box, blocking until it is dismissed.
 */
#include "message_box.h"

#include <windows.h>

namespace norv {

void show_error_box(const std::string& message) {
  MessageBoxA(nullptr, message.c_str(), "Error", MB_ICONERROR);
}

}  // namespace norv
