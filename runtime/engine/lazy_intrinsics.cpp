#include "engine/lazy_intrinsics.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "core/runtime.h"
#include "engine/js_value.h"

namespace norv {
namespace {

struct Group {
  void (*add)(JSContext*);
  const char* const* names;  // the globals `add` defines
  int count;
};

constexpr const char* kDateNames[] = {"Date"};
constexpr const char* kMapSetNames[] = {"Map", "Set", "WeakMap", "WeakSet"};
constexpr const char* kProxyNames[] = {"Proxy"};
constexpr const char* kWeakRefNames[] = {"WeakRef", "FinalizationRegistry"};
constexpr const char* kTypedArrayNames[] = {
    "ArrayBuffer", "SharedArrayBuffer", "Uint8ClampedArray", "Int8Array",      "Uint8Array",
    "Int16Array",  "Uint16Array",       "Int32Array",        "Uint32Array",    "BigInt64Array",
    "BigUint64Array", "Float32Array",   "Float64Array",      "DataView",       "Atomics"};

constexpr Group kGroups[] = {
    {JS_AddIntrinsicDate, kDateNames, static_cast<int>(std::size(kDateNames))},
    {JS_AddIntrinsicMapSet, kMapSetNames, static_cast<int>(std::size(kMapSetNames))},
    {JS_AddIntrinsicTypedArrays, kTypedArrayNames, static_cast<int>(std::size(kTypedArrayNames))},
    {JS_AddIntrinsicProxy, kProxyNames, static_cast<int>(std::size(kProxyNames))},
    {JS_AddIntrinsicWeakRef, kWeakRefNames, static_cast<int>(std::size(kWeakRefNames))},
};
constexpr int kGroupCount = static_cast<int>(std::size(kGroups));
constexpr size_t kNameCount = std::size(kDateNames) + std::size(kMapSetNames) + std::size(kTypedArrayNames) +
                              std::size(kProxyNames) + std::size(kWeakRefNames);
constexpr size_t kLargestGroup = std::max({std::size(kDateNames), std::size(kMapSetNames), std::size(kTypedArrayNames),
                                           std::size(kProxyNames), std::size(kWeakRefNames)});

// A stand-in's magic: its group above its index in the group.
constexpr int kNameBits = 5;

bool made(JSContext* ctx, int group) { return runtime_of(ctx).intrinsics_made & (1u << group); }

// Whether the global `name` is still its stand-in: an accessor whose getter is
// named after it, as the engine names the getters of function lists.
bool still_stand_in(JSContext* ctx, const JSPropertyDescriptor& desc, const char* name) {
  if (!(desc.flags & JS_PROP_GETSET) || !JS_IsFunction(ctx, desc.getter)) return false;
  JSValue named = JS_GetPropertyStr(ctx, desc.getter, "name");
  const char* text = JS_ToCString(ctx, named);
  bool same = text && std::string(text) == std::string("get ") + name;
  JS_FreeCString(ctx, text);
  JS_FreeValue(ctx, named);
  return same;
}

// Makes `group` in place of its stand-ins. What a script made of the group's
// globals before reading any (replaced or deleted) stays as it made it.
void make(JSContext* ctx, int g) {
  runtime_of(ctx).intrinsics_made |= 1u << g;
  const Group& group = kGroups[g];
  JSValue global = JS_GetGlobalObject(ctx);
  // found: 1 replaced, 0 deleted, -1 still the stand-in.
  struct Kept {
    JSAtom atom;
    int found;
    JSPropertyDescriptor desc;
  } kept[kLargestGroup];
  for (int i = 0; i < group.count; ++i) {
    Kept& k = kept[i];
    k.atom = JS_NewAtom(ctx, group.names[i]);
    k.desc = {0, JS_UNDEFINED, JS_UNDEFINED, JS_UNDEFINED};
    k.found = JS_GetOwnProperty(ctx, &k.desc, global, k.atom);
    if (k.found < 0) JS_FreeValue(ctx, JS_GetException(ctx));
    if (k.found < 0 || (k.found > 0 && still_stand_in(ctx, k.desc, group.names[i]))) k.found = -1;
    // The engine defines some of them as if new (Atomics): none may be there.
    if (k.found != 0) JS_DeleteProperty(ctx, global, k.atom, 0);
  }
  group.add(ctx);
  // A global a script made unconfigurable refuses the engine's definition,
  // which stays the script's; the refusal is not the script's error.
  JS_FreeValue(ctx, JS_GetException(ctx));
  for (int i = 0; i < group.count; ++i) {
    Kept& k = kept[i];
    if (k.found == 0) {
      JS_DeleteProperty(ctx, global, k.atom, 0);
    } else if (k.found > 0) {
      int flags = k.desc.flags | JS_PROP_HAS_CONFIGURABLE | JS_PROP_HAS_ENUMERABLE;
      flags |= (k.desc.flags & JS_PROP_GETSET) ? JS_PROP_HAS_GET | JS_PROP_HAS_SET
                                               : JS_PROP_HAS_VALUE | JS_PROP_HAS_WRITABLE;
      JS_DefineProperty(ctx, global, k.atom, k.desc.value, k.desc.getter, k.desc.setter, flags);
    }
    JS_FreeValue(ctx, k.desc.value);
    JS_FreeValue(ctx, k.desc.getter);
    JS_FreeValue(ctx, k.desc.setter);
    JS_FreeAtom(ctx, k.atom);
  }
  JS_FreeValue(ctx, global);
}

JSValue global_named(JSContext* ctx, const char* name) {
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue value = JS_GetPropertyStr(ctx, global, name);
  JS_FreeValue(ctx, global);
  return value;
}

// The global a stand-in's magic names, its group made first.
const char* made_global(JSContext* ctx, int magic) {
  const int group = magic >> kNameBits;
  if (!made(ctx, group)) make(ctx, group);
  return kGroups[group].names[magic & ((1 << kNameBits) - 1)];
}

JSValue js_intrinsic_get(JSContext* ctx, JSValueConst, int magic) {
  return global_named(ctx, made_global(ctx, magic));
}

// An assignment before any read: the group is made first, so that its other
// globals and the engine's own objects are the ones a script would have seen.
JSValue js_intrinsic_set(JSContext* ctx, JSValueConst, JSValueConst value, int magic) {
  const char* name = made_global(ctx, magic);
  JSValue global = JS_GetGlobalObject(ctx);
  int rc = JS_SetPropertyStr(ctx, global, name, JS_DupValue(ctx, value));
  JS_FreeValue(ctx, global);
  return rc < 0 ? JS_EXCEPTION : JS_UNDEFINED;
}

// Not enumerable, as the engine's own globals are.
constexpr auto kStandIns = [] {
  struct List {
    JSCFunctionListEntry entries[kNameCount];
  } list{};
  size_t at = 0;
  for (int g = 0; g < kGroupCount; ++g)
    for (int i = 0; i < kGroups[g].count; ++i)
      list.entries[at++] = accessor_entry(kGroups[g].names[i], js_intrinsic_get, js_intrinsic_set,
                                          static_cast<int16_t>(g << kNameBits | i));
  return list;
}();

// Symbol.dispose and Symbol.asyncDispose, which the engine lacks, as Node 20
// adds them: Symbol("nodejs.dispose"), fixed once read. Made on first read.
JSValue js_dispose_symbol_get(JSContext* ctx, JSValueConst this_value, int magic) {
  const char* name = magic ? "asyncDispose" : "dispose";
  JSValue symbol_constructor = global_named(ctx, "Symbol");
  JSValue description = JS_NewString(ctx, magic ? "nodejs.asyncDispose" : "nodejs.dispose");
  JSValue symbol = JS_Call(ctx, symbol_constructor, JS_UNDEFINED, 1, &description);
  JS_FreeValue(ctx, description);
  JS_FreeValue(ctx, symbol_constructor);
  if (JS_IsException(symbol)) return symbol;
  if (JS_DefinePropertyValueStr(ctx, this_value, name, JS_DupValue(ctx, symbol), 0) < 0) {
    JS_FreeValue(ctx, symbol);
    return JS_EXCEPTION;
  }
  return symbol;
}

const JSCFunctionListEntry kDisposeSymbols[] = {
    accessor_entry("dispose", js_dispose_symbol_get, nullptr, 0),
    accessor_entry("asyncDispose", js_dispose_symbol_get, nullptr, 1),
};

}  // namespace

JSContext* new_context(JSRuntime* rt) {
  JSContext* ctx = JS_NewContextRaw(rt);
  if (!ctx) return nullptr;
  // JS_NewContext's intrinsics, in its order, less the groups above.
  JS_AddIntrinsicBaseObjects(ctx);
  JS_AddIntrinsicEval(ctx);
  JS_AddIntrinsicStringNormalize(ctx);
  JS_AddIntrinsicRegExp(ctx);
  JS_AddIntrinsicJSON(ctx);
  JS_AddIntrinsicPromise(ctx);
  JSValue global = JS_GetGlobalObject(ctx);
  set_function_list(ctx, global, kStandIns.entries);
  JSValue symbol = JS_GetPropertyStr(ctx, global, "Symbol");
  set_function_list(ctx, symbol, kDisposeSymbols);
  JS_FreeValue(ctx, symbol);
  JS_FreeValue(ctx, global);
  return ctx;
}

void make_all_intrinsics(JSContext* ctx) {
  for (int g = 0; g < kGroupCount; ++g)
    if (!made(ctx, g)) make(ctx, g);
}

}  // namespace norv
