// internalBinding('v8'): the engine's memory counts and a tag of this build's
// engine, for the v8 built-in's heap statistics and cachedDataVersionTag.
//
// memoryUsage() -> { mallocSize, usedSize, limit, codeSize, externalSize }
#include <cstdint>

#include "core/runtime.h"
#include "engine/js_value.h"
#include "engine/precompiled.h"
#include "memory/engine_memory.h"

namespace norv {
namespace {

void set_number(JSContext* ctx, JSValueConst object, const char* name, int64_t value) {
  check(JS_SetPropertyStr(ctx, object, name, JS_NewFloat64(ctx, static_cast<double>(value))));
}

JSValue js_memory_usage(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  JSMemoryUsage usage;
  JS_ComputeMemoryUsage(JS_GetRuntime(ctx), &usage);
  // Until the heap first grows past a small stand-in, the machine's limit is
  // not looked up; the limit that will hold is the one reported.
  const Runtime& r = runtime_of(ctx);
  int64_t limit = r.heap && r.heap->find_limit ? static_cast<int64_t>(r.heap->find_limit()) : usage.malloc_limit;
  Value result = take(ctx, JS_NewObject(ctx));
  set_number(ctx, result.v, "mallocSize", usage.malloc_size);
  set_number(ctx, result.v, "usedSize", usage.memory_used_size);
  set_number(ctx, result.v, "limit", limit);
  set_number(ctx, result.v, "codeSize", usage.js_func_code_size);
  set_number(ctx, result.v, "externalSize", usage.binary_object_size);
  return result.release();
}

// FNV-1a of the stamp that precompiled code carries: code cached by one build
// is not taken by another, and one build always gives the same number.
uint32_t version_tag() {
  uint32_t hash = 2166136261u;
  for (char c : bytecode_stamp()) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

const JSCFunctionListEntry kFunctions[] = {
    function_entry("memoryUsage", 0, guarded<js_memory_usage>),
};

}  // namespace

JSValue init_v8_binding(JSContext* ctx) {
  return guard(ctx, [&] {
    Value binding = take(ctx, new_binding(ctx, kFunctions));
    check(JS_SetPropertyStr(ctx, binding.v, "cachedDataVersionTag", JS_NewUint32(ctx, version_tag())));
    return binding.release();
  });
}

}  // namespace norv
