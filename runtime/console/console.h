#pragma once

#include <string>

#include "quickjs.h"

namespace norv {

// The console's state in one runtime, held by it from install_console on.
struct ConsoleState {
  int indent = 0;                 // console.group's depth, in spaces
  JSValue labels = JS_UNDEFINED;  // {counts, timers} of count and time: made on first use
};

ConsoleState* make_console_state();
// Frees the labels in `ctx`, which is still alive; a null state is nothing to free.
void free_console_state(JSContext* ctx, ConsoleState* state);

// Installs globalThis.console (log/info/debug -> stdout, error/warn -> stderr, Node formatting)
// and makes the runtime's console state.
void install_console(JSContext* ctx);

// Elapsed time as Node's console.timeEnd shows it: "1.234ms", "1.234s", "1:02.345 (m:ss.mmm)".
std::string format_duration(JSContext* ctx, double ms);

// Node's util.format over the arguments (%s %d %i %f %j %o %O %%, extra args inspected),
// in util_format.cpp. When script code run while formatting throws (a throwing toString, a Proxy trap), the
// JS exception is left pending in ctx and a ScriptException is thrown.
std::string format_values(JSContext* ctx, int argc, JSValueConst* argv);

}  // namespace norv
