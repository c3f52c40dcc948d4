// The five functions the loader and the windowed runner call.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "builtins/builtins_state.h"
#include "console/console.h"
#include "core/runtime.h"
#include "engine/error_message.h"
#include "engine/lazy_intrinsics.h"
#include "host/host_system.h"
#include "loop/event_loop.h"
#include "loop/loop_state.h"
#include "loop/signal_events.h"
#include "memory/allocated_blocks.h"
#include "memory/engine_memory.h"
#include "memory/memory_limit.h"
#include "modules/module_loader.h"
#include "modules/modules_state.h"
#include "norv_runtime.h"
#include "process/process_events.h"
#include "process/process_object.h"
#include "process/process_state.h"

namespace norv {
namespace {

// The engine may use the thread's stack but for a margin kept for the C code
// that runs between its checks (native functions, the inspector, the C
// library); a thread with a small stack keeps half of it.
constexpr size_t kStackMargin = 512 * 1024;
// Below half of the memory of the smallest machine a script runtime runs on.
constexpr size_t kLimitBeforeLookingUp = 32 * 1024 * 1024;

// When the stack is unlimited, as much as the programs reserve.
constexpr size_t kDefaultStack = 8 * 1024 * 1024;

size_t engine_stack_limit() {
  size_t stack = thread_stack_size();
  if (stack == 0 || stack == SIZE_MAX) stack = kDefaultStack;
  return stack >= 2 * kStackMargin ? stack - kStackMargin : stack / 2;
}

}  // namespace

Runtime& runtime_of(JSContext* ctx) { return *static_cast<Runtime*>(JS_GetContextOpaque(ctx)); }

void set_memory_limit(RuntimeHandle handle, size_t bytes) {
  auto* r = static_cast<Runtime*>(handle);
  r->heap->find_limit = nullptr;
  JS_SetMemoryLimit(r->engine, bytes);
}

namespace {

// The subsystems are made in create() and freed here, each by its own
// functions. Everything that holds script values lets go of them before the
// context goes: first the loop's pending work, then what the modules, process
// and built-ins hold; the loop itself outlives the engine, whose finalizers may
// close handles on it.
void destroy(Runtime* r) {
  if (r->context) {
    free_loop_values(*r);
    free_native_states(*r);
    free_modules(*r);
    free_process_state(*r);
    free_builtins_state(*r);
    free_console_state(r->context, r->console);
    free_primordials(r->context, r->primordials);
    JS_FreeContext(r->context);
  }
  if (r->engine) JS_FreeRuntime(r->engine);
  free_engine_heap(r->heap);
  free_loop_state(*r);
  free_modules_state(r->modules);
  delete r;
}

Runtime* create(const char* root, ModuleProvider provider, void* user) {
  Runtime* r = new (std::nothrow) Runtime;
  if (!r) return nullptr;
  try {
    r->heap = new_engine_heap();
    r->engine = r->heap ? JS_NewRuntime2(&kEngineMemoryFunctions, r->heap) : nullptr;
    if (!r->engine) {
      destroy(r);
      return nullptr;
    }
    // The machine's memory is looked up only when a script's heap grows past
    // what any machine that runs us can give it.
    JS_SetMemoryLimit(r->engine, kLimitBeforeLookingUp);
    r->heap->find_limit = [] { return default_memory_limit(host_memory_facts()); };
    r->context = new_context(r->engine);
    if (!r->context) {
      destroy(r);
      return nullptr;
    }
    JS_SetContextOpaque(r->context, r);
    capture_primordials(r->context, r->primordials);
    r->modules = make_modules_state(root, provider, user);
    install_module_loader(*r);
    make_loop_state(*r);
    make_process_state(*r);
    install_console(r->context);
    install_error_extras(r->context);
    make_builtins_state(*r);
    return r;
  } catch (const std::exception&) {
    // Only running out of memory throws here.
    destroy(r);
    return nullptr;
  }
}

int run(Runtime& r, const char* name, int32_t* exit_code) {
  r.error.clear();
  // The run may be on another thread, or deeper in this one, than norv_init was.
  JS_UpdateStackTop(r.engine);
  JS_SetMaxStackSize(r.engine, engine_stack_limit());
  std::string run_name = name ? name : "";
  ModuleSource& source = r.modules->source;
  install_process(r, main_script_path(source, main_module_name(source, run_name)));
  install_signal_events(r);

  bool go_on = check_result(r, run_main_module(r, run_name));
  // The engine runs an ES module's body as a job: its microtasks come before the ticks.
  go_on = go_on && run_jobs(r, main_is_es_module(r));
  if (go_on) run_event_loop(r);
  bool failed = !r.exiting && !r.error.empty();
  if (has_process_listeners(r, "exit")) {
    emit_process_exit(r, failed);
    failed = failed || (!r.exiting && !r.error.empty());
  }
  flush_output();
  if (failed) return 1;
  int32_t code = r.exiting ? r.exit_code : process_exit_code(r);
  if (exit_code) *exit_code = code;
  return 0;
}

}  // namespace
}  // namespace norv

using norv::Runtime;

extern "C" {

NORV_API RuntimeHandle norv_init(const char* root, ModuleProvider provider, void* user) {
  return norv::create(root, provider, user);
}

NORV_API int norv_run_script(RuntimeHandle handle, const char* name, int32_t* exit_code) {
  if (!handle) return 1;
  Runtime& r = *static_cast<Runtime*>(handle);
  try {
    return norv::run(r, name, exit_code);
  } catch (const std::bad_alloc&) {
    norv::flush_output();
    r.error = "InternalError: out of memory";
    return 1;
  } catch (const std::exception& e) {
    norv::flush_output();
    r.error = e.what();
    return 1;
  }
}

NORV_API uint32_t norv_get_error_msg(RuntimeHandle handle, char* buffer, uint32_t size) {
  static const char kNoRuntime[] = "The script runtime could not be started: out of memory";
  const char* message = kNoRuntime;
  size_t length = sizeof kNoRuntime - 1;
  if (handle) {
    const std::string& error = static_cast<Runtime*>(handle)->error;
    message = error.c_str();
    length = error.size();
  }
  if (length >= UINT32_MAX) length = UINT32_MAX - 1;
  uint32_t needed = static_cast<uint32_t>(length + 1);
  if (buffer && size > 0) {
    // Too small a buffer gets as much of the message as fits, still terminated.
    uint32_t copied = size >= needed ? needed - 1 : size - 1;
    std::memcpy(buffer, message, copied);
    buffer[copied] = '\0';
  }
  return needed;
}

NORV_API void norv_shutdown(RuntimeHandle handle) {
  if (handle) norv::destroy(static_cast<Runtime*>(handle));
}

NORV_API void* norv_alloc(uint32_t size) { return norv::allocate_noted_block(size); }

}  // extern "C"
