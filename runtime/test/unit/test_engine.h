// A runtime for tests of engine helpers: native functions defined on the
// global object, sources evaluated to their text.
#pragma once

#include <string>

#include "core/runtime.h"
#include "engine/js_value.h"
#include "norv_runtime.h"

namespace norv {

struct TestEngine {
  RuntimeHandle handle = norv_init(nullptr, nullptr, nullptr);
  JSContext* ctx = static_cast<Runtime*>(handle)->context;
  TestEngine() = default;
  TestEngine(const TestEngine&) = delete;
  TestEngine& operator=(const TestEngine&) = delete;
  ~TestEngine() { norv_shutdown(handle); }

  void define(const char* name, JSCFunction* fn, int length = 0) {
    JSValue global = JS_GetGlobalObject(ctx);
    JS_SetPropertyStr(ctx, global, name, JS_NewCFunction(ctx, fn, name, length));
    JS_FreeValue(ctx, global);
  }
  // String(result), or String(error) when it throws.
  std::string eval(const std::string& source) {
    JSValue v = JS_Eval(ctx, source.c_str(), source.size(), "test.js", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(v)) v = JS_GetException(ctx);
    std::string out = to_text_or_empty(ctx, v);
    JS_FreeValue(ctx, v);
    return out;
  }
};

}  // namespace norv
