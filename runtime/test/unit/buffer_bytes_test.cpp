// The bytes of an ArrayBuffer or a typed array, as every native half reads them.
#include "engine/buffer_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/js_value.h"
#include "test/unit/test_engine.h"

namespace norv {
namespace {

JSValue hex_of(JSContext* ctx, std::span<uint8_t> bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return JS_NewString(ctx, out.c_str());
}

JSValue js_bytes_of(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  return hex_of(ctx, bytes_of(ctx, argv[0]));
}

JSValue js_view_bytes(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  return hex_of(ctx, view_bytes(ctx, argv[0]));
}

JSValue js_detach(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  JS_DetachArrayBuffer(ctx, argv[0]);
  return JS_DupValue(ctx, argv[0]);
}

// What `call(value)` gives, or its error as "TypeError: message".
std::string call(TestEngine& e, const std::string& function, const std::string& value) {
  return e.eval("try { " + function + "(" + value + ") } catch (e) { e.name + ': ' + e.message }");
}

TEST(BufferBytes, ViewsBuffersAndWhatIsNeither) {
  struct Case {
    const char* value;
    const char* bytes_of;    // hex, or the error
    const char* view_bytes;  // hex, or the error
  } cases[] = {
      {"new Uint8Array([1, 2, 3])", "010203", "010203"},
      {"new Uint8Array(0)", "", ""},
      // The view's own range of its buffer, in bytes.
      {"new Uint8Array([1, 2, 3, 4, 5]).subarray(1, 3)", "0203", "0203"},
      {"new Uint16Array([0x0102, 0x0304]).subarray(1)", "0403", "0403"},
      {"new Uint8Array([9, 8, 7]).buffer", "090807", "TypeError: not a TypedArray"},
      {"new Uint8Array([9, 8, 7]).buffer.slice(1)", "0807", "TypeError: not a TypedArray"},
      {"new SharedArrayBuffer(2)", "0000", "TypeError: not a TypedArray"},
      // DataViews reach the native halves as Uint8Arrays.
      {"new DataView(new ArrayBuffer(2))", "TypeError: not a TypedArray", "TypeError: not a TypedArray"},
      {"'abc'", "TypeError: not a TypedArray", "TypeError: not a TypedArray"},
      {"undefined", "TypeError: not a TypedArray", "TypeError: not a TypedArray"},
      // A detached buffer: the view's error is the engine's; the buffer itself
      // is not a view.
      {"(() => { const v = new Uint8Array(4); detach(v.buffer); return v; })()", "TypeError: ArrayBuffer is detached",
       "TypeError: ArrayBuffer is detached"},
      {"detach(new ArrayBuffer(4))", "TypeError: not a TypedArray", "TypeError: not a TypedArray"},
  };
  TestEngine e;
  e.define("bytesOf", guarded<js_bytes_of>, 1);
  e.define("viewBytes", guarded<js_view_bytes>, 1);
  e.define("detach", js_detach, 1);
  for (const Case& c : cases) {
    EXPECT_EQ(call(e, "bytesOf", c.value), c.bytes_of) << c.value;
    EXPECT_EQ(call(e, "viewBytes", c.value), c.view_bytes) << c.value;
  }
  // Nothing is left pending after the ArrayBuffer path's first try.
  EXPECT_FALSE(JS_HasException(e.ctx));
}

}  // namespace
}  // namespace norv
