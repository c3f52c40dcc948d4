// What an object is called: the engine's ids of the built-in classes, the nearest
// constructor's name along the prototype chain, Symbol.toStringTag, and the prefix
// ("Map(2) [tag] ", "[Object: null prototype] ") made of them.
#include <string>

#include "console/inspector.h"

namespace norv::inspect_detail {
namespace {

struct ClassSample {
  JSClassID ClassIds::*id;
  const char* expression;
};

const ClassSample kClassSamples[] = {
    {&ClassIds::array, "[]"},
    {&ClassIds::error, "new Error()"},
    {&ClassIds::number, "new Number(0)"},
    {&ClassIds::string, "new String('')"},
    {&ClassIds::boolean, "new Boolean(false)"},
    {&ClassIds::symbol, "Object(Symbol())"},
    {&ClassIds::arguments, "(function () { 'use strict'; return arguments; })()"},
    {&ClassIds::mapped_arguments, "(function (a) { return arguments; })()"},
    {&ClassIds::date, "new Date(0)"},
    {&ClassIds::bytecode_function, "function () {}"},
    {&ClassIds::generator_function, "function* () {}"},
    {&ClassIds::async_function, "async function () {}"},
    {&ClassIds::async_generator_function, "async function* () {}"},
    {&ClassIds::regexp, "/a/"},
    {&ClassIds::array_buffer, "new ArrayBuffer(0)"},
    {&ClassIds::shared_array_buffer, "new SharedArrayBuffer(0)"},
    {&ClassIds::data_view, "new DataView(new ArrayBuffer(0))"},
    {&ClassIds::big_int, "Object(0n)"},
    {&ClassIds::map, "new Map()"},
    {&ClassIds::set, "new Set()"},
    {&ClassIds::weak_map, "new WeakMap()"},
    {&ClassIds::weak_set, "new WeakSet()"},
    {&ClassIds::promise, "new Promise(function () {})"},
};

// Reads the class id of each sample value, evaluated in a private runtime: the script's own
// globals may have been replaced, and nothing of the samples is left behind in its context.
// Returns false when the engine runs out of memory.
bool learn_class_ids(ClassIds& ids) {
  std::string source = "[";
  for (const ClassSample& sample : kClassSamples) source += std::string(sample.expression) + ",";
  for (const char* name : kTypedArrayNames) source += std::string("new ") + name + "(0),";
  source += "]";
  JSRuntime* rt = JS_NewRuntime();
  if (!rt) return false;
  JSContext* ctx = JS_NewContext(rt);
  bool ok = false;
  if (ctx) {
    JSValue samples = JS_Eval(ctx, source.c_str(), source.size(), "<class samples>", JS_EVAL_TYPE_GLOBAL);
    // A module namespace only comes from a module; the compiled module belongs to the context.
    JSValue module = JS_Eval(ctx, "", 0, "<class samples>", JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
    JSValue ns = JS_IsException(module)
                     ? JS_EXCEPTION
                     : JS_GetModuleNamespace(ctx, static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(module)));
    ok = !JS_IsException(samples) && !JS_IsException(ns);
    uint32_t index = 0;
    auto next_id = [&] {
      JSValue v = ok ? JS_GetPropertyUint32(ctx, samples, index++) : JS_EXCEPTION;
      if (!JS_IsObject(v)) ok = false;
      JSClassID id = JS_GetClassID(v);
      JS_FreeValue(ctx, v);
      return id;
    };
    for (const ClassSample& sample : kClassSamples) ids.*sample.id = next_id();
    for (JSClassID& id : ids.typed_arrays) id = next_id();
    ids.module_ns = JS_GetClassID(ns);
    if (!ok) JS_FreeValue(ctx, JS_GetException(ctx));
    JS_FreeValue(ctx, ns);
    JS_FreeValue(ctx, samples);
    JS_FreeContext(ctx);
  }
  JS_FreeRuntime(rt);
  return ok;
}

}  // namespace

// The ids of built-in classes are fixed when the engine is compiled, so one set learned on
// first use serves every runtime; a script that never inspects an object pays nothing.
const ClassIds& class_ids(JSContext* ctx) {
  static const ClassIds ids = [ctx] {
    ClassIds learned{};
    if (!learn_class_ids(learned)) {
      JS_ThrowOutOfMemory(ctx);
      throw ScriptException();  // leaves the static to be initialised on a later call
    }
    return learned;
  }();
  return ids;
}

const char* typed_array_name(const ClassIds& ids, JSClassID class_id) {
  for (size_t i = 0; i < kTypedArrayCount; ++i) {
    if (ids.typed_arrays[i] == class_id) return kTypedArrayNames[i];
  }
  return nullptr;
}

std::string function_name(JSContext* ctx, JSValueConst fn) {
  Atom name(ctx, "name");
  Descriptor d = own_property(ctx, fn, name.atom);
  if (!d.is_data() || !JS_IsString(d.value.v)) return {};
  return to_text(ctx, d.value.v);
}

namespace {

// obj instanceof ctor, without running Symbol.hasInstance.
bool inherits_from(JSContext* ctx, JSValueConst obj, JSValueConst ctor) {
  Atom prototype(ctx, "prototype");
  Descriptor d = own_property(ctx, ctor, prototype.atom);
  if (!d.is_data() || !JS_IsObject(d.value.v)) return false;
  Value current = take(ctx, JS_GetPrototype(ctx, obj));
  for (int guard = 0; JS_IsObject(current.v) && guard < 10000; ++guard) {
    if (JS_VALUE_GET_PTR(current.v) == JS_VALUE_GET_PTR(d.value.v)) return true;
    current = take(ctx, JS_GetPrototype(ctx, current.v));
  }
  return false;
}

}  // namespace

// A chain without any constructor is described by its first prototype, as Node does.
std::optional<std::string> constructor_name(Inspector& in, JSValueConst obj, int recurse) {
  JSContext* ctx = in.ctx;
  Atom constructor(ctx, "constructor");
  Value current(ctx, JS_DupValue(ctx, obj));
  Value first_proto;
  bool first = true;
  for (int guard = 0; JS_IsObject(current.v) && guard < 10000; ++guard) {
    Descriptor d = own_property(ctx, current.v, constructor.atom);
    if (d.is_data() && JS_IsFunction(ctx, d.value.v)) {
      std::string name = function_name(ctx, d.value.v);
      if (!name.empty() && inherits_from(ctx, obj, d.value.v)) return name;
    }
    current = take(ctx, JS_GetPrototype(ctx, current.v));
    if (first) {
      first_proto = Value(ctx, JS_DupValue(ctx, current.v));
      first = false;
    }
  }
  if (!JS_IsObject(first_proto.v)) return std::nullopt;
  JSClassID class_id = JS_GetClassID(obj);
  const ClassIds& ids = class_ids(ctx);
  std::string own_class = JS_IsFunction(ctx, obj)  ? "Function"
                          : class_id == ids.array ? "Array"
                          : class_id == ids.error ? "Error"
                                                  : "Object";
  if (recurse > in.options.depth) return own_class + " <Complex prototype>";
  std::optional<std::string> proto_name = constructor_name(in, first_proto.v, recurse + 1);
  if (proto_name) return own_class + " <" + *proto_name + ">";
  Inspector shallow{ctx, InspectOptions{-1, false}, 0, 0, {}, {}, {}, false};
  return own_class + " <" + format_value(shallow, first_proto.v, 0) + ">";
}

std::string to_string_tag(Inspector& in, JSValueConst obj) {
  JSContext* ctx = in.ctx;
  if (in.no_to_string_tag) return {};
  if (!in.to_string_tag) {
    JSAtom tag = well_known_symbol(ctx, "toStringTag");
    if (tag == JS_ATOM_NULL) {
      JS_FreeValue(ctx, JS_GetException(ctx));
      in.no_to_string_tag = true;
      return {};
    }
    in.to_string_tag.emplace(ctx, tag);
  }
  JSAtom atom = in.to_string_tag->atom;
  Value current(ctx, JS_DupValue(ctx, obj));
  bool own = true;
  for (int depth = 0; JS_IsObject(current.v) && depth < 10000; ++depth) {
    Descriptor d = own_property(ctx, current.v, atom);
    if (d.exists) {
      if (own && (in.options.show_hidden || (d.flags & JS_PROP_ENUMERABLE))) return {};
      if (d.is_data() && JS_IsString(d.value.v)) return to_text(ctx, d.value.v);
      return {};
    }
    current = take(ctx, JS_GetPrototype(ctx, current.v));
    own = false;
  }
  return {};
}

std::string get_prefix(const std::optional<std::string>& constructor, const std::string& tag,
                       const std::string& fallback, const std::string& size) {
  if (!constructor) {
    if (!tag.empty() && fallback != tag) return "[" + fallback + size + ": null prototype] [" + tag + "] ";
    return "[" + fallback + size + ": null prototype] ";
  }
  if (!tag.empty() && *constructor != tag) return *constructor + size + " [" + tag + "] ";
  return *constructor + size + " ";
}

}  // namespace norv::inspect_detail
