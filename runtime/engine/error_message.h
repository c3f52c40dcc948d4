// Turning an uncaught exception or rejection reason into the run's message.
#pragma once

#include <string>

#include "core/runtime.h"

namespace norv {

// How many stack frames a message shows before it only counts the rest.
constexpr size_t kMaxMessageFrames = 10;

// "TypeError: x is not a function" and the stack, one "    at f (lib/util.js:3:5)"
// line a frame, at most kMaxMessageFrames of them; a value that is not an Error
// is shown as the console would print it.
std::string describe_exception(Runtime& r, JSValueConst exception);

// Adds Error.captureStackTrace, which Node code calls on its own error objects, and
// gives every error's stack Node's "Name: message" first line.
void install_error_extras(JSContext* ctx);

// Where the frame lines of an error's stack begin, past its "Name: message" lines.
size_t frame_start(const std::string& stack);

// Keeps the first kMaxMessageFrames frame lines of `stack` and counts the rest;
// columns on the first line of CommonJS modules lose the wrapper's width.
std::string trim_stack(const Runtime& r, const std::string& stack);

}  // namespace norv
