// How the windowed runner reports a failed run: a message box where the
// platform has one, standard error elsewhere.
#pragma once

#include <string>

namespace norv {

// Shows `message` titled "Error" with an error icon; returns once it is closed.
void show_error_box(const std::string& message);

}  // namespace norv
