#pragma once

#include <string>

#include "quickjs.h"

namespace norv {

// Installs globalThis.console (log/info/debug -> stdout, error/warn -> stderr, Node formatting).
void install_console(JSContext* ctx);

// Node's util.format over the arguments (%s %d %i %f %j %o %O %%, extra args inspected).
// When script code run while formatting throws (a throwing toString, a Proxy trap), the
// JS exception is left pending in ctx and a ScriptException is thrown.
std::string format_values(JSContext* ctx, int argc, JSValueConst* argv);

}  // namespace norv
