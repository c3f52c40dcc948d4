// The small vocabulary every part of the runtime speaks to the engine in:
// owning holders for values and atoms, text conversion, Node-style errors, and
// the guard that keeps C++ exceptions from unwinding through the engine.
//
// One error idiom: native code holds values in `Value`/`Atom`, turns a failed
// engine call into a thrown `ScriptException` (the JS exception stays pending
// in the context) through `take`/`check`, and every function the engine calls
// runs its body inside `guard`, which turns whatever was thrown back into
// JS_EXCEPTION.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "quickjs.h"

namespace norv {

// Thrown when an engine call failed; its JS exception is pending in the context.
// Not a std::runtime_error, whose message string costs every program the
// run-time's copy-on-write string (see failure.h).
struct ScriptException : std::exception {
  const char* what() const noexcept override { return "exception thrown by script code"; }
};

// Owns one reference to a value.
struct Value {
  JSContext* ctx = nullptr;
  JSValue v = JS_UNDEFINED;

  Value() = default;
  Value(JSContext* c, JSValue value) : ctx(c), v(value) {}
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  Value(Value&& other) noexcept : ctx(other.ctx), v(other.v) { other.v = JS_UNDEFINED; }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      reset();
      ctx = other.ctx;
      v = other.v;
      other.v = JS_UNDEFINED;
    }
    return *this;
  }
  ~Value() { reset(); }
  void reset() {
    if (ctx) JS_FreeValue(ctx, v);
    v = JS_UNDEFINED;
  }
  // Hands the reference to the caller.
  JSValue release() {
    JSValue out = v;
    v = JS_UNDEFINED;
    return out;
  }
  JSValue dup() const { return JS_DupValue(ctx, v); }
};

// Holds `v`, or throws ScriptException when it is JS_EXCEPTION.
inline Value take(JSContext* ctx, JSValue v) {
  if (JS_IsException(v)) throw ScriptException();
  return Value(ctx, v);
}

// Throws ScriptException when an engine call returned a negative status.
inline int check(int rc) {
  if (rc < 0) throw ScriptException();
  return rc;
}

// Argument `i` as ToInt32 makes it, or `missing` past the arguments given;
// throws ScriptException when the conversion throws.
inline int32_t int32_arg(JSContext* ctx, int argc, JSValueConst* argv, int i, int32_t missing = 0) {
  if (i >= argc) return missing;
  int32_t out = 0;
  check(JS_ToInt32(ctx, &out, argv[i]));
  return out;
}

// Owns one atom.
struct Atom {
  JSContext* ctx;
  JSAtom atom;
  Atom(JSContext* c, const char* name) : ctx(c), atom(JS_NewAtom(c, name)) {
    if (atom == JS_ATOM_NULL) throw ScriptException();
  }
  Atom(JSContext* c, JSAtom owned) : ctx(c), atom(owned) {
    if (atom == JS_ATOM_NULL) throw ScriptException();
  }
  Atom(const Atom&) = delete;
  Atom& operator=(const Atom&) = delete;
  ~Atom() { JS_FreeAtom(ctx, atom); }
};

// String(value) as UTF-8; throws ScriptException when the conversion throws.
std::string to_text(JSContext* ctx, JSValueConst value);

// String(value), or "" when the conversion throws (the exception is dropped).
std::string to_text_or_empty(JSContext* ctx, JSValueConst value);

enum class ErrorKind { Error, TypeError, RangeError };

// A new error object with `message` and, when given, Node's `code` property
// ("ERR_INVALID_ARG_TYPE"); JS_EXCEPTION when it cannot be made.
JSValue new_error(JSContext* ctx, std::string_view message, const char* code = nullptr,
                  ErrorKind kind = ErrorKind::Error);

// Throws new_error(...) in the context; always JS_EXCEPTION.
JSValue throw_error(JSContext* ctx, std::string_view message, const char* code = nullptr,
                    ErrorKind kind = ErrorKind::Error);

// The well-known symbol `Symbol[name]` ("toPrimitive", "toStringTag",
// "iterator") as an atom the caller frees; the original one, whatever scripts
// did to the global Symbol since the runtime started. JS_ATOM_NULL with a
// pending exception when there is none.
JSAtom well_known_symbol(JSContext* ctx, const char* name);

// Inside a catch block: turns the exception being handled into a JS exception
// pending in `ctx` (std::bad_alloc becomes the engine's out-of-memory error).
void rethrow_into_engine(JSContext* ctx) noexcept;

// Runs `body` for a function the engine calls, so that no C++ exception
// crosses the engine: a thrown exception becomes a pending JS one and the
// result `failed`.
template <typename Result, typename Body>
Result guard_or(JSContext* ctx, Result failed, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    rethrow_into_engine(ctx);
    return failed;
  }
}

template <typename Body>
JSValue guard(JSContext* ctx, Body&& body) noexcept {
  return guard_or(ctx, JSValue(JS_EXCEPTION), std::forward<Body>(body));
}

// Guarded wrappers with the engine's function signatures, for function lists:
// JS_CFUNC_DEF("format", 1, guarded<js_format>).
template <auto F>
JSValue guarded(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv) {
  return guard(ctx, [&] { return F(ctx, this_value, argc, argv); });
}

template <auto F>
JSValue guarded_magic(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv, int magic) {
  return guard(ctx, [&] { return F(ctx, this_value, argc, argv, magic); });
}

template <auto F>
JSValue guarded_data(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv, int magic,
                     JSValue* data) {
  return guard(ctx, [&] { return F(ctx, this_value, argc, argv, magic, data); });
}

// Installs a whole function list on `obj`; its length comes from the array.
template <size_t N>
void set_function_list(JSContext* ctx, JSValueConst obj, const JSCFunctionListEntry (&list)[N]) {
  JS_SetPropertyFunctionList(ctx, obj, list, static_cast<int>(N));
}

// A native half's binding: a new object with the functions of `list`, or
// JS_EXCEPTION.
template <size_t N>
JSValue new_binding(JSContext* ctx, const JSCFunctionListEntry (&list)[N]) {
  JSValue binding = JS_NewObject(ctx);
  if (!JS_IsException(binding)) set_function_list(ctx, binding, list);
  return binding;
}

// Entries of function lists for JS_SetPropertyFunctionList, where QuickJS's
// own JS_CFUNC_DEF macros are C-only: function_entry("format", 1, guarded<js_format>).
constexpr JSCFunctionListEntry function_entry(const char* name, uint8_t length, JSCFunction* fn,
                                           uint8_t flags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) {
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = flags;
  e.def_type = JS_DEF_CFUNC;
  e.u.func.length = length;
  e.u.func.cproto = JS_CFUNC_generic;
  e.u.func.cfunc.generic = fn;
  return e;
}

constexpr JSCFunctionListEntry function_entry(const char* name, uint8_t length, JSCFunctionMagic* fn,
                                           int16_t magic,
                                           uint8_t flags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) {
  JSCFunctionListEntry e = function_entry(name, length, static_cast<JSCFunction*>(nullptr), flags);
  e.magic = magic;
  e.u.func.cproto = JS_CFUNC_generic_magic;
  e.u.func.cfunc.generic_magic = fn;
  return e;
}

// An accessor made on first use, getter and setter told apart from others of
// the same functions by `magic`.
constexpr JSCFunctionListEntry accessor_entry(const char* name,
                                           JSValue (*getter)(JSContext*, JSValueConst, int),
                                           JSValue (*setter)(JSContext*, JSValueConst, JSValueConst, int),
                                           int16_t magic, uint8_t flags = JS_PROP_CONFIGURABLE) {
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = flags;
  e.def_type = JS_DEF_CGETSET_MAGIC;
  e.magic = magic;
  e.u.getset.get.getter_magic = getter;
  e.u.getset.set.setter_magic = setter;
  return e;
}

constexpr JSCFunctionListEntry string_entry(const char* name, const char* value, uint8_t flags = JS_PROP_CONFIGURABLE) {
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = flags;
  e.def_type = JS_DEF_PROP_STRING;
  e.u.str = value;
  return e;
}

// Registers the class behind `*id` with the engine once (a fresh id the first time).
void register_class(JSContext* ctx, JSClassID* id, const char* name, JSClassFinalizer* finalizer);

}  // namespace norv
