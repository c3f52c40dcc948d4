/*
 * Implements the helpers behind the engine vocabulary: text conversion, errors made from the
 * engine's own constructors, well-known symbol lookup, turning a caught C++ exception into a
 * pending JS one, and registering classes once per runtime. Failures show up either as
 * ScriptException with the JS exception pending, or as JS_EXCEPTION or JS_ATOM_NULL for callers
 * inside the engine.
 */
#include "engine/js_value.h"

#include "engine/primordials.h"

namespace norv {

std::string to_text(JSContext* ctx, JSValueConst value) {
  size_t length = 0;
  // The length form keeps embedded NUL characters, and the C string is freed on every path, even
  // when assign throws std::bad_alloc.
  const char* text = JS_ToCStringLen(ctx, &length, value);
  if (!text) throw ScriptException();
  std::string out;
  try {
    out.assign(text, length);
  } catch (...) {
    JS_FreeCString(ctx, text);
    throw;
  }
  JS_FreeCString(ctx, text);
  return out;
}

std::string to_text_or_empty(JSContext* ctx, JSValueConst value) {
  try {
    return to_text(ctx, value);
  } catch (const ScriptException&) {
    // Clears the pending exception so the context is left without one.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return {};
  }
}

JSValue new_error(JSContext* ctx, std::string_view message, const char* code, ErrorKind kind) {
  // The engine's own constructors, not the global ones a script may have replaced;
  // the message is set afterwards since the engine's formatted one is length-capped.
  if (kind == ErrorKind::TypeError)
    JS_ThrowTypeError(ctx, "%s", "");
  else if (kind == ErrorKind::RangeError)
    JS_ThrowRangeError(ctx, "%s", "");
  JSValue error = JS_EXCEPTION;
  if (kind == ErrorKind::Error) {
    // Called as a constructor, the original Error records the stack.
    JSValue constructor = original_error_constructor(ctx);
    if (JS_IsException(constructor)) return constructor;
    error = JS_CallConstructor(ctx, constructor, 0, nullptr);
    JS_FreeValue(ctx, constructor);
  } else {
    // The engine's throw left the new error pending, so taking the exception both retrieves the
    // object and clears it.
    error = JS_GetException(ctx);
  }
  // This also covers getting no error object back from the exception slot.
  if (JS_IsException(error) || JS_IsNull(error) || JS_IsUninitialized(error)) return JS_EXCEPTION;
  JSValue text = JS_NewStringLen(ctx, message.data(), message.size());
  // The message is writable and configurable but not enumerable, while code below is also
  // enumerable.
  if (JS_IsException(text) ||
      JS_DefinePropertyValueStr(ctx, error, "message", text, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0) {
    JS_FreeValue(ctx, error);
    return JS_EXCEPTION;
  }
  if (code) {
    JSValue code_value = JS_NewString(ctx, code);
    if (JS_IsException(code_value) ||
        JS_DefinePropertyValueStr(ctx, error, "code", code_value, JS_PROP_C_W_E) < 0) {
      JS_FreeValue(ctx, error);
      return JS_EXCEPTION;
    }
  }
  return error;
}

JSValue throw_error(JSContext* ctx, std::string_view message, const char* code, ErrorKind kind) {
  JSValue error = new_error(ctx, message, code, kind);
  // There is no second throw, because new_error's failure already left its exception pending.
  if (JS_IsException(error)) return error;
  return JS_Throw(ctx, error);
}

JSAtom well_known_symbol(JSContext* ctx, const char* name) {
  if (JSAtom captured = captured_symbol(ctx, name); captured != JS_ATOM_NULL) return captured;
  // A context without a runtime around it (unit tests): its global Symbol.
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue symbol = JS_GetPropertyStr(ctx, global, "Symbol");
  JS_FreeValue(ctx, global);
  if (JS_IsException(symbol)) return JS_ATOM_NULL;
  JSValue value = JS_GetPropertyStr(ctx, symbol, name);
  JS_FreeValue(ctx, symbol);
  if (JS_IsException(value)) return JS_ATOM_NULL;
  if (!JS_IsSymbol(value)) {
    JS_FreeValue(ctx, value);
    JS_ThrowTypeError(ctx, "Symbol.%s is not a symbol", name);
    return JS_ATOM_NULL;
  }
  JSAtom atom = JS_ValueToAtom(ctx, value);
  JS_FreeValue(ctx, value);
  return atom;
}

void rethrow_into_engine(JSContext* ctx) noexcept {
  try {
    // Rethrowing the exception being handled lets the catch clauses sort it by type.
    throw;
  } catch (const ScriptException&) {
    // This ensures a JS_EXCEPTION result never comes without a pending exception.
    if (!JS_HasException(ctx)) JS_ThrowInternalError(ctx, "native code failed without an error");
  } catch (const std::bad_alloc&) {
    JS_ThrowOutOfMemory(ctx);
  } catch (const std::exception& e) {
    // Any other exception becomes an Error with what() as its message; when even that fails with
    // nothing pending, out of memory is reported.
    if (JS_IsException(throw_error(ctx, e.what())) && !JS_HasException(ctx)) JS_ThrowOutOfMemory(ctx);
  } catch (...) {
    JS_ThrowInternalError(ctx, "native code failed");
  }
}

void register_class(JSContext* ctx, JSClassID* id, const char* name, JSClassFinalizer* finalizer) {
  // Zero marks an id not yet allocated, and registration is checked per JSRuntime, so later
  // contexts on that runtime reuse the class.
  if (*id == 0) JS_NewClassID(id);
  JSRuntime* rt = JS_GetRuntime(ctx);
  if (JS_IsRegisteredClass(rt, *id)) return;
  JSClassDef def{};
  def.class_name = name;
  def.finalizer = finalizer;
  check(JS_NewClass(rt, *id, &def));
}

}  // namespace norv
