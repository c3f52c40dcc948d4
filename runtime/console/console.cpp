// The script's console object: each method formats with util.format (util_format.cpp) or
// inspects, and writes one line (or lines) to standard output or standard error.
#include "console/console.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <vector>

#include "builtins/builtins.h"
#include "console/inspect.h"
#include "core/runtime.h"
#include "engine/error_message.h"
#include "engine/js_value.h"
#include "host/console_output.h"
#include "process/process_object.h"

namespace norv {
namespace {

// Every console method reaches its state through the runtime, so install_console must have stored
// the state before any method runs; the pointer is dereferenced unchecked.
ConsoleState& state_of(JSContext* ctx) { return *runtime_of(ctx).console; }

// One console call is one write, indented by the open groups.
void emit(JSContext* ctx, FILE* stream, const std::string& text) {
  // The pad goes at the start and after every newline inside the text, so with indent 2 the text
  // "a\nb" becomes "  a\n  b\n"; the final newline is added after padding and gets no pad.
  int indent = state_of(ctx).indent;
  std::string line;
  if (indent > 0) {
    std::string pad(static_cast<size_t>(indent), ' ');
    line = pad;
    for (char c : text) {
      line += c;
      if (c == '\n') line += pad;
    }
  } else {
    line = text;
  }
  line += '\n';
  // The whole call, lines and indent included, goes out in a single write_output call; a failed
  // write is handed to output_failed.
  if (!write_output(stream, line.data(), line.size())) output_failed(ctx, stream);
}

// Output: log/info/debug and error/warn format their arguments, dir inspects with
// options, table draws.

void log_to_stdout(JSContext* ctx, int argc, JSValueConst* argv) { emit(ctx, stdout, format_values(ctx, argc, argv)); }

// console.error and console.warn both map here, so they differ from log only in the stream.
void log_to_stderr(JSContext* ctx, int argc, JSValueConst* argv) { emit(ctx, stderr, format_values(ctx, argc, argv)); }

void dir(JSContext* ctx, int argc, JSValueConst* argv) {
  InspectOptions options;
  // The options argument is read only when it is an object; anything else leaves the default
  // InspectOptions.
  if (argc > 1 && JS_IsObject(argv[1])) read_inspect_options(ctx, argv[1], options);
  emit(ctx, stdout, inspect_with(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, options));
}

void table(JSContext* ctx, int argc, JSValueConst* argv) {
  // The drawing is script code; data that is not an object is logged as is.
  Value module = take(ctx, require_builtin(ctx, "internal/console_table"));
  Value draw = take(ctx, JS_GetPropertyStr(ctx, module.v, "table"));
  JSValueConst args[] = {argc > 0 ? argv[0] : JS_UNDEFINED, argc > 1 ? argv[1] : JS_UNDEFINED};
  // The drawing's result is used only when it is a string; otherwise every argument is formatted
  // as console.log would.
  Value text = take(ctx, JS_Call(ctx, draw.v, JS_UNDEFINED, 2, args));
  emit(ctx, stdout, JS_IsString(text.v) ? to_text(ctx, text.v) : format_values(ctx, argc, argv));
}

// Groups: what is written while one is open is indented two spaces more.

void group(JSContext* ctx, int argc, JSValueConst* argv) {
  // The label is written before the indent grows, so it stands at the outer level and only what
  // follows is indented; groupCollapsed shares this body.
  if (argc > 0) emit(ctx, stdout, format_values(ctx, argc, argv));
  state_of(ctx).indent += 2;
}

void group_end(JSContext* ctx, int, JSValueConst*) {
  int& indent = state_of(ctx).indent;
  // Clamped at zero, so a groupEnd without a matching group leaves output unindented rather than
  // breaking the padding.
  indent = std::max(0, indent - 2);
}

// Counters and timers, by label, on a plain object of the console's state.

std::string label_of(JSContext* ctx, int argc, JSValueConst* argv) {
  // A missing or undefined first argument both count as the label "default".
  if (argc == 0 || JS_IsUndefined(argv[0])) return "default";
  return to_text(ctx, argv[0]);
}

double now_ms() {
  using namespace std::chrono;
  // A steady clock, so timers are unaffected by changes to the wall clock; the value only means
  // something as a difference between two readings.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}


// The labels of count and time: {counts, timers}, made on first use.
JSValueConst labels(JSContext* ctx) {
  ConsoleState& state = state_of(ctx);
  // Both tables have a null prototype, so a label such as "toString" or "__proto__" is an ordinary
  // key and never finds an inherited value.
  if (JS_IsObject(state.labels)) return state.labels;
  Value made = take(ctx, JS_NewObjectProto(ctx, JS_NULL));
  check(JS_DefinePropertyValueStr(ctx, made.v, "counts", take(ctx, JS_NewObjectProto(ctx, JS_NULL)).release(),
                                  JS_PROP_C_W_E));
  check(JS_DefinePropertyValueStr(ctx, made.v, "timers", take(ctx, JS_NewObjectProto(ctx, JS_NULL)).release(),
                                  JS_PROP_C_W_E));
  // The state keeps the only reference and free_console_state releases it; the returned value is
  // borrowed, and callers must not free it.
  state.labels = made.release();
  return state.labels;
}

// One entry of a label table; undefined when absent (timeEnd stores undefined to remove).
JSValue table_entry(JSContext* ctx, const char* table, const std::string& label) {
  Value entries = take(ctx, JS_GetPropertyStr(ctx, labels(ctx), table));
  // A new reference, undefined for a label never set or removed.
  return JS_GetPropertyStr(ctx, entries.v, label.c_str());
}

void set_table_entry(JSContext* ctx, const char* table, const std::string& label, JSValue value) {
  Value entries = take(ctx, JS_GetPropertyStr(ctx, labels(ctx), table));
  // JS_SetPropertyStr takes ownership of `value` whether or not it succeeds, so callers pass a
  // fresh value and keep no copy.
  if (JS_SetPropertyStr(ctx, entries.v, label.c_str(), value) < 0) throw ScriptException();
}

void count(JSContext* ctx, int argc, JSValueConst* argv) {
  std::string label = label_of(ctx, argc, argv);
  Value previous = take(ctx, table_entry(ctx, "counts", label));
  int64_t total = 0;
  // A stored value is converted back to an integer; after countReset stores 0, the next count
  // prints "label: 1".
  if (!JS_IsUndefined(previous.v) && JS_ToInt64(ctx, &total, previous.v) < 0) throw ScriptException();
  set_table_entry(ctx, "counts", label, JS_NewInt64(ctx, ++total));
  emit(ctx, stdout, label + ": " + std::to_string(total));
}

void count_reset(JSContext* ctx, int argc, JSValueConst* argv) {
  // The label is kept with 0 rather than removed, which gives the same next count as a fresh
  // label.
  set_table_entry(ctx, "counts", label_of(ctx, argc, argv), JS_NewInt32(ctx, 0));
}

void time_start(JSContext* ctx, int argc, JSValueConst* argv) {
  std::string label = label_of(ctx, argc, argv);
  Value previous = take(ctx, table_entry(ctx, "timers", label));
  // A running timer is never restarted: the warning goes to standard error and the first start
  // time stays.
  if (!JS_IsUndefined(previous.v)) {
    emit(ctx, stderr, "Warning: Label '" + label + "' already exists for console.time()");
    return;
  }
  set_table_entry(ctx, "timers", label, JS_NewFloat64(ctx, now_ms()));
}

// timeLog shows the time so far and its other arguments; timeEnd also forgets the label.
void show_time(JSContext* ctx, int argc, JSValueConst* argv, bool end) {
  std::string label = label_of(ctx, argc, argv);
  Value start = take(ctx, table_entry(ctx, "timers", label));
  if (JS_IsUndefined(start.v)) {
    emit(ctx, stderr, "Warning: No such label '" + label + "' for console." + (end ? "timeEnd()" : "timeLog()"));
    return;
  }
  double started = 0;
  if (JS_ToFloat64(ctx, &started, start.v) < 0) throw ScriptException();
  // Started at 1000 and read at 2500.25, the elapsed 1500.25 ms prints as "label: 1.500s".
  std::string text = label + ": " + format_duration(ctx, now_ms() - started);
  // Only timeLog appends the remaining arguments, formatted as console.log would; timeEnd ignores
  // them.
  if (!end && argc > 1) {
    text += ' ';
    text += format_values(ctx, argc - 1, argv + 1);
  }
  // Storing undefined makes table_entry see the label as absent, so console.time may start it
  // again.
  if (end) set_table_entry(ctx, "timers", label, JS_UNDEFINED);
  emit(ctx, stdout, text);
}

void time_log(JSContext* ctx, int argc, JSValueConst* argv) { show_time(ctx, argc, argv, false); }

void time_end(JSContext* ctx, int argc, JSValueConst* argv) { show_time(ctx, argc, argv, true); }

// Assert and trace, on standard error.

// "Trace: message" and the caller's frames.
void trace(JSContext* ctx, int argc, JSValueConst* argv) {
  std::string message = format_values(ctx, argc, argv);
  // An error made here captures the stack at this call; only its frames are used, not its message.
  Value error = take(ctx, new_error(ctx, ""));
  Value stack = take(ctx, JS_GetPropertyStr(ctx, error.v, "stack"));
  std::string text = message.empty() ? "Trace" : "Trace: " + message;
  if (JS_IsString(stack.v)) {
    std::string frames = to_text(ctx, stack.v);
    frames.erase(0, frame_start(frames));
    // The first frame is console.trace itself.
    size_t first_end = frames.find('\n');
    std::string_view first(frames.data(), first_end == std::string::npos ? frames.size() : first_end);
    // The first frame is dropped only when it ends with "(native)", so a stack that starts
    // elsewhere keeps all its frames.
    if (first.ends_with("(native)")) frames.erase(0, first_end == std::string::npos ? frames.size() : first_end + 1);
    while (!frames.empty() && frames.back() == '\n') frames.pop_back();
    if (!frames.empty()) text += "\n" + frames;
  }
  emit(ctx, stderr, text);
}

void assert_true(JSContext* ctx, int argc, JSValueConst* argv) {
  // With no arguments the condition counts as false; a negative result is a pending exception.
  int ok = argc > 0 ? JS_ToBool(ctx, argv[0]) : 0;
  if (ok < 0) throw ScriptException();
  if (ok) return;
  // Node puts the first argument into the text as a string, then formats the rest after it.
  if (argc <= 1) {
    emit(ctx, stderr, "Assertion failed");
    return;
  }
  // For console.assert(false, "x=%d", 5) the arguments become ["Assertion failed: x=%d", 5], so
  // the format directive in the message still applies and the line reads "Assertion failed: x=5".
  std::vector<JSValueConst> args(argv + 1, argv + argc);
  std::string head = "Assertion failed: " + to_text(ctx, argv[1]);
  Value head_value = take(ctx, JS_NewStringLen(ctx, head.data(), head.size()));
  args[0] = head_value.v;
  emit(ctx, stderr, format_values(ctx, static_cast<int>(args.size()), args.data()));
}

// The methods by the magic number of their function entry, in the order of kMethodBodies.
enum Method {
  // The value of each name indexes kMethodBodies; the static_assert below checks only the count,
  // so the two lists must be kept in the same order by hand.
  kLog,
  kError,
  kDir,
  kTable,
  kGroup,
  kGroupEnd,
  kCount,
  kCountReset,
  kTime,
  kTimeLog,
  kTimeEnd,
  kTrace,
  kAssert,
  kMethodCount,
};

using MethodBody = void (*)(JSContext* ctx, int argc, JSValueConst* argv);
constexpr MethodBody kMethodBodies[] = {
    log_to_stdout, log_to_stderr, dir,     table,    group,    group_end, count,
    count_reset,   time_start,    time_log, time_end, trace,    assert_true,
};
static_assert(std::size(kMethodBodies) == kMethodCount);

JSValue console_method(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int method) {
  return guard(ctx, [&] {
    // `method` is the magic number set in kMethods, always one of this enum's values; any C++
    // exception from a body is left to guard.
    kMethodBodies[method](ctx, argc, argv);
    return JS_UNDEFINED;
  });
}

// console.Console: the class of the console built-in, loaded on first read;
// from then on, or once assigned, a plain property.
JSValue console_class(JSContext* ctx, JSValueConst this_value, JSValueConst assigned, bool setter) {
  // The getter loads the constructor module, the setter takes the assigned value; either way the
  // value is defined as an own data property on the receiver, which hides the accessor from later
  // reads.
  return guard(ctx, [&] {
    Value value;
    if (setter) {
      value = Value(ctx, JS_DupValue(ctx, assigned));
    } else {
      Value module = take(ctx, require_builtin(ctx, "internal/console/constructor"));
      value = take(ctx, JS_GetPropertyStr(ctx, module.v, "Console"));
    }
    // A receiver that is not an object gets nothing cached, so each read through it loads the
    // module again.
    if (JS_IsObject(this_value))
      check(JS_DefinePropertyValueStr(ctx, this_value, "Console", value.dup(), JS_PROP_C_W_E));
    return setter ? JS_UNDEFINED : value.release();
  });
}

JSValue get_console_class(JSContext* ctx, JSValueConst this_value, int) {
  return console_class(ctx, this_value, JS_UNDEFINED, false);
}

JSValue set_console_class(JSContext* ctx, JSValueConst this_value, JSValueConst value, int) {
  return console_class(ctx, this_value, value, true);
}

}  // namespace

// 3723500 ms gives hours 1, minutes 2 and seconds 3.5, printed "1:02:03.500 (h:mm:ss.mmm)"; 90000
// ms prints "1:30.000 (m:ss.mmm)"; 1500.25 ms prints "1.500s".
std::string format_duration(JSContext* ctx, double ms) {
  char buf[64];
  if (ms >= 60000) {
    auto total = static_cast<long long>(ms);
    long long hours = total / 3600000;
    long long minutes = (total % 3600000) / 60000;
    double seconds = std::fmod(ms, 60000.0) / 1000;
    if (hours > 0) {
      std::snprintf(buf, sizeof buf, "%lld:%02lld:%06.3f (h:mm:ss.mmm)", hours, minutes, seconds);
    } else {
      std::snprintf(buf, sizeof buf, "%lld:%06.3f (m:ss.mmm)", minutes, seconds);
    }
    return buf;
  }
  if (ms >= 1000) {
    std::snprintf(buf, sizeof buf, "%.3fs", ms / 1000);
    return buf;
  }
  // Below a second the value is rounded to three decimals and printed as a JavaScript number, so
  // 12.34567 becomes "12.346ms" and 5 stays "5ms".
  return format_number(ctx, std::round(ms * 1000) / 1000) + "ms";
}

ConsoleState* make_console_state() { return new ConsoleState; }

// A null state is ignored; the labels object needs the context to be freed, so this must run while
// the context still exists.
void free_console_state(JSContext* ctx, ConsoleState* state) {
  if (!state) return;
  JS_FreeValue(ctx, state->labels);
  delete state;
}

void install_console(JSContext* ctx) {
  // The state is set before the console object exists, so no method can run without it.
  runtime_of(ctx).console = make_console_state();
  // Enumerable, as in Node, so that printing console lists its methods; each
  // function is made when first used.
  static const JSCFunctionListEntry kMethods[] = {
      function_entry("log", 0, console_method, kLog, JS_PROP_C_W_E),
      function_entry("info", 0, console_method, kLog, JS_PROP_C_W_E),
      function_entry("debug", 0, console_method, kLog, JS_PROP_C_W_E),
      function_entry("error", 0, console_method, kError, JS_PROP_C_W_E),
      function_entry("warn", 0, console_method, kError, JS_PROP_C_W_E),
      function_entry("dir", 0, console_method, kDir, JS_PROP_C_W_E),
      function_entry("trace", 0, console_method, kTrace, JS_PROP_C_W_E),
      function_entry("assert", 0, console_method, kAssert, JS_PROP_C_W_E),
      function_entry("group", 0, console_method, kGroup, JS_PROP_C_W_E),
      function_entry("groupCollapsed", 0, console_method, kGroup, JS_PROP_C_W_E),
      function_entry("groupEnd", 0, console_method, kGroupEnd, JS_PROP_C_W_E),
      function_entry("count", 0, console_method, kCount, JS_PROP_C_W_E),
      function_entry("countReset", 0, console_method, kCountReset, JS_PROP_C_W_E),
      function_entry("time", 0, console_method, kTime, JS_PROP_C_W_E),
      function_entry("timeLog", 0, console_method, kTimeLog, JS_PROP_C_W_E),
      function_entry("timeEnd", 0, console_method, kTimeEnd, JS_PROP_C_W_E),
      function_entry("table", 0, console_method, kTable, JS_PROP_C_W_E),
      accessor_entry("Console", get_console_class, set_console_class, 0,
                     JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
  };
  Value console = take(ctx, JS_NewObject(ctx));
  set_function_list(ctx, console.v, kMethods);
  JSAtom tag = well_known_symbol(ctx, "toStringTag");
  // A missing toStringTag atom just leaves the tag off; the tag is configurable only, neither
  // writable nor enumerable.
  if (tag != JS_ATOM_NULL) {
    JS_DefinePropertyValue(ctx, console.v, tag, JS_NewString(ctx, "console"), JS_PROP_CONFIGURABLE);
    JS_FreeAtom(ctx, tag);
  }
  Value global = take(ctx, JS_GetGlobalObject(ctx));
  // The global is writable and configurable but not enumerable, so scripts may replace or delete
  // console.
  check(JS_DefinePropertyValueStr(ctx, global.v, "console", console.release(), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE));
}

}  // namespace norv
