// The shared library as the programs load it: only the five functions leave it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "norv_runtime.h"

namespace norv {
namespace {

// Opened with RTLD_LOCAL, so the library's symbols stay out of the global scope and dlsym on this
// handle finds only what the library itself exports; a failed dlopen leaves handle null, which
// each test asserts on before use.
struct Library {
  void* handle = dlopen(NORVRT_PATH, RTLD_NOW | RTLD_LOCAL);
  ~Library() {
    if (handle) dlclose(handle);
  }
};

TEST(Exports, OnlyTheFiveFunctions) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  // Every entry point of the interface must resolve, while engine symbols and a runtime C++
  // function, looked up by its mangled name, must not.
  for (const char* name : {"norv_init", "norv_run_script", "norv_get_error_msg", "norv_shutdown", "norv_alloc"})
    EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
  // The engine and the runtime's own functions stay inside.
  for (const char* name : {"JS_NewRuntime", "JS_Eval", "js_malloc", "lre_compile",
                           "_ZN4norv21resolution_candidatesB5cxx11ESt17basic_string_viewIcSt11char_traitsIcEES3_"})
    EXPECT_EQ(dlsym(lib.handle, name), nullptr) << name;
}

TEST(Exports, RunsAScriptThroughTheLoadedLibrary) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  auto init = reinterpret_cast<decltype(&norv_init)>(dlsym(lib.handle, "norv_init"));
  auto run = reinterpret_cast<decltype(&norv_run_script)>(dlsym(lib.handle, "norv_run_script"));
  auto shutdown = reinterpret_cast<decltype(&norv_shutdown)>(dlsym(lib.handle, "norv_shutdown"));
  auto alloc = reinterpret_cast<decltype(&norv_alloc)>(dlsym(lib.handle, "norv_alloc"));
  ASSERT_TRUE(init && run && shutdown && alloc);

  struct Context {
    decltype(&norv_alloc) alloc;
  } context{alloc};
  // Captureless, so it converts to the ModuleProvider pointer; the loaded norv_alloc reaches it
  // through the user pointer, and any name but "/app" gets nullptr.
  ModuleProvider provider = [](void* user, const char* name) -> char* {
    static const char source[] = "process.exitCode = 3;";
    if (std::string(name) != "/app") return nullptr;
    char* buffer = static_cast<char*>(static_cast<Context*>(user)->alloc(sizeof source));
    std::snprintf(buffer, sizeof source, "%s", source);
    return buffer;
  };
  RuntimeHandle handle = init("/", provider, &context);
  ASSERT_NE(handle, nullptr);
  int32_t code = 0;
  // Running "app" under root "/" must ask the provider for "/app", and the script's
  // process.exitCode comes back through code.
  EXPECT_EQ(run(handle, "app", &code), 0);
  EXPECT_EQ(code, 3);
  shutdown(handle);
}

}  // namespace
}  // namespace norv
