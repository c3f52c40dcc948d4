/*
 * Keeps the process.on style listeners in r.process_listeners, a null-prototype object that maps
 * each event key to an array of { fn, once } entries. js_events serves every installed method and
 * picks its action from the magic value; emit and emit_process_event share one emitting routine.
 * install_process_events must run before the others, since it creates the store, and each call
 * starts with no listeners. free_process_events drops the store, after which has_process_listeners
 * answers false.
 */
#include "process_events.h"

#include "js_value.h"

namespace norv {
namespace {

// Magic values handed to JS_NewCFunctionMagic, one per kind of method; aliases such as "on" and
// "addListener" share a value.
enum Method { kOn, kOnce, kOff, kRemoveAll, kEmit, kListeners, kListenerCount };

// The listener entries of `event`, an array of { fn, once } kept in
// r.process_listeners; created when `create` is set, else undefined if none.
JSValue entries_of(Runtime& r, JSValueConst event, bool create) {
  JSContext* ctx = r.context;
  // Strings and symbols both become atoms here, so `process.on(sym, f)` keys by the symbol itself.
  JSAtom key = JS_ValueToAtom(ctx, event);
  if (key == JS_ATOM_NULL) return JS_EXCEPTION;
  // The store has a null prototype, so keys such as "toString" find no inherited value and read as
  // undefined.
  JSValue entries = JS_GetProperty(ctx, r.process_listeners, key);
  // Only on and once create an array; reading methods leave an absent event absent.
  if (create && JS_IsUndefined(entries)) {
    entries = JS_NewArray(ctx);
    if (!JS_IsException(entries) &&
        JS_SetProperty(ctx, r.process_listeners, key, JS_DupValue(ctx, entries)) < 0) {
      JS_FreeValue(ctx, entries);
      entries = JS_EXCEPTION;
    }
  }
  JS_FreeAtom(ctx, key);
  return entries;
}

uint32_t length_of(JSContext* ctx, JSValueConst array) {
  uint32_t length = 0;
  JSValue value = JS_GetPropertyStr(ctx, array, "length");
  JS_ToUint32(ctx, &length, value);
  JS_FreeValue(ctx, value);
  return length;
}

// Calls array.splice(index, 1).
void remove_at(JSContext* ctx, JSValueConst array, uint32_t index) {
  // splice shifts the later entries down by one, so their relative order is kept.
  JSValue splice = JS_GetPropertyStr(ctx, array, "splice");
  JSValue args[] = {JS_NewUint32(ctx, index), JS_NewInt32(ctx, 1)};
  JS_FreeValue(ctx, JS_Call(ctx, splice, array, 2, args));
  JS_FreeValue(ctx, splice);
}

// Returns true when the event had listeners at the start, false when it had none; a listener's
// exception stops the loop and is returned, and later listeners are not called.
JSValue emit(Runtime& r, JSValueConst this_value, JSValueConst event, int argc, JSValueConst* argv) {
  JSContext* ctx = r.context;
  JSValue entries = entries_of(r, event, false);
  if (JS_IsException(entries)) return entries;
  // Undefined means no on/once for this event since the store was last reset.
  if (JS_IsUndefined(entries)) return JS_FALSE;
  // Listeners added or removed while emitting count from the next emit.
  JSValue copy = JS_GetPropertyStr(ctx, entries, "slice");
  JSValue snapshot = JS_Call(ctx, copy, entries, 0, nullptr);
  JS_FreeValue(ctx, copy);
  if (JS_IsException(snapshot)) {
    JS_FreeValue(ctx, entries);
    return snapshot;
  }
  uint32_t count = length_of(ctx, snapshot);
  // Two listeners give true even if both were once entries and are now gone.
  JSValue result = count > 0 ? JS_TRUE : JS_FALSE;
  for (uint32_t i = 0; i < count; ++i) {
    JSValue entry = JS_GetPropertyUint32(ctx, snapshot, i);
    JSValue fn = JS_GetPropertyStr(ctx, entry, "fn");
    JSValue once = JS_GetPropertyStr(ctx, entry, "once");
    // A once entry is removed from the live array before it is called, so a listener that emits
    // the same event again does not run twice.
    if (JS_ToBool(ctx, once) > 0) {
      for (uint32_t j = 0, n = length_of(ctx, entries); j < n; ++j) {
        JSValue current = JS_GetPropertyUint32(ctx, entries, j);
        // slice copies references, so the snapshot's entry is the very object in the live array
        // and a pointer check finds it.
        bool same = JS_VALUE_GET_PTR(current) == JS_VALUE_GET_PTR(entry);
        JS_FreeValue(ctx, current);
        if (same) {
          remove_at(ctx, entries, j);
          break;
        }
      }
    }
    JSValue called = JS_Call(ctx, fn, this_value, argc, argv);
    JS_FreeValue(ctx, once);
    JS_FreeValue(ctx, fn);
    JS_FreeValue(ctx, entry);
    if (JS_IsException(called)) {
      result = called;
      break;
    }
    JS_FreeValue(ctx, called);
  }
  JS_FreeValue(ctx, snapshot);
  JS_FreeValue(ctx, entries);
  return result;
}

JSValue js_events(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv, int magic) {
  Runtime& r = runtime_of(ctx);
  // A missing event name becomes undefined, which keys as "undefined".
  JSValueConst event = argc >= 1 ? argv[0] : JS_UNDEFINED;
  if (magic == kEmit) return emit(r, this_value, event, argc > 1 ? argc - 1 : 0, argv + 1);
  if (magic == kRemoveAll) {
    // With no argument the whole store is replaced; removeAllListeners(undefined) passes one
    // argument and clears only the "undefined" key.
    if (argc == 0) {
      JS_FreeValue(ctx, r.process_listeners);
      r.process_listeners = JS_NewObjectProto(ctx, JS_NULL);
    } else {
      JSAtom key = JS_ValueToAtom(ctx, event);
      if (key == JS_ATOM_NULL) return JS_EXCEPTION;
      JS_DeleteProperty(ctx, r.process_listeners, key, 0);
      JS_FreeAtom(ctx, key);
    }
    return JS_DupValue(ctx, this_value);
  }
  JSValue entries = entries_of(r, event, magic == kOn || magic == kOnce);
  if (JS_IsException(entries)) return entries;
  // An absent event reads as zero listeners.
  uint32_t length = JS_IsUndefined(entries) ? 0 : length_of(ctx, entries);
  JSValue result = JS_UNDEFINED;
  switch (magic) {
    case kOn:
    case kOnce: {
      if (argc < 2 || !JS_IsFunction(ctx, argv[1])) {
        JS_FreeValue(ctx, entries);
        return JS_ThrowTypeError(ctx, "The \"listener\" argument must be a function");
      }
      JSValue entry = JS_NewObject(ctx);
      JS_SetPropertyStr(ctx, entry, "fn", JS_DupValue(ctx, argv[1]));
      JS_SetPropertyStr(ctx, entry, "once", JS_NewBool(ctx, magic == kOnce));
      // Appends at the current end, keeping the order in which listeners were added.
      JS_SetPropertyUint32(ctx, entries, length, entry);
      result = JS_DupValue(ctx, this_value);
      break;
    }
    case kOff:
      // Like Node, the most recently added instance goes.
      for (uint32_t i = length; argc >= 2 && i-- > 0;) {
        JSValue entry = JS_GetPropertyUint32(ctx, entries, i);
        JSValue fn = JS_GetPropertyStr(ctx, entry, "fn");
        // The JS_IsObject test keeps a non-object argument, whose payload is not a pointer, from
        // ever matching.
        bool same = JS_VALUE_GET_PTR(fn) == JS_VALUE_GET_PTR(argv[1]) && JS_IsObject(argv[1]);
        JS_FreeValue(ctx, fn);
        JS_FreeValue(ctx, entry);
        if (same) {
          remove_at(ctx, entries, i);
          break;
        }
      }
      result = JS_DupValue(ctx, this_value);
      break;
    case kListeners: {
      // A fresh array of the functions, so changing it leaves the stored entries alone.
      result = JS_NewArray(ctx);
      for (uint32_t i = 0; i < length; ++i) {
        JSValue entry = JS_GetPropertyUint32(ctx, entries, i);
        JS_SetPropertyUint32(ctx, result, i, JS_GetPropertyStr(ctx, entry, "fn"));
        JS_FreeValue(ctx, entry);
      }
      break;
    }
    case kListenerCount:
      // Once entries count until they fire.
      result = JS_NewUint32(ctx, length);
      break;
  }
  JS_FreeValue(ctx, entries);
  return result;
}

}  // namespace

void install_process_events(Runtime& r, JSValueConst process) {
  JSContext* ctx = r.context;
  // Releasing the old store means a repeated install starts with no listeners.
  JS_FreeValue(ctx, r.process_listeners);
  r.process_listeners = JS_NewObjectProto(ctx, JS_NULL);
  struct {
    const char* name;
    int length;
    Method method;
  } methods[] = {{"on", 2, kOn},          {"addListener", 2, kOn},          {"once", 2, kOnce},
                 {"off", 2, kOff},        {"removeListener", 2, kOff},      {"removeAllListeners", 1, kRemoveAll},
                 {"emit", 1, kEmit},      {"listeners", 1, kListeners},     {"listenerCount", 1, kListenerCount}};
  for (const auto& m : methods)
    JS_SetPropertyStr(ctx, process, m.name,
                      JS_NewCFunctionMagic(ctx, guarded_magic<js_events>, m.name, m.length, JS_CFUNC_generic_magic, m.method));
}

// False before install, after free, and when the event's array exists but has been emptied by off
// or by once entries firing.
bool has_process_listeners(Runtime& r, const char* event) {
  if (!JS_IsObject(r.process_listeners)) return false;
  JSValue entries = JS_GetPropertyStr(r.context, r.process_listeners, event);
  bool any = JS_IsObject(entries) && length_of(r.context, entries) > 0;
  JS_FreeValue(r.context, entries);
  return any;
}

JSValue emit_process_event(Runtime& r, const char* event, int argc, JSValueConst* argv) {
  JSContext* ctx = r.context;
  JSValue global = JS_GetGlobalObject(ctx);
  // `this` for the listeners is whatever globalThis.process holds now, including a value a script
  // assigned.
  JSValue process = JS_GetPropertyStr(ctx, global, "process");
  JS_FreeValue(ctx, global);
  JSValue name = JS_NewString(ctx, event);
  JSValue result = emit(r, process, name, argc, argv);
  JS_FreeValue(ctx, name);
  JS_FreeValue(ctx, process);
  // Only an exception is passed on; whether any listener ran is dropped.
  if (JS_IsException(result)) return result;
  JS_FreeValue(ctx, result);
  return JS_UNDEFINED;
}

void free_process_events(Runtime& r) {
  JS_FreeValue(r.context, r.process_listeners);
  r.process_listeners = JS_UNDEFINED;
}

}  // namespace norv
