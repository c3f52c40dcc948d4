// Readable printing of script values, following what Node's util.inspect shows: the same
// quoting, nesting limit, circular markers and line breaking, so that console output of a
// packed app looks the way its authors know from Node. Getters are never invoked (but for
// an object's own inspect.custom method, as in Node) and the
// built-in methods used (Map forEach, Date toISOString, ...) are taken from the engine's
// class prototypes rather than from the inspected object.
//
// This file is the driver: a value's kind, its keys, what is inside its braces, and the
// options; the kinds of value are formatted by the files listed in console/inspector.h.
#include "console/inspect.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/inspector.h"
#include "engine/primordials.h"

namespace norv {
namespace inspect_detail {
namespace {

// Splits the keys shown into the array indices of an indexed object and the named keys.
void read_keys(Inspector& in, const ClassIds& ids, Subject& s) {
  bool indexed = s.is_array > 0 || s.typed_array || s.class_id == ids.arguments ||
                 s.class_id == ids.mapped_arguments || s.class_id == ids.string;
  // Index keys come first; scanning back from the end finds where they stop.
  uint32_t first_named = 0;
  if (indexed) {
    first_named = s.own.len;
    while (first_named > 0 && !array_index(in.ctx, s.own.tab[first_named - 1].atom)) --first_named;
  }
  for (uint32_t i = 0; i < s.own.len; ++i) {
    Key key{s.own.tab[i].atom, s.own.tab[i].is_enumerable != 0};
    if (!in.options.show_hidden && !key.enumerable) continue;
    (i < first_named ? s.index_keys : s.keys).push_back(key);
  }
}

// "Prefix {" with the given entries inside; without entries or keys the whole text is "Prefix {}".
std::optional<std::string> braced_shape(const Subject& s, const char* fallback, Entries entries, Shape& shape) {
  shape.braces.open = get_prefix(s.constructor, s.tag, fallback) + "{";
  shape.entries = entries;
  if (entries == Entries::None && s.keys.empty()) return shape.braces.open + "}";
  return std::nullopt;
}

// Chooses how an object is shown by what it is.
std::optional<std::string> shape_of(Inspector& in, const ClassIds& ids, Subject& s, Shape& shape) {
  JSContext* ctx = in.ctx;
  JSClassID id = s.class_id;
  if (s.is_array > 0 || id == ids.arguments || id == ids.mapped_arguments) return array_shape(in, s, shape);
  if (s.typed_array) return typed_array_shape(in, s, s.typed_array, shape);
  if (id == ids.map || id == ids.set) return map_or_set_shape(in, s, shape);
  if (JS_IsFunction(ctx, s.obj)) return base_shape(function_base(ctx, s), s, shape);
  if (id == ids.regexp) return base_shape(to_text(ctx, call_builtin(ctx, ids.regexp, "toString", s.obj).v), s, shape);
  if (id == ids.date) return base_shape(date_text(ctx, s.obj), s, shape);
  if (id == ids.error) return error_shape(in, s, shape);
  if (id == ids.number || id == ids.string || id == ids.boolean || id == ids.symbol || id == ids.big_int) {
    return base_shape(boxed_base(in, s), s, shape);
  }
  if (id == ids.array_buffer) return braced_shape(s, "ArrayBuffer", Entries::Bytes, shape);
  if (id == ids.shared_array_buffer) return braced_shape(s, "SharedArrayBuffer", Entries::Bytes, shape);
  if (id == ids.data_view) return braced_shape(s, "DataView", Entries::DataViewFields, shape);
  if (id == ids.promise) return braced_shape(s, "Promise", Entries::PromiseState, shape);
  if (id == ids.weak_map) return braced_shape(s, "WeakMap", Entries::WeakItems, shape);
  if (id == ids.weak_set) return braced_shape(s, "WeakSet", Entries::WeakItems, shape);
  if (id == ids.module_ns) return braced_shape(s, "Module", Entries::None, shape);
  // A plain object is named only when its constructor is not Object or it has a tag.
  if (!s.constructor || *s.constructor != "Object" || !s.tag.empty()) {
    return braced_shape(s, "Object", Entries::None, shape);
  }
  if (s.keys.empty()) return "{}";
  return std::nullopt;
}

// What goes inside the braces before the own keys: items, entries, a promise's state...
void format_entries(Inspector& in, const Subject& s, const Shape& shape, int recurse,
                    std::vector<std::string>& output, bool& pad_start) {
  switch (shape.entries) {
    case Entries::ArrayItems:
      format_array_items(in, s.obj, shape.length, s.index_keys, recurse, output, pad_start);
      return;
    case Entries::TypedArrayItems:
      format_typed_array_items(in, s.obj, shape.length, output);
      return;
    case Entries::MapItems:
    case Entries::SetItems:
      format_collection_items(in, shape.collection.v, shape.entries == Entries::MapItems, recurse, output);
      return;
    case Entries::PromiseState:
      format_promise_state(in, s.obj, recurse, output);
      return;
    case Entries::WeakItems:
      output.push_back("<items unknown>");
      return;
    case Entries::Bytes:
      format_bytes(in.ctx, s.obj, output);
      return;
    case Entries::DataViewFields:
      format_data_view_fields(in, s.obj, recurse, output);
      return;
    case Entries::None:
      return;
  }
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
  // Made in this order, which a Proxy's traps can see: the constructor, the tag, the keys.
  Subject s{obj, class_id, is_array, typed_array_name(ids, class_id), constructor_name(in, obj, recurse),
            to_string_tag(in, obj), {ctx, obj}, {}, {}};
  read_keys(in, ids, s);
  Shape shape;
  if (std::optional<std::string> whole = shape_of(in, ids, s, shape)) return std::move(*whole);

  if (recurse > in.options.depth) {
    std::string name = get_prefix(s.constructor, s.tag, "Object");
    name.pop_back();
    return s.constructor ? "[" + name + "]" : name;
  }
  ++recurse;
  in.seen.push_back(JS_VALUE_GET_PTR(obj));
  in.current_depth = recurse;

  std::vector<std::string> output;
  bool pad_start = true;
  format_entries(in, s, shape, recurse, output, pad_start);
  // Named keys after the items are not numbers: columns then align left.
  if (!s.keys.empty()) pad_start = false;
  size_t first_key = output.size();
  for (const Key& key : s.keys) output.push_back(format_property(in, obj, key.atom, key.enumerable, recurse, false));
  if (in.options.sorted) {
    // Items stay in order; keys, and the entries of a Map or Set, are sorted.
    bool sort_all = shape.entries != Entries::ArrayItems && shape.entries != Entries::TypedArrayItems;
    std::sort(output.begin() + (sort_all ? 0 : static_cast<std::ptrdiff_t>(first_key)), output.end());
  }
  in.seen.pop_back();

  auto ref = std::find(in.circular.begin(), in.circular.end(), JS_VALUE_GET_PTR(obj));
  if (ref != in.circular.end()) {
    std::string reference = "<ref *" + std::to_string(ref - in.circular.begin() + 1) + ">";
    shape.base = shape.base.empty() ? reference : reference + " " + shape.base;
  }
  bool array_like = shape.entries == Entries::ArrayItems || shape.entries == Entries::TypedArrayItems;
  return reduce_to_single_string(in, std::move(output), shape.base, shape.braces, array_like, recurse, pad_start);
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

}  // namespace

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

std::string atom_text(JSContext* ctx, JSAtom atom) {
  const char* s = JS_AtomToCString(ctx, atom);
  if (!s) throw ScriptException();
  std::string out(s);
  JS_FreeCString(ctx, s);
  return out;
}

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

Value call_builtin(JSContext* ctx, JSClassID class_id, const char* method, JSValueConst self) {
  Value proto(ctx, JS_GetClassProto(ctx, class_id));
  Value fn = take(ctx, JS_GetPropertyStr(ctx, proto.v, method));
  return take(ctx, JS_Call(ctx, fn.v, self, 0, nullptr));
}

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

std::optional<std::string> base_shape(std::string base, const Subject& s, Shape& shape) {
  shape.base = std::move(base);
  if (s.keys.empty()) return std::move(shape.base);
  return std::nullopt;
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

}  // namespace inspect_detail

using namespace inspect_detail;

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
