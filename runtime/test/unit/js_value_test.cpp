// The guard between C++ and the engine, and the error helper.
#include "engine/js_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "test/unit/test_engine.h"

namespace norv {
namespace {

// Stands for a native allocation failure thrown through the guard.
JSValue throws_bad_alloc(JSContext*, JSValueConst, int, JSValueConst*) { throw std::bad_alloc(); }
JSValue throws_runtime_error(JSContext*, JSValueConst, int, JSValueConst*) {
  throw std::runtime_error("native failure");
}
// Raises a RangeError in the engine and returns undefined; the test expects the caller to see the
// RangeError, not the returned value.
JSValue throws_script_exception(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  take(ctx, JS_ThrowRangeError(ctx, "from the engine"));
  return JS_UNDEFINED;
}
// The 400-character message checks that long messages come through unshortened, along with their
// code.
JSValue makes_node_error(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return throw_error(ctx, std::string(400, 'm'), "ERR_SOMETHING", ErrorKind::TypeError);
}

// The guard turns std::bad_alloc into InternalError "out of memory", and other std exceptions into
// an Error carrying what().
TEST(Guard, TurnsCppExceptionsIntoJsErrors) {
  TestEngine e;
  e.define("badAlloc", guarded<throws_bad_alloc>);
  e.define("runtimeError", guarded<throws_runtime_error>);
  e.define("scriptException", guarded<throws_script_exception>);
  // The %s is filled with the function's name, and the catch returns the error as "name: message".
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
  TestEngine e;
  e.define("nodeError", guarded<makes_node_error>);
  EXPECT_EQ(e.eval("try { nodeError(); } catch (e) { [e instanceof TypeError, e.code, e.message.length].join(); }"),
            "true,ERR_SOMETHING,400");
}

// Even with globalThis.Symbol replaced by a plain object, well_known_symbol must still yield a
// real symbol.
TEST(Guard, WellKnownSymbolsAreTheOriginals) {
  TestEngine e;
  e.eval("globalThis.Symbol = { toPrimitive: 'fake' };");
  Atom atom(e.ctx, well_known_symbol(e.ctx, "toPrimitive"));
  JSValue symbol = JS_AtomToValue(e.ctx, atom.atom);
  EXPECT_TRUE(JS_IsSymbol(symbol));
  JS_FreeValue(e.ctx, symbol);
}

}  // namespace
}  // namespace norv
