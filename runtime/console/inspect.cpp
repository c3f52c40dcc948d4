// Readable printing of script values, following what Node's util.inspect shows: the same
// quoting, nesting limit, circular markers and line breaking, so that console output of a
// packed app looks the way its authors know from Node. Getters are never invoked (but for
// an object's own inspect.custom method, as in Node) and the
// built-in methods used (Map forEach, Date toISOString, ...) are taken from the engine's
// class prototypes rather than from the inspected object.
#include "console/inspect.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/primordials.h"

namespace norv {
namespace {

constexpr size_t kMinLineWidth = 16;
constexpr size_t kMaxStringLength = 10000;

const char* const kTypedArrayNames[] = {
    "Uint8ClampedArray", "Int8Array",     "Uint8Array",     "Int16Array",
    "Uint16Array",       "Int32Array",    "Uint32Array",    "BigInt64Array",
    "BigUint64Array",    "Float32Array",  "Float64Array",
};
constexpr size_t kTypedArrayCount = std::size(kTypedArrayNames);

// Ids of the built-in classes the inspector tells apart.
struct ClassIds {
  JSClassID array, error, number, string, boolean, symbol, arguments, mapped_arguments, date, module_ns,
      bytecode_function, generator_function, async_function, async_generator_function, regexp, array_buffer,
      shared_array_buffer, data_view, big_int, map, set, weak_map, weak_set, promise;
  JSClassID typed_arrays[kTypedArrayCount];  // in the order of kTypedArrayNames
};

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

// The name of a typed array class, or nullptr for any other class.
const char* typed_array_name(const ClassIds& ids, JSClassID class_id) {
  for (size_t i = 0; i < kTypedArrayCount; ++i) {
    if (ids.typed_arrays[i] == class_id) return kTypedArrayNames[i];
  }
  return nullptr;
}

struct Descriptor {
  bool exists = false;
  int flags = 0;
  Value value, getter, setter;
  bool is_data() const { return exists && (flags & JS_PROP_GETSET) == 0; }
};

Descriptor own_property(JSContext* ctx, JSValueConst obj, JSAtom key) {
  JSPropertyDescriptor d;
  int rc = JS_GetOwnProperty(ctx, &d, obj, key);
  check(rc);
  Descriptor out;
  if (rc == 0) return out;
  out.exists = true;
  out.flags = d.flags;
  out.value = Value(ctx, d.value);
  out.getter = Value(ctx, d.getter);
  out.setter = Value(ctx, d.setter);
  return out;
}

// The own keys of an object in the engine's order: array indices ascending, then strings
// in creation order, then symbols.
struct OwnKeys {
  JSContext* ctx = nullptr;
  JSPropertyEnum* tab = nullptr;
  uint32_t len = 0;

  OwnKeys(JSContext* c, JSValueConst obj) : ctx(c) {
    check(JS_GetOwnPropertyNames(ctx, &tab, &len, obj,
                                 JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_SET_ENUM));
  }
  OwnKeys(const OwnKeys&) = delete;
  OwnKeys& operator=(const OwnKeys&) = delete;
  ~OwnKeys() {
    for (uint32_t i = 0; i < len; ++i) JS_FreeAtom(ctx, tab[i].atom);
    js_free(ctx, tab);
  }
};

struct Key {
  JSAtom atom;
  bool enumerable;
};

std::string atom_text(JSContext* ctx, JSAtom atom) {
  const char* s = JS_AtomToCString(ctx, atom);
  if (!s) throw ScriptException();
  std::string out(s);
  JS_FreeCString(ctx, s);
  return out;
}

// Array index value of a key, if it is one.
std::optional<uint32_t> array_index(JSContext* ctx, JSAtom atom) {
  Value key = take(ctx, JS_AtomToValue(ctx, atom));
  if (!JS_IsString(key.v)) return std::nullopt;
  std::string s = to_text(ctx, key.v);
  if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n >= 4294967295u) return std::nullopt;
  return static_cast<uint32_t>(n);
}

// Width as Node measures it: UTF-16 code units.
size_t js_length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
    if (c >= 0xF0) ++n;
  }
  return n;
}

bool is_identifier(std::string_view s) {
  if (s.empty()) return false;
  auto word_start = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!word_start(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(), [&](char c) { return word_start(c) || (c >= '0' && c <= '9'); });
}

std::string repeat_spaces(int n) { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string symbol_text(JSContext* ctx, JSValueConst symbol) {
  Value description = take(ctx, JS_GetPropertyStr(ctx, symbol, "description"));
  if (JS_IsUndefined(description.v)) return "Symbol()";
  return "Symbol(" + to_text(ctx, description.v) + ")";
}

bool is_number_like(JSContext* ctx, JSValueConst v) { return JS_IsNumber(v) || JS_IsBigInt(ctx, v); }

// Calls a built-in method taken from the engine's prototype for a class.
Value call_builtin(JSContext* ctx, JSClassID class_id, const char* method, JSValueConst self) {
  Value proto(ctx, JS_GetClassProto(ctx, class_id));
  Value fn = take(ctx, JS_GetPropertyStr(ctx, proto.v, method));
  return take(ctx, JS_Call(ctx, fn.v, self, 0, nullptr));
}

struct Braces {
  std::string open = "{";
  std::string close = "}";
};

// What the entries before the own properties are.
enum class Entries {
  None,
  ArrayItems,
  TypedArrayItems,
  SetItems,
  MapItems,
  PromiseState,
  WeakItems,
  Bytes,
  DataViewFields,
};

struct Inspector {
  JSContext* ctx;
  InspectOptions options;
  int indentation = 0;
  int current_depth = 0;
  std::vector<void*> seen;
  std::vector<void*> circular;  // reference number - 1
  std::optional<Atom> to_string_tag;  // Symbol.toStringTag, looked up once
  bool no_to_string_tag = false;
};

std::string format_value(Inspector& in, JSValueConst v, int recurse);

// Byte offset after the first `units` UTF-16 code units of UTF-8 text.
size_t prefix_bytes(std::string_view text, size_t units) {
  size_t i = 0;
  while (i < text.size() && units > 0) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t width = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    size_t cost = width == 4 ? 2 : 1;
    if (cost > units) break;
    units -= cost;
    i = std::min(text.size(), i + width);
  }
  return i;
}

std::string format_string(Inspector& in, std::string_view text) {
  size_t length = js_length(text);
  std::string trailer;
  if (length > kMaxStringLength) {
    size_t remaining = length - kMaxStringLength;
    trailer = "... " + std::to_string(remaining) + " more character" + (remaining > 1 ? "s" : "");
    text = text.substr(0, prefix_bytes(text, kMaxStringLength));
    length = kMaxStringLength;
  }
  // Long text with line breaks is shown as one quoted piece per line.
  if (length > kMinLineWidth && static_cast<int>(length) > in.options.break_length - in.indentation - 4) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t nl = text.find('\n', start);
      size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
      lines.push_back(quote_js_string(text.substr(start, end - start)));
      start = end;
    }
    if (lines.size() > 1) return join(lines, " +\n" + repeat_spaces(in.indentation + 2)) + trailer;
  }
  return quote_js_string(text) + trailer;
}

std::string format_primitive(Inspector& in, JSValueConst v) {
  JSContext* ctx = in.ctx;
  if (JS_IsString(v)) return format_string(in, to_text(ctx, v));
  if (JS_IsNumber(v)) {
    double d = 0;
    check(JS_ToFloat64(ctx, &d, v));
    return format_number(ctx, d);
  }
  if (JS_IsBigInt(ctx, v)) return to_text(ctx, v) + "n";
  if (JS_IsSymbol(v)) return symbol_text(ctx, v);
  return to_text(ctx, v);  // booleans, null, undefined
}

// A function's own "name" when it is a plain string (a getter is not run).
std::string function_name(JSContext* ctx, JSValueConst fn) {
  Atom name(ctx, "name");
  Descriptor d = own_property(ctx, fn, name.atom);
  if (!d.is_data() || !JS_IsString(d.value.v)) return {};
  return to_text(ctx, d.value.v);
}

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

// Name of the nearest constructor along the prototype chain; nullopt for a null prototype.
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

// Symbol.toStringTag when it is a plain string on the chain and not shown as a key anyway.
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
                       const std::string& fallback, const std::string& size = "") {
  if (!constructor) {
    if (!tag.empty() && fallback != tag) return "[" + fallback + size + ": null prototype] [" + tag + "] ";
    return "[" + fallback + size + ": null prototype] ";
  }
  if (!tag.empty() && *constructor != tag) return *constructor + size + " [" + tag + "] ";
  return *constructor + size + " ";
}

std::string key_name(JSContext* ctx, JSAtom atom, bool enumerable) {
  Value key = take(ctx, JS_AtomToValue(ctx, atom));
  if (JS_IsSymbol(key.v)) return "[" + symbol_text(ctx, key.v) + "]";
  std::string s = to_text(ctx, key.v);
  if (s == "__proto__") return "['__proto__']";
  if (!enumerable) return "[" + s + "]";
  if (is_identifier(s)) return s;
  return quote_js_string(s);
}

// One property: "key: value", or only the value for array items.
std::string format_property(Inspector& in, JSValueConst obj, JSAtom key, bool enumerable, int recurse,
                            bool item_only) {
  Descriptor d = own_property(in.ctx, obj, key);
  std::string text;
  if (d.is_data() && !JS_IsUndefined(d.value.v)) {
    in.indentation += 2;
    text = format_value(in, d.value.v, recurse);
    in.indentation -= 2;
  } else if (d.exists && !d.is_data() && !JS_IsUndefined(d.getter.v)) {
    text = JS_IsUndefined(d.setter.v) ? "[Getter]" : "[Getter/Setter]";
  } else if (d.exists && !d.is_data() && !JS_IsUndefined(d.setter.v)) {
    text = "[Setter]";
  } else {
    text = "undefined";
  }
  if (item_only) return text;
  return key_name(in.ctx, key, enumerable) + ": " + text;
}

bool is_class_source(JSContext* ctx, JSValueConst fn) {
  Value source = call_builtin(ctx, class_ids(ctx).bytecode_function, "toString", fn);
  std::string s = to_text(ctx, source.v);
  return s.size() > 6 && s.compare(0, 5, "class") == 0 && (s[5] == ' ' || s[5] == '{') && s.back() == '}';
}

std::string function_base(JSContext* ctx, JSValueConst fn, JSClassID class_id,
                          const std::optional<std::string>& constructor, const std::string& tag) {
  const ClassIds& ids = class_ids(ctx);
  std::string name = function_name(ctx, fn);
  if (class_id == ids.bytecode_function && is_class_source(ctx, fn)) {
    std::string base = "class " + (name.empty() ? std::string("(anonymous)") : name);
    if (constructor && *constructor != "Function") base += " [" + *constructor + "]";
    if (!tag.empty() && (!constructor || *constructor != tag)) base += " [" + tag + "]";
    if (constructor) {
      Value super_class = take(ctx, JS_GetPrototype(ctx, fn));
      if (JS_IsObject(super_class.v)) {
        std::string super_name = function_name(ctx, super_class.v);
        if (!super_name.empty()) base += " extends " + super_name;
      }
    } else {
      base += " extends [null prototype]";
    }
    return "[" + base + "]";
  }
  std::string type = "Function";
  if (class_id == ids.generator_function) type = "GeneratorFunction";
  if (class_id == ids.async_function) type = "AsyncFunction";
  if (class_id == ids.async_generator_function) type = "AsyncGeneratorFunction";
  std::string base = "[" + type;
  if (!constructor) base += " (null prototype)";
  base += name.empty() ? std::string(" (anonymous)") : ": " + name;
  base += "]";
  if (constructor && *constructor != type) base += " " + *constructor;
  if (!tag.empty() && (!constructor || *constructor != tag)) base += " [" + tag + "]";
  return base;
}

std::string error_to_string(const std::string& name, const std::string& message) {
  if (name.empty()) return message;
  if (message.empty()) return name;
  return name + ": " + message;
}

std::string optional_text(JSContext* ctx, JSValueConst obj, const char* property, const char* fallback) {
  Value v = take(ctx, JS_GetPropertyStr(ctx, obj, property));
  if (JS_IsUndefined(v.v)) return fallback;
  return to_text(ctx, v.v);
}

// The engine's stack holds only the frames; Node shows "Name: message" above them.
std::string error_base(Inspector& in, JSValueConst err, const std::optional<std::string>& constructor,
                       const std::string& tag, std::vector<Key>& keys) {
  JSContext* ctx = in.ctx;
  std::string name = optional_text(ctx, err, "name", "Error");
  std::string message = optional_text(ctx, err, "message", "");
  std::string header = error_to_string(name, message);
  Value stack_value = take(ctx, JS_GetPropertyStr(ctx, err, "stack"));
  std::string stack;
  if (JS_IsString(stack_value.v)) stack = to_text(ctx, stack_value.v);
  while (!stack.empty() && (stack.back() == '\n' || stack.back() == ' ')) stack.pop_back();
  std::string text;
  size_t first = stack.find_first_not_of(" \t");
  if (stack.empty()) {
    text = header;
  } else if (first != std::string::npos && std::string_view(stack).substr(first).starts_with("at ")) {
    text = header + "\n" + stack;
  } else {
    text = stack;
  }

  // Own enumerable name/message/stack already visible in the text are not repeated.
  keys.erase(std::remove_if(keys.begin(), keys.end(),
                            [&](const Key& key) {
                              std::string k = atom_text(ctx, key.atom);
                              if (k != "name" && k != "message" && k != "stack") return false;
                              Value v = take(ctx, JS_GetProperty(ctx, err, key.atom));
                              return JS_IsString(v.v) && text.find(to_text(ctx, v.v)) != std::string::npos;
                            }),
             keys.end());

  // A subclass shows its own name when the text only names a built-in error.
  if (constructor && name.ends_with("Error") && text.starts_with(name) &&
      (text.size() == name.size() || text[name.size()] == ':' || text[name.size()] == '\n')) {
    std::string prefix = get_prefix(constructor, tag, "Error");
    prefix.pop_back();
    if (name != prefix) {
      if (prefix.find(name) != std::string::npos) {
        text = prefix + text.substr(name.size());
      } else {
        text = prefix + " [" + name + "]" + text.substr(name.size());
      }
    }
  }

  if (text.find("\n    at") == std::string::npos) text = "[" + text + "]";
  if (in.indentation != 0) {
    std::string indented;
    std::string pad = "\n" + repeat_spaces(in.indentation);
    for (char c : text) {
      if (c == '\n') {
        indented += pad;
      } else {
        indented += c;
      }
    }
    text = indented;
  }
  return text;
}

std::string date_text(JSContext* ctx, JSValueConst date) {
  Value time = call_builtin(ctx, class_ids(ctx).date, "getTime", date);
  double t = 0;
  check(JS_ToFloat64(ctx, &t, time.v));
  if (std::isnan(t)) return "Invalid Date";
  return to_text(ctx, call_builtin(ctx, class_ids(ctx).date, "toISOString", date).v);
}

std::string boxed_base(Inspector& in, JSValueConst obj, JSClassID class_id,
                       const std::optional<std::string>& constructor, const std::string& tag) {
  JSContext* ctx = in.ctx;
  const ClassIds& ids = class_ids(ctx);
  const char* type = class_id == ids.number    ? "Number"
                     : class_id == ids.string  ? "String"
                     : class_id == ids.boolean ? "Boolean"
                     : class_id == ids.symbol  ? "Symbol"
                                               : "BigInt";
  Value primitive = call_builtin(ctx, class_id, "valueOf", obj);
  std::string base = std::string("[") + type;
  if (!constructor) {
    base += " (null prototype)";
  } else if (*constructor != type) {
    base += " (" + *constructor + ")";
  }
  base += ": " + format_primitive(in, primitive.v) + "]";
  if (!tag.empty() && (!constructor || *constructor != tag)) base += " [" + tag + "]";
  return base;
}

// Node's grouping of many short array items into aligned columns.
std::vector<std::string> group_array_elements(Inspector& in, const std::vector<std::string>& output,
                                              bool pad_start) {
  size_t total_length = 0;
  size_t max_length = 0;
  size_t output_length = output.size();
  if (output.size() > in.options.max_array_length) --output_length;  // the "... more items" line
  const size_t separator_space = 2;
  std::vector<size_t> data_len(output_length);
  for (size_t i = 0; i < output_length; ++i) {
    size_t len = js_length(output[i]);
    data_len[i] = len;
    total_length += len + separator_space;
    max_length = std::max(max_length, len);
  }
  size_t actual_max = max_length + separator_space;
  if (actual_max * 3 + static_cast<size_t>(in.indentation) < static_cast<size_t>(in.options.break_length) &&
      (static_cast<double>(total_length) / static_cast<double>(actual_max) > 5 || max_length <= 6)) {
    double average_bias =
        std::sqrt(static_cast<double>(actual_max) - static_cast<double>(total_length) / static_cast<double>(output.size()));
    double biased_max = std::max(static_cast<double>(actual_max) - 3 - average_bias, 1.0);
    double columns_by_area = std::round(std::sqrt(2.5 * biased_max * static_cast<double>(output_length)) / biased_max);
    size_t columns = std::min<size_t>({static_cast<size_t>(columns_by_area),
                                       static_cast<size_t>(std::max(0, in.options.break_length - in.indentation) / static_cast<int>(actual_max)),
                                       static_cast<size_t>(in.options.compact * 4), 15});
    if (columns <= 1) return output;
    std::vector<size_t> max_line_length;
    for (size_t i = 0; i < columns; ++i) {
      size_t line_length = 0;
      for (size_t j = i; j < output_length; j += columns) line_length = std::max(line_length, data_len[j]);
      max_line_length.push_back(line_length + separator_space);
    }
    auto pad = [&](const std::string& s, size_t width) {
      size_t len = js_length(s);
      if (len >= width) return s;
      return pad_start ? repeat_spaces(static_cast<int>(width - len)) + s : s + repeat_spaces(static_cast<int>(width - len));
    };
    std::vector<std::string> grouped;
    for (size_t i = 0; i < output_length; i += columns) {
      size_t max = std::min(i + columns, output_length);
      std::string line;
      size_t j = i;
      for (; j + 1 < max; ++j) line += pad(output[j] + ", ", max_line_length[j - i]);
      if (pad_start) {
        line += pad(output[j], max_line_length[j - i] - separator_space);
      } else {
        line += output[j];
      }
      grouped.push_back(line);
    }
    if (output.size() > in.options.max_array_length) grouped.push_back(output.back());
    return grouped;
  }
  return output;
}

bool is_below_break_length(const Inspector& in, const std::vector<std::string>& output, size_t start,
                           const std::string& base) {
  size_t limit = static_cast<size_t>(std::max(0, in.options.break_length));
  size_t total = output.size() + start;
  if (total + output.size() > limit) return false;
  for (const std::string& entry : output) {
    total += js_length(entry);
    if (total > limit) return false;
  }
  return base.find('\n') == std::string::npos;
}

std::string reduce_to_single_string(Inspector& in, std::vector<std::string> output, const std::string& base,
                                    const Braces& braces, bool array_like, int recurse, bool pad_start) {
  if (in.options.compact == kCompactAll) {
    // compact: true puts as much as fits on each line, closing brace included.
    if (is_below_break_length(in, output, 0, base))
      return braces.open + (base.empty() ? "" : " " + base) + " " + join(output, ", ") + " " + braces.close;
    std::string indentation = repeat_spaces(in.indentation);
    std::string line = base.empty() && js_length(braces.open) == 1 ? " " : (base.empty() ? "" : " " + base) + "\n" + indentation + "  ";
    return braces.open + line + join(output, ",\n" + indentation + "  ") + " " + braces.close;
  }
  size_t entries = output.size();
  if (in.options.compact >= 1 && array_like && entries > 6) output = group_array_elements(in, output, pad_start);
  std::string lead = base.empty() ? std::string() : base + " ";
  if (in.options.compact >= 1 && in.current_depth - recurse < in.options.compact && entries == output.size()) {
    size_t start = output.size() + static_cast<size_t>(in.indentation) + js_length(braces.open) + js_length(base) + 10;
    if (is_below_break_length(in, output, start, base)) {
      std::string joined = join(output, ", ");
      if (joined.find('\n') == std::string::npos) return lead + braces.open + " " + joined + " " + braces.close;
    }
  }
  std::string indentation = "\n" + repeat_spaces(in.indentation);
  return lead + braces.open + indentation + "  " + join(output, "," + indentation + "  ") + indentation + braces.close;
}

std::string more_items(uint64_t remaining) {
  return "... " + std::to_string(remaining) + " more item" + (remaining > 1 ? "s" : "");
}

std::string empty_items(uint64_t count) {
  return "<" + std::to_string(count) + " empty item" + (count > 1 ? "s" : "") + ">";
}

uint64_t length_of(JSContext* ctx, JSValueConst obj) {
  Value length = take(ctx, JS_GetPropertyStr(ctx, obj, "length"));
  double d = 0;
  check(JS_ToFloat64(ctx, &d, length.v));
  if (!(d > 0)) return 0;
  return static_cast<uint64_t>(std::min(d, 9007199254740991.0));
}

// Items of an array or arguments object, with runs of holes as "<N empty items>".
void format_array_items(Inspector& in, JSValueConst arr, uint64_t length, const std::vector<Key>& index_keys,
                        int recurse, std::vector<std::string>& output, bool& pad_start) {
  JSContext* ctx = in.ctx;
  auto is_numeric_item = [&](uint32_t i) {
    Atom index(ctx, JS_NewAtomUInt32(ctx, i));
    Descriptor d = own_property(ctx, arr, index.atom);
    return d.is_data() && is_number_like(ctx, d.value.v);
  };
  uint64_t shown = std::min<uint64_t>(length, in.options.max_array_length);
  if (index_keys.size() >= length) {  // dense
    for (uint32_t i = 0; i < shown; ++i) {
      output.push_back(format_property(in, arr, index_keys[i].atom, true, recurse, true));
    }
    if (length > shown) output.push_back(more_items(length - shown));
  } else {
    uint64_t index = 0;
    for (const Key& key : index_keys) {
      if (output.size() >= shown) break;
      uint32_t at = array_index(ctx, key.atom).value_or(0);
      if (at != index) {
        output.push_back(empty_items(at - index));
        index = at;
        if (output.size() >= shown) break;
      }
      output.push_back(format_property(in, arr, key.atom, true, recurse, true));
      ++index;
    }
    uint64_t remaining = length - index;
    if (output.size() < shown) {
      if (remaining > 0) output.push_back(empty_items(remaining));
    } else if (remaining > 0) {
      output.push_back(more_items(remaining));
    }
  }
  for (uint32_t i = 0; i < output.size() && pad_start; ++i) {
    if (i >= length || !is_numeric_item(i)) pad_start = false;
  }
}

void format_typed_array_items(Inspector& in, JSValueConst arr, uint64_t length, std::vector<std::string>& output) {
  uint64_t shown = std::min<uint64_t>(length, in.options.max_array_length);
  for (uint32_t i = 0; i < shown; ++i) {
    Value item = take(in.ctx, JS_GetPropertyUint32(in.ctx, arr, i));
    output.push_back(format_primitive(in, item.v));
  }
  if (length > shown) output.push_back(more_items(length - shown));
}

JSValue collect_entry(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic, JSValue* data) {
  JSValue list = data[0];
  int64_t length = 0;
  JSValue length_value = JS_GetPropertyStr(ctx, list, "length");
  if (JS_IsException(length_value) || JS_ToInt64(ctx, &length, length_value) < 0) {
    JS_FreeValue(ctx, length_value);
    return JS_EXCEPTION;
  }
  JS_FreeValue(ctx, length_value);
  // forEach passes (value, key): a Map's key goes first in the list.
  if (magic && JS_DefinePropertyValueUint32(ctx, list, static_cast<uint32_t>(length++),
                                            JS_DupValue(ctx, argc > 1 ? argv[1] : JS_UNDEFINED), JS_PROP_C_W_E) < 0) {
    return JS_EXCEPTION;
  }
  if (JS_DefinePropertyValueUint32(ctx, list, static_cast<uint32_t>(length),
                                   JS_DupValue(ctx, argc > 0 ? argv[0] : JS_UNDEFINED), JS_PROP_C_W_E) < 0) {
    return JS_EXCEPTION;
  }
  return JS_UNDEFINED;
}

// Entries of a Map (key, value, key, value...) or Set, through the built-in forEach.
Value collection_entries(JSContext* ctx, JSValueConst collection, JSClassID class_id) {
  Value list = take(ctx, JS_NewArray(ctx));
  int is_map = class_id == class_ids(ctx).map ? 1 : 0;
  Value callback = take(ctx, JS_NewCFunctionData(ctx, collect_entry, 2, is_map, 1, &list.v));
  Value proto(ctx, JS_GetClassProto(ctx, class_id));
  Value for_each = take(ctx, JS_GetPropertyStr(ctx, proto.v, "forEach"));
  JSValueConst args[] = {callback.v};
  take(ctx, JS_Call(ctx, for_each.v, collection, 1, args));
  return list;
}

void format_collection_items(Inspector& in, JSValueConst list, bool is_map, int recurse,
                             std::vector<std::string>& output) {
  JSContext* ctx = in.ctx;
  uint64_t count = length_of(ctx, list) / (is_map ? 2 : 1);
  uint64_t shown = std::min<uint64_t>(count, in.options.max_array_length);
  in.indentation += 2;
  for (uint32_t i = 0; i < shown; ++i) {
    if (is_map) {
      Value key = take(ctx, JS_GetPropertyUint32(ctx, list, 2 * i));
      Value value = take(ctx, JS_GetPropertyUint32(ctx, list, 2 * i + 1));
      std::string key_text = format_value(in, key.v, recurse);
      output.push_back(key_text + " => " + format_value(in, value.v, recurse));
    } else {
      Value value = take(ctx, JS_GetPropertyUint32(ctx, list, i));
      output.push_back(format_value(in, value.v, recurse));
    }
  }
  in.indentation -= 2;
  if (count > shown) output.push_back(more_items(count - shown));
}

std::string hex_bytes(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  size_t shown = std::min(size, static_cast<size_t>(100));
  std::string out;
  for (size_t i = 0; i < shown; ++i) {
    if (i) out += ' ';
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  if (size > shown) out += " ... " + std::to_string(size - shown) + " more byte" + (size - shown > 1 ? "s" : "");
  return out;
}

std::string format_raw(Inspector& in, JSValueConst obj, int recurse) {
  JSContext* ctx = in.ctx;
  JSClassID class_id = JS_GetClassID(obj);
  const ClassIds& ids = class_ids(ctx);
  int is_array = JS_IsArray(ctx, obj);
  if (is_array < 0) {  // only a revoked Proxy fails here
    JS_FreeValue(ctx, JS_GetException(ctx));
    return "<Revoked Proxy>";
  }
  std::optional<std::string> constructor = constructor_name(in, obj, recurse);
  std::string tag = to_string_tag(in, obj);

  OwnKeys own(ctx, obj);
  std::vector<Key> keys;
  std::vector<Key> index_keys;
  const char* typed_array_type = typed_array_name(ids, class_id);
  bool typed_array = typed_array_type != nullptr;
  bool indexed = is_array > 0 || typed_array || class_id == ids.arguments || class_id == ids.mapped_arguments ||
                 class_id == ids.string;
  // Index keys come first; scanning back from the end finds where they stop.
  uint32_t first_named = 0;
  if (indexed) {
    first_named = own.len;
    while (first_named > 0 && !array_index(ctx, own.tab[first_named - 1].atom)) --first_named;
  }
  for (uint32_t i = 0; i < own.len; ++i) {
    Key key{own.tab[i].atom, own.tab[i].is_enumerable != 0};
    if (!in.options.show_hidden && !key.enumerable) continue;
    (i < first_named ? index_keys : keys).push_back(key);
  }

  std::string base;
  Braces braces;
  Entries entries = Entries::None;
  uint64_t length = 0;
  Value collection;
  if (is_array > 0 || class_id == ids.arguments || class_id == ids.mapped_arguments) {
    length = length_of(ctx, obj);
    std::string prefix;
    if (is_array == 0) {
      prefix = "[Arguments] ";
    } else if (!constructor || *constructor != "Array" || !tag.empty()) {
      prefix = get_prefix(constructor, tag, "Array", "(" + std::to_string(length) + ")");
    }
    braces = {prefix + "[", "]"};
    if (length == 0 && keys.empty()) return braces.open + "]";
    entries = Entries::ArrayItems;
  } else if (typed_array) {
    size_t offset = 0, byte_length = 0, element_size = 1;
    Value buffer = take(ctx, JS_GetTypedArrayBuffer(ctx, obj, &offset, &byte_length, &element_size));
    length = element_size ? byte_length / element_size : 0;
    std::string prefix =
        get_prefix(constructor, tag, typed_array_type, "(" + std::to_string(length) + ")");
    braces = {prefix + "[", "]"};
    if (length == 0 && keys.empty()) return braces.open + "]";
    entries = Entries::TypedArrayItems;
  } else if (class_id == ids.map || class_id == ids.set) {
    bool is_map = class_id == ids.map;
    collection = collection_entries(ctx, obj, class_id);
    uint64_t size = length_of(ctx, collection.v) / (is_map ? 2 : 1);
    std::string prefix = get_prefix(constructor, tag, is_map ? "Map" : "Set", "(" + std::to_string(size) + ")");
    if (size == 0 && keys.empty()) return prefix + "{}";
    braces = {prefix + "{", "}"};
    entries = is_map ? Entries::MapItems : Entries::SetItems;
  } else if (JS_IsFunction(ctx, obj)) {
    base = function_base(ctx, obj, class_id, constructor, tag);
    if (keys.empty()) return base;
  } else if (class_id == ids.regexp) {
    base = to_text(ctx, call_builtin(ctx, ids.regexp, "toString", obj).v);
    if (keys.empty()) return base;
  } else if (class_id == ids.date) {
    base = date_text(ctx, obj);
    if (keys.empty()) return base;
  } else if (class_id == ids.error) {
    // The cause and an AggregateError's errors are shown although not enumerable.
    for (const char* name : {"cause", "errors"}) {
      if (in.options.show_hidden) break;
      Atom hidden(ctx, name);
      Descriptor d = own_property(ctx, obj, hidden.atom);
      if (!d.exists || (d.flags & JS_PROP_ENUMERABLE)) continue;
      for (uint32_t i = 0; i < own.len; ++i) {
        if (own.tab[i].atom == hidden.atom) keys.push_back({own.tab[i].atom, false});
      }
    }
    base = error_base(in, obj, constructor, tag, keys);
    if (keys.empty()) return base;
  } else if (class_id == ids.number || class_id == ids.string || class_id == ids.boolean ||
             class_id == ids.symbol || class_id == ids.big_int) {
    base = boxed_base(in, obj, class_id, constructor, tag);
    if (keys.empty()) return base;
  } else if (class_id == ids.array_buffer || class_id == ids.shared_array_buffer) {
    braces.open = get_prefix(constructor, tag, class_id == ids.array_buffer ? "ArrayBuffer" : "SharedArrayBuffer") + "{";
    entries = Entries::Bytes;
  } else if (class_id == ids.data_view) {
    braces.open = get_prefix(constructor, tag, "DataView") + "{";
    entries = Entries::DataViewFields;
  } else if (class_id == ids.promise) {
    braces.open = get_prefix(constructor, tag, "Promise") + "{";
    entries = Entries::PromiseState;
  } else if (class_id == ids.weak_map || class_id == ids.weak_set) {
    braces.open = get_prefix(constructor, tag, class_id == ids.weak_map ? "WeakMap" : "WeakSet") + "{";
    entries = Entries::WeakItems;
  } else if (class_id == ids.module_ns) {
    braces.open = get_prefix(constructor, tag, "Module") + "{";
    if (keys.empty()) return braces.open + "}";
  } else {
    if (!constructor || *constructor != "Object" || !tag.empty()) braces.open = get_prefix(constructor, tag, "Object") + "{";
    if (keys.empty()) return braces.open + "}";
  }

  if (recurse > in.options.depth) {
    std::string name = get_prefix(constructor, tag, "Object");
    name.pop_back();
    return constructor ? "[" + name + "]" : name;
  }
  ++recurse;
  in.seen.push_back(JS_VALUE_GET_PTR(obj));
  in.current_depth = recurse;

  std::vector<std::string> output;
  bool pad_start = true;
  switch (entries) {
    case Entries::ArrayItems:
      format_array_items(in, obj, length, index_keys, recurse, output, pad_start);
      break;
    case Entries::TypedArrayItems:
      format_typed_array_items(in, obj, length, output);
      break;
    case Entries::MapItems:
    case Entries::SetItems:
      format_collection_items(in, collection.v, entries == Entries::MapItems, recurse, output);
      break;
    case Entries::PromiseState: {
      JSPromiseStateEnum state = JS_PromiseState(ctx, obj);
      if (state == JS_PROMISE_PENDING) {
        output.push_back("<pending>");
      } else {
        Value result(ctx, JS_PromiseResult(ctx, obj));
        in.indentation += 2;
        std::string text = format_value(in, result.v, recurse);
        in.indentation -= 2;
        output.push_back(state == JS_PROMISE_REJECTED ? "<rejected> " + text : text);
      }
      break;
    }
    case Entries::WeakItems:
      output.push_back("<items unknown>");
      break;
    case Entries::Bytes: {
      size_t size = 0;
      uint8_t* data = JS_GetArrayBuffer(ctx, &size, obj);
      if (!data) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        output.push_back("(detached)");
      } else {
        output.push_back("[Uint8Contents]: <" + hex_bytes(data, size) + ">");
      }
      output.push_back("byteLength: " + std::to_string(size));
      break;
    }
    case Entries::DataViewFields:
      // Accessors of the built-in prototype, listed by Node like own fields.
      for (const char* field : {"byteLength", "byteOffset", "buffer"}) {
        Value value = take(ctx, JS_GetPropertyStr(ctx, obj, field));
        in.indentation += 2;
        std::string text = format_value(in, value.v, recurse);
        in.indentation -= 2;
        output.push_back(std::string(field) + ": " + text);
      }
      break;
    case Entries::None:
      break;
  }
  // Named keys after the items are not numbers: columns then align left.
  if (!keys.empty()) pad_start = false;
  size_t first_key = output.size();
  for (const Key& key : keys) output.push_back(format_property(in, obj, key.atom, key.enumerable, recurse, false));
  if (in.options.sorted) {
    // Items stay in order; keys, and the entries of a Map or Set, are sorted.
    bool sort_all = entries != Entries::ArrayItems && entries != Entries::TypedArrayItems;
    std::sort(output.begin() + (sort_all ? 0 : static_cast<std::ptrdiff_t>(first_key)), output.end());
  }
  in.seen.pop_back();

  auto ref = std::find(in.circular.begin(), in.circular.end(), JS_VALUE_GET_PTR(obj));
  if (ref != in.circular.end()) {
    std::string reference = "<ref *" + std::to_string(ref - in.circular.begin() + 1) + ">";
    base = base.empty() ? reference : reference + " " + base;
  }
  bool array_like = entries == Entries::ArrayItems || entries == Entries::TypedArrayItems;
  return reduce_to_single_string(in, std::move(output), base, braces, array_like, recurse,
                                 pad_start);
}

// What an object's own Symbol.for('nodejs.util.inspect.custom') method makes of
// it, as util.inspect honours it: a string is shown as is, anything else is
// inspected in its place. nullopt when the object has no such method.
std::optional<std::string> format_custom(Inspector& in, JSValueConst v, int recurse) {
  JSContext* ctx = in.ctx;
  JSAtom key = captured_symbol(ctx, kInspectCustom);
  if (key == JS_ATOM_NULL) return std::nullopt;
  Atom held(ctx, key);
  // A revoked Proxy throws on any lookup: it is shown as such, not asked.
  if (JS_IsArray(ctx, v) < 0) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return std::nullopt;
  }
  Value method = take(ctx, JS_GetProperty(ctx, v, held.atom));
  if (!JS_IsFunction(ctx, method.v)) return std::nullopt;
  int remaining = in.options.depth - recurse;
  Value options = take(ctx, JS_NewObject(ctx));
  check(JS_SetPropertyStr(ctx, options.v, "depth", JS_NewInt32(ctx, remaining)));
  // The options in force, so that a method calling inspect again prints alike.
  const InspectOptions& o = in.options;
  check(JS_SetPropertyStr(ctx, options.v, "showHidden", JS_NewBool(ctx, o.show_hidden)));
  check(JS_SetPropertyStr(ctx, options.v, "breakLength", JS_NewInt32(ctx, o.break_length)));
  check(JS_SetPropertyStr(ctx, options.v, "compact",
                          o.compact == kCompactAll ? JS_TRUE : JS_NewInt32(ctx, o.compact)));
  check(JS_SetPropertyStr(ctx, options.v, "sorted", JS_NewBool(ctx, o.sorted)));
  check(JS_SetPropertyStr(ctx, options.v, "maxArrayLength",
                          JS_NewFloat64(ctx, static_cast<double>(o.max_array_length))));
  JSValueConst args[] = {JS_NewInt32(ctx, remaining), options.v};
  Value result = take(ctx, JS_Call(ctx, method.v, v, 2, args));
  if (JS_IsString(result.v)) {
    // A text of several lines is indented to where it is shown, as Node does.
    std::string text = to_text(ctx, result.v);
    if (in.indentation == 0) return text;
    std::string indented;
    for (char c : text) {
      indented += c;
      if (c == '\n') indented.append(static_cast<size_t>(in.indentation), ' ');
    }
    return indented;
  }
  if (JS_IsObject(result.v) && JS_VALUE_GET_PTR(result.v) == JS_VALUE_GET_PTR(v)) return std::nullopt;
  return format_value(in, result.v, recurse);
}

std::string format_value(Inspector& in, JSValueConst v, int recurse) {
  if (!JS_IsObject(v)) return format_primitive(in, v);
  if (std::optional<std::string> custom = format_custom(in, v, recurse)) return *custom;
  void* ptr = JS_VALUE_GET_PTR(v);
  if (std::find(in.seen.begin(), in.seen.end(), ptr) != in.seen.end()) {
    auto it = std::find(in.circular.begin(), in.circular.end(), ptr);
    size_t index = static_cast<size_t>(it - in.circular.begin()) + 1;
    if (it == in.circular.end()) in.circular.push_back(ptr);
    return "[Circular *" + std::to_string(index) + "]";
  }
  return format_raw(in, v, recurse);
}

}  // namespace

std::string quote_js_string(std::string_view text) {
  char quote = '\'';
  if (text.find('\'') != std::string_view::npos) {
    if (text.find('"') == std::string_view::npos) {
      quote = '"';
    } else if (text.find('`') == std::string_view::npos && text.find("${") == std::string_view::npos) {
      quote = '`';
    }
  }
  static const char digits[] = "0123456789ABCDEF";
  std::string out(1, quote);
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    if (c == static_cast<unsigned char>(quote) && quote == '\'') {
      out += "\\'";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      unsigned char code = static_cast<unsigned char>(text[++i]);  // C1 control
      out += "\\x";
      out += digits[code >> 4];
      out += digits[code & 15];
    } else if (c == 0xED && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
      // A lone surrogate, which the engine hands out in this three-byte form.
      unsigned code = 0xD000u | ((static_cast<unsigned>(text[i + 1]) & 0x3Fu) << 6) |
                      (static_cast<unsigned>(text[i + 2]) & 0x3Fu);
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%x", code);
      out += buf;
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += quote;
  return out;
}

std::string format_number(JSContext* ctx, double number) {
  if (number == 0 && std::signbit(number)) return "-0";
  Value v(ctx, JS_NewFloat64(ctx, number));
  return to_text(ctx, v.v);
}

std::string inspect_with(JSContext* ctx, JSValueConst value, const InspectOptions& options) {
  Inspector in{ctx, options, 0, 0, {}, {}, {}, false};
  return format_value(in, value, 0);
}

std::string inspect_value(JSContext* ctx, JSValueConst value) { return inspect_with(ctx, value, InspectOptions{}); }

void read_inspect_options(JSContext* ctx, JSValueConst object, InspectOptions& options) {
  Value depth = take(ctx, JS_GetPropertyStr(ctx, object, "depth"));
  if (JS_IsNull(depth.v)) {
    options.depth = INT_MAX;
  } else if (JS_IsNumber(depth.v)) {
    double d = 0;
    check(JS_ToFloat64(ctx, &d, depth.v));
    options.depth = d >= INT_MAX ? INT_MAX : d < 0 ? -1 : static_cast<int>(d);
  }
  Value hidden = take(ctx, JS_GetPropertyStr(ctx, object, "showHidden"));
  options.show_hidden = check(JS_ToBool(ctx, hidden.v)) != 0;
  Value break_length = take(ctx, JS_GetPropertyStr(ctx, object, "breakLength"));
  if (JS_IsNumber(break_length.v)) {
    double d = 0;
    check(JS_ToFloat64(ctx, &d, break_length.v));
    options.break_length = d >= INT_MAX ? INT_MAX : d < 0 ? 0 : static_cast<int>(d);
  }
  Value compact = take(ctx, JS_GetPropertyStr(ctx, object, "compact"));
  if (JS_IsBool(compact.v)) {
    options.compact = JS_ToBool(ctx, compact.v) ? kCompactAll : 0;
  } else if (JS_IsNumber(compact.v)) {
    double d = 0;
    check(JS_ToFloat64(ctx, &d, compact.v));
    options.compact = d >= 1000 ? 1000 : d < 0 ? 0 : static_cast<int>(d);
  }
  Value sorted = take(ctx, JS_GetPropertyStr(ctx, object, "sorted"));
  options.sorted = check(JS_ToBool(ctx, sorted.v)) != 0;
  Value max_array = take(ctx, JS_GetPropertyStr(ctx, object, "maxArrayLength"));
  if (JS_IsNull(max_array.v)) {
    options.max_array_length = SIZE_MAX;
  } else if (JS_IsNumber(max_array.v)) {
    double d = 0;
    check(JS_ToFloat64(ctx, &d, max_array.v));
    options.max_array_length = d >= 4294967295.0 ? SIZE_MAX : d < 0 ? 0 : static_cast<size_t>(d);
  }
}

}  // namespace norv
