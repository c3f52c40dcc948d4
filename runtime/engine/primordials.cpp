/*
 * Captures the well-known symbols present, the registered inspect-custom symbol and the Error
 * constructor. It hangs the Primordials on the runtime's opaque pointer, where primordials_of and
 * captured_symbol find it from any context of that runtime. free_primordials releases the held
 * atoms and values, and detaches the pointer only if it still points at that Primordials.
 */
#include "engine/primordials.h"

#include <cstring>

namespace norv {

void capture_primordials(JSContext* ctx, Primordials& p) {
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue symbol = JS_GetPropertyStr(ctx, global, "Symbol");
  p.error_constructor = JS_GetPropertyStr(ctx, global, "Error");
  JS_FreeValue(ctx, global);
  for (const char* name : {"toPrimitive", "toStringTag", "iterator", "asyncIterator", "hasInstance"}) {
    JSValue value = JS_GetPropertyStr(ctx, symbol, name);
    // A name whose Symbol property is missing or replaced by a non-symbol is left out, so
    // captured_symbol answers JS_ATOM_NULL for it.
    if (JS_IsSymbol(value)) p.symbols.emplace_back(name, JS_ValueToAtom(ctx, value));
    JS_FreeValue(ctx, value);
  }
  // The registered symbol objects use to show themselves in util.inspect.
  JSValue symbol_for = JS_GetPropertyStr(ctx, symbol, "for");
  JSValue key = JS_NewString(ctx, kInspectCustom);
  JSValue custom = JS_Call(ctx, symbol_for, symbol, 1, &key);
  if (JS_IsSymbol(custom)) p.symbols.emplace_back(kInspectCustom, JS_ValueToAtom(ctx, custom));
  // A failing Symbol.for leaves no pending exception behind, so later engine calls start clean.
  if (JS_IsException(custom)) JS_FreeValue(ctx, JS_GetException(ctx));
  JS_FreeValue(ctx, custom);
  JS_FreeValue(ctx, key);
  JS_FreeValue(ctx, symbol_for);
  JS_FreeValue(ctx, symbol);
  JS_SetRuntimeOpaque(JS_GetRuntime(ctx), &p);
}

void free_primordials(JSContext* ctx, Primordials& p) {
  for (auto& [name, atom] : p.symbols) JS_FreeAtom(ctx, atom);
  p.symbols.clear();
  JS_FreeValue(ctx, p.error_constructor);
  p.error_constructor = JS_UNDEFINED;
  JS_FreeValue(ctx, p.call_sites);
  p.call_sites = JS_UNDEFINED;
  if (JS_GetRuntimeOpaque(JS_GetRuntime(ctx)) == &p) JS_SetRuntimeOpaque(JS_GetRuntime(ctx), nullptr);
}

Primordials* primordials_of(JSContext* ctx) {
  return static_cast<Primordials*>(JS_GetRuntimeOpaque(JS_GetRuntime(ctx)));
}

JSAtom captured_symbol(JSContext* ctx, const char* name) {
  Primordials* p = primordials_of(ctx);
  if (!p) return JS_ATOM_NULL;
  // A linear search over the few captured names; the caller owns the duplicated atom and must free
  // it.
  for (auto& [captured, atom] : p->symbols)
    if (captured == name) return JS_DupAtom(ctx, atom);
  return JS_ATOM_NULL;
}

}  // namespace norv

namespace norv {

JSValue original_error_constructor(JSContext* ctx) {
  Primordials* p = primordials_of(ctx);
  if (p && JS_IsObject(p->error_constructor)) return JS_DupValue(ctx, p->error_constructor);
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue error = JS_GetPropertyStr(ctx, global, "Error");
  JS_FreeValue(ctx, global);
  return error;
}

}  // namespace norv
