// Stand-in console used only while console.cpp is not in the tree.
#include <cstdio>

#include "console.h"

namespace norv {
namespace {

// A value whose conversion fails has its pending exception cleared and prints as "?", so the
// functions below never throw.
std::string plain(JSContext* ctx, JSValueConst value) {
  const char* text = JS_ToCString(ctx, value);
  if (!text) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return "?";
  }
  std::string out = text;
  JS_FreeCString(ctx, text);
  return out;
}

// magic picks the stream: 1 for error and warn goes to stderr, 0 for log, info and debug goes to
// stdout.
JSValue js_print(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  std::string line = format_values(ctx, argc, argv) + "\n";
  std::fwrite(line.data(), 1, line.size(), magic ? stderr : stdout);
  return JS_UNDEFINED;
}

}  // namespace

// All five methods share js_print and are declared with length 0; only magic tells them apart.
void install_console(JSContext* ctx) {
  JSValue console = JS_NewObject(ctx);
  for (const char* name : {"log", "info", "debug"})
    JS_SetPropertyStr(ctx, console, name, JS_NewCFunctionMagic(ctx, js_print, name, 0, JS_CFUNC_generic_magic, 0));
  for (const char* name : {"error", "warn"})
    JS_SetPropertyStr(ctx, console, name, JS_NewCFunctionMagic(ctx, js_print, name, 0, JS_CFUNC_generic_magic, 1));
  JSValue global = JS_GetGlobalObject(ctx);
  JS_SetPropertyStr(ctx, global, "console", console);
  JS_FreeValue(ctx, global);
}

// Joins the arguments' string conversions with single spaces; a format string's % conversions are
// not applied.
std::string format_values(JSContext* ctx, int argc, JSValueConst* argv) {
  std::string out;
  for (int i = 0; i < argc; ++i) {
    if (i) out += ' ';
    out += plain(ctx, argv[i]);
  }
  return out;
}

// Shows a value by its string conversion alone, with no inspection of its properties.
std::string inspect_value(JSContext* ctx, JSValueConst value) { return plain(ctx, value); }

}  // namespace norv
