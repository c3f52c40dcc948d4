// Node's errors for failed system calls, as fs, child_process and os build them.
#include "engine/system_error.h"

#include <gtest/gtest.h>

#include <string>

#include <uv.h>

#include "core/runtime.h"
#include "norv_runtime.h"

namespace norv {
namespace {

// Owns one runtime per test; every value made in ctx has to be freed before the destructor shuts
// the runtime down.
struct Engine {
  RuntimeHandle handle = norv_init(nullptr, nullptr, nullptr);
  JSContext* ctx = static_cast<Runtime*>(handle)->context;
  ~Engine() { norv_shutdown(handle); }

  // `expression` evaluated with the error as `e`, as a string.
  std::string about(JSValueConst error, const char* expression) {
    JSValue global = JS_GetGlobalObject(ctx);
    // The global gets its own duplicate reference, so the caller still owns `error` and frees it
    // after the checks.
    JS_SetPropertyStr(ctx, global, "e", JS_DupValue(ctx, error));
    JS_FreeValue(ctx, global);
    // String() turns every result into text the same way; an array such as Object.keys(e) joins
    // with commas, as in "errno,code,syscall".
    std::string source = std::string("String(") + expression + ")";
    JSValue v = JS_Eval(ctx, source.c_str(), source.size(), "test.js", JS_EVAL_TYPE_GLOBAL);
    const char* text = JS_ToCString(ctx, v);
    // JS_ToCString returns null when the conversion fails, and that reads as "<exception>".
    std::string out = text ? text : "<exception>";
    JS_FreeCString(ctx, text);
    JS_FreeValue(ctx, v);
    return out;
  }
};

TEST(SystemError, MessageAndPropertiesAsNodeMakesThem) {
  struct Case {
    int code;
    const char* syscall;
    const char* path;
    const char* dest;
    const char* message;
    const char* keys;
  };
  // The cases fix the message as "CODE: description, syscall" plus " 'path'" and " -> 'dest'" when
  // given, and the order of own keys; path and dest are keys only when passed non-null, and the
  // non-ASCII UTF-8 path must come back byte for byte.
  const Case cases[] = {
      {UV_ENOENT, "open", "x", nullptr, "ENOENT: no such file or directory, open 'x'",
       "errno,code,syscall,path"},
      {UV_EEXIST, "rename", "a b", "c", "EEXIST: file already exists, rename 'a b' -> 'c'",
       "errno,code,syscall,path,dest"},
      {UV_EBADF, "close", nullptr, nullptr, "EBADF: bad file descriptor, close", "errno,code,syscall"},
      {UV_EISDIR, "read", nullptr, nullptr, "EISDIR: illegal operation on a directory, read",
       "errno,code,syscall"},
      {UV_EACCES, "spawn", "h\xC3\xA9", nullptr, "EACCES: permission denied, spawn 'h\xC3\xA9'",
       "errno,code,syscall,path"},
  };
  Engine engine;
  for (const Case& c : cases) {
    JSValue error = make_system_error(engine.ctx, c.code, c.syscall, c.path, c.dest);
    ASSERT_FALSE(JS_IsException(error));
    EXPECT_EQ(engine.about(error, "e.message"), c.message);
    EXPECT_EQ(engine.about(error, "Object.keys(e)"), c.keys);
    EXPECT_EQ(engine.about(error, "e instanceof Error"), "true");
    // libuv error codes are negative, so errno is the decimal text of that negative code.
    EXPECT_EQ(engine.about(error, "e.errno"), std::to_string(c.code));
    EXPECT_EQ(engine.about(error, "e.code"), uv_err_name(c.code));
    EXPECT_EQ(engine.about(error, "e.syscall"), c.syscall);
    EXPECT_EQ(engine.about(error, "e.path"), c.path ? c.path : "undefined");
    EXPECT_EQ(engine.about(error, "e.dest"), c.dest ? c.dest : "undefined");
    JS_FreeValue(engine.ctx, error);
  }
}

TEST(SystemError, ThrowLeavesTheErrorPending) {
  Engine engine;
  // The returned value is only the exception marker; JS_GetException takes the pending error with
  // ownership, hence the free below.
  EXPECT_TRUE(JS_IsException(throw_system_error(engine.ctx, UV_ENOTDIR, "scandir", "f")));
  JSValue error = JS_GetException(engine.ctx);
  EXPECT_EQ(engine.about(error, "e.message"), "ENOTDIR: not a directory, scandir 'f'");
  JS_FreeValue(engine.ctx, error);
}

}  // namespace
}  // namespace norv
