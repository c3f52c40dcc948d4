#include "message_box.h"

#include <iostream>

namespace norv {

// No message box here: the box's title and text go to standard error.
void show_error_box(const std::string& message) {
  std::cerr << "Error: " << message << '\n';
}

}  // namespace norv
