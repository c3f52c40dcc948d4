// The global `process`.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "quickjs.h"

namespace norv {

struct Runtime;

// The command-line arguments a script sees after its executable and main
// module: with a provider (a packed executable) all those after the program
// name; without one (the windowed runner) those after the script's file name.
std::vector<std::string> script_arguments(const std::vector<std::string>& os_arguments, bool has_provider);

// Defines globalThis.process, made on first use; `main_module` is argv[1].
void install_process(Runtime& r, const std::string& main_module);

// The process object as the runtime made it, made now if no script has read it yet.
JSValueConst process_object(Runtime& r);

// process.exitCode as a 32-bit code, 0 when unset.
int32_t process_exit_code(Runtime& r);

// Sets process.exitCode as a script would (Node's checks included).
JSValue set_exit_code(JSContext* ctx, JSValueConst value);

// Flushes standard output and standard error, in that order.
void flush_output();

// Ends the run as process.exit() does, with process.exitCode: throws the
// error that unwinds every script frame; returns JS_EXCEPTION.
JSValue exit_run(JSContext* ctx);

// After a failed write of console output to `stream`: a closed pipe is told
// to the stream's 'error' listeners, or ends the run quietly (throws
// ScriptException then). Other failures lose the text, as in Node.
void output_failed(JSContext* ctx, std::FILE* stream);

}  // namespace norv
