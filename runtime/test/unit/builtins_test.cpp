// The built-in registry's parts that scripts cannot see directly: lazy
// globals cost nothing until touched, and the table's names.
#include "builtins/builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "builtins/builtins_state.h"
#include "core/runtime.h"
#include "norv_runtime.h"

namespace norv {
namespace {

// An engine set up with no root, provider or user data; r is declared after handle, so it is
// initialized from the runtime that norv_init returned, and the destructor shuts that runtime
// down.
struct Engine {
  RuntimeHandle handle = norv_init(nullptr, nullptr, nullptr);
  Runtime& r = *static_cast<Runtime*>(handle);
  ~Engine() { norv_shutdown(handle); }

  // Evaluates source as a global script and gives its value as a string; a thrown value replaces
  // the exception marker, so errors come back as their text, and "?" stands for a value that
  // cannot be converted.
  std::string eval(const char* source) {
    JSValue v = JS_Eval(r.context, source, std::strlen(source), "test.js", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(v)) v = JS_GetException(r.context);
    const char* text = JS_ToCString(r.context, v);
    std::string out = text ? text : "?";
    JS_FreeCString(r.context, text);
    JS_FreeValue(r.context, v);
    return out;
  }
};

TEST(Builtins, NamesScriptsMayLoad) {
  EXPECT_TRUE(is_builtin("util"));
  EXPECT_FALSE(is_builtin("node:util"));
  EXPECT_FALSE(is_builtin("internal/errors"));
  EXPECT_FALSE(is_builtin("utils"));
  // The node: prefix is stripped from any name, known or not, whereas is_builtin accepts only the
  // bare registered name.
  EXPECT_EQ(builtin_of_specifier("node:util"), "util");
  EXPECT_EQ(builtin_of_specifier("node:nope"), "nope");  // reported as unknown when loaded
  EXPECT_EQ(builtin_of_specifier("util"), "util");
  EXPECT_EQ(builtin_of_specifier("./util"), std::nullopt);
  EXPECT_EQ(builtin_of_module_name(builtin_module_name("util")), "util");
  EXPECT_EQ(builtin_of_module_name("/lib/util"), std::nullopt);
}

TEST(Builtins, LazyGlobalLoadsOnFirstAccessThenIsPlainData) {
  Engine e;
  const LazyGlobal table[] = {{"lazyFormat", "util", "format"}, {"lazyInspect", "util", "inspect"}};
  install_lazy_globals(e.r.context, table);
  // The map of loaded built-in modules stays empty after installing, so installing loads nothing.
  EXPECT_TRUE(e.r.builtins->modules.empty());
  EXPECT_EQ(e.eval("Object.getOwnPropertyDescriptor(globalThis, 'lazyFormat').enumerable"), "false");
  EXPECT_TRUE(e.r.builtins->modules.empty()) << "looking at the property does not load the built-in";
  EXPECT_EQ(e.eval("lazyFormat('%d!', 4)"), "4!");
  // The first call loads util exactly once; after it, the global is a plain writable,
  // configurable, non-enumerable data property holding the function.
  EXPECT_EQ(e.r.builtins->modules.count("util"), 1u);
  EXPECT_EQ(e.eval("(() => { const d = Object.getOwnPropertyDescriptor(globalThis, 'lazyFormat');"
                   " return [typeof d.value, d.writable, d.configurable, d.enumerable].join(); })()"),
            "function,true,true,false");
}

TEST(Builtins, AssigningALazyGlobalFirstReplacesItWithoutLoading) {
  Engine e;
  const LazyGlobal table[] = {{"lazyFormat", "util", "format"}};
  install_lazy_globals(e.r.context, table);
  // Assigning before any read replaces the lazy global with the value and leaves util unloaded,
  // and the property can still be deleted.
  EXPECT_EQ(e.eval("lazyFormat = 5; lazyFormat"), "5");
  EXPECT_TRUE(e.r.builtins->modules.empty());
  EXPECT_EQ(e.eval("delete globalThis.lazyFormat; typeof lazyFormat"), "undefined");
}

TEST(Builtins, HelloWorldLoadsNoBuiltin) {
  Engine e;
  EXPECT_EQ(e.eval("typeof console.log"), "function");
  // console.log works with neither a built-in module nor a native binding loaded.
  EXPECT_TRUE(e.r.builtins->modules.empty());
  EXPECT_TRUE(e.r.builtins->bindings.empty());
}

}  // namespace
}  // namespace norv
