// The guard between C++ and the engine, and the error helper.
#include "engine/js_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "core/runtime.h"
#include "norv_runtime.h"

namespace norv {
namespace {

JSValue throws_bad_alloc(JSContext*, JSValueConst, int, JSValueConst*) { throw std::bad_alloc(); }
JSValue throws_runtime_error(JSContext*, JSValueConst, int, JSValueConst*) {
  throw std::runtime_error("native failure");
}
JSValue throws_script_exception(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  take(ctx, JS_ThrowRangeError(ctx, "from the engine"));
  return JS_UNDEFINED;
}
JSValue makes_node_error(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return throw_error(ctx, std::string(400, 'm'), "ERR_SOMETHING", ErrorKind::TypeError);
}

struct Engine {
  RuntimeHandle handle = norv_init(nullptr, nullptr, nullptr);
  JSContext* ctx = static_cast<Runtime*>(handle)->context;
  ~Engine() { norv_shutdown(handle); }

  void define(const char* name, JSCFunction* fn) {
    JSValue global = JS_GetGlobalObject(ctx);
    JS_SetPropertyStr(ctx, global, name, JS_NewCFunction(ctx, fn, name, 0));
    JS_FreeValue(ctx, global);
  }
  std::string eval(const std::string& source) {
    JSValue v = JS_Eval(ctx, source.c_str(), source.size(), "test.js", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(v)) v = JS_GetException(ctx);
    std::string out = to_text_or_empty(ctx, v);
    JS_FreeValue(ctx, v);
    return out;
  }
};

TEST(Guard, TurnsCppExceptionsIntoJsErrors) {
  Engine e;
  e.define("badAlloc", guarded<throws_bad_alloc>);
  e.define("runtimeError", guarded<throws_runtime_error>);
  e.define("scriptException", guarded<throws_script_exception>);
  const char* catcher = "(() => { try { %s(); return 'no throw'; } catch (e) { return e.name + ': ' + e.message; } })()";
  auto call = [&](const char* name) {
    char source[256];
    std::snprintf(source, sizeof source, catcher, name);
    return e.eval(source);
  };
  EXPECT_EQ(call("badAlloc"), "InternalError: out of memory");
  EXPECT_EQ(call("runtimeError"), "Error: native failure");
  EXPECT_EQ(call("scriptException"), "RangeError: from the engine");
  // The script goes on normally afterwards.
  EXPECT_EQ(e.eval("1 + 1"), "2");
}

TEST(Guard, NodeErrorsKeepLongMessagesAndTheirCode) {
  Engine e;
  e.define("nodeError", guarded<makes_node_error>);
  EXPECT_EQ(e.eval("try { nodeError(); } catch (e) { [e instanceof TypeError, e.code, e.message.length].join(); }"),
            "true,ERR_SOMETHING,400");
}

TEST(Guard, WellKnownSymbolsAreTheOriginals) {
  Engine e;
  e.eval("globalThis.Symbol = { toPrimitive: 'fake' };");
  Atom atom(e.ctx, well_known_symbol(e.ctx, "toPrimitive"));
  JSValue symbol = JS_AtomToValue(e.ctx, atom.atom);
  EXPECT_TRUE(JS_IsSymbol(symbol));
  JS_FreeValue(e.ctx, symbol);
}

}  // namespace
}  // namespace norv
