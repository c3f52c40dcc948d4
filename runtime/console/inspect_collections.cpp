// Collections as Node shows them: arrays and arguments (holes as "<N empty items>"),
// typed arrays, the bytes of an ArrayBuffer, a DataView's fields, and the entries of a
// Map or Set, read through the engine's own forEach.
#include <algorithm>
#include <string>

#include "console/inspector.h"

namespace norv::inspect_detail {
namespace {

// Numbers and BigInts both count as numeric here, so an array holding either can keep its columns
// right-aligned (`pad_start`).
bool is_number_like(JSContext* ctx, JSValueConst v) { return JS_IsNumber(v) || JS_IsBigInt(ctx, v); }

// Truncation marker past `max_array_length`: `remaining` 1 gives "... 1 more item", 3 gives "... 3
// more items".
std::string more_items(uint64_t remaining) {
  return "... " + std::to_string(remaining) + " more item" + (remaining > 1 ? "s" : "");
}

// A run of holes becomes one entry: `count` 1 gives "<1 empty item>", 4 gives "<4 empty items>".
std::string empty_items(uint64_t count) {
  return "<" + std::to_string(count) + " empty item" + (count > 1 ? "s" : "") + ">";
}

// `length` is read as a property and converted, so a getter or Proxy trap may run. Failures go
// through `check`.
uint64_t length_of(JSContext* ctx, JSValueConst obj) {
  Value length = take(ctx, JS_GetPropertyStr(ctx, obj, "length"));
  double d = 0;
  check(JS_ToFloat64(ctx, &d, length.v));
  // NaN, negative and zero lengths all fall here and become 0. `!(d > 0)` is what catches NaN.
  if (!(d > 0)) return 0;
  // The cap at 2^53-1 keeps the conversion to `uint64_t` defined for huge or infinite lengths.
  return static_cast<uint64_t>(std::min(d, 9007199254740991.0));
}


// Native forEach callback. `data[0]` is the list being filled, and `magic` is 1 for a Map. Each
// call appends at the list's current length: a Map entry k→v on a list of length 2 puts k at 2 and
// v at 3. A Set value is simply appended.
JSValue collect_entry(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic, JSValue* data) {
  JSValue list = data[0];
  int64_t length = 0;
  JSValue length_value = JS_GetPropertyStr(ctx, list, "length");
  // Returning `JS_EXCEPTION` leaves the error pending and stops forEach.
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
  // The list is bound as the callback's data, so every call appends to this same array.
  Value list = take(ctx, JS_NewArray(ctx));
  int is_map = class_id == class_ids(ctx).map ? 1 : 0;
  Value callback = take(ctx, JS_NewCFunctionData(ctx, collect_entry, 2, is_map, 1, &list.v));
  // forEach is taken from the class prototype, so an own or overridden forEach on the inspected
  // object is never called.
  Value proto(ctx, JS_GetClassProto(ctx, class_id));
  Value for_each = take(ctx, JS_GetPropertyStr(ctx, proto.v, "forEach"));
  JSValueConst args[] = {callback.v};
  // Only the side effect on `list` matters; forEach's return value is dropped.
  take(ctx, JS_Call(ctx, for_each.v, collection, 1, args));
  return list;
}

// At most 100 bytes are shown, as two lowercase hex digits each, separated by spaces. With 102
// bytes the text ends in " ... 2 more bytes".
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

}  // namespace

std::optional<std::string> array_shape(Inspector& in, const Subject& s, Shape& shape) {
  shape.length = length_of(in.ctx, s.obj);
  std::string prefix;
  // Only arrays and arguments objects reach here, so `is_array` 0 means an arguments object.
  if (s.is_array == 0) {
    prefix = "[Arguments] ";
  } else if (!s.constructor || *s.constructor != "Array" || !s.tag.empty()) {
    prefix = get_prefix(s.constructor, s.tag, "Array", "(" + std::to_string(shape.length) + ")");
  }
  shape.braces = {prefix + "[", "]"};
  // An empty array with no named keys is finished here as the whole text.
  if (shape.length == 0 && s.keys.empty()) return shape.braces.open + "]";
  shape.entries = Entries::ArrayItems;
  return std::nullopt;
}

std::optional<std::string> typed_array_shape(Inspector& in, const Subject& s, const char* type, Shape& shape) {
  size_t offset = 0, byte_length = 0, element_size = 1;
  // The length comes from byte length over element size, not from a `length` property, so no
  // script code runs. The `element_size` guard keeps a zero from dividing.
  Value buffer = take(in.ctx, JS_GetTypedArrayBuffer(in.ctx, s.obj, &offset, &byte_length, &element_size));
  shape.length = element_size ? byte_length / element_size : 0;
  std::string prefix = get_prefix(s.constructor, s.tag, type, "(" + std::to_string(shape.length) + ")");
  shape.braces = {prefix + "[", "]"};
  if (shape.length == 0 && s.keys.empty()) return shape.braces.open + "]";
  shape.entries = Entries::TypedArrayItems;
  return std::nullopt;
}

std::optional<std::string> map_or_set_shape(Inspector& in, const Subject& s, Shape& shape) {
  JSContext* ctx = in.ctx;
  bool is_map = s.class_id == class_ids(ctx).map;
  // The entries are collected once and kept in `shape`, so `format_collection_items` reads the
  // same list that gave the size.
  shape.collection = collection_entries(ctx, s.obj, s.class_id);
  // A Map's list holds key and value in turn: 2 entries give a list of length 4 and a size of 2.
  uint64_t size = length_of(ctx, shape.collection.v) / (is_map ? 2 : 1);
  std::string prefix = get_prefix(s.constructor, s.tag, is_map ? "Map" : "Set", "(" + std::to_string(size) + ")");
  if (size == 0 && s.keys.empty()) return prefix + "{}";
  shape.braces = {prefix + "{", "}"};
  shape.entries = is_map ? Entries::MapItems : Entries::SetItems;
  return std::nullopt;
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
  // Dense when there are at least as many index keys as the length. `read_keys` keeps index keys
  // in order, so the i-th key is index i.
  if (index_keys.size() >= length) {  // dense
    for (uint32_t i = 0; i < shown; ++i) {
      output.push_back(format_property(in, arr, index_keys[i].atom, true, recurse, true));
    }
    if (length > shown) output.push_back(more_items(length - shown));
  } else {
    uint64_t index = 0;
    for (const Key& key : index_keys) {
      // Each pushed string counts toward `shown`, including a whole run of holes. A sparse array
      // can therefore show more than `shown` indices.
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
    // Length 5 with keys 0 and 3: push item 0, then "<2 empty items>", then item 3. That leaves
    // `index` at 4 and `remaining` 1, so "<1 empty item>" follows.
    uint64_t remaining = length - index;
    if (output.size() < shown) {
      if (remaining > 0) output.push_back(empty_items(remaining));
    } else if (remaining > 0) {
      output.push_back(more_items(remaining));
    }
  }
  // `pad_start` stays true only if each of the first `output.size()` indices holds an own
  // number-like data value. Any other value or a missing index clears it.
  for (uint32_t i = 0; i < output.size() && pad_start; ++i) {
    if (i >= length || !is_numeric_item(i)) pad_start = false;
  }
}

void format_typed_array_items(Inspector& in, JSValueConst arr, uint64_t length, std::vector<std::string>& output) {
  uint64_t shown = std::min<uint64_t>(length, in.options.max_array_length);
  // Elements are read by index and formatted as primitives only, so no nesting or recursion depth
  // applies.
  for (uint32_t i = 0; i < shown; ++i) {
    Value item = take(in.ctx, JS_GetPropertyUint32(in.ctx, arr, i));
    output.push_back(format_primitive(in, item.v));
  }
  if (length > shown) output.push_back(more_items(length - shown));
}

void format_collection_items(Inspector& in, JSValueConst list, bool is_map, int recurse,
                             std::vector<std::string>& output) {
  JSContext* ctx = in.ctx;
  uint64_t count = length_of(ctx, list) / (is_map ? 2 : 1);
  uint64_t shown = std::min<uint64_t>(count, in.options.max_array_length);
  // The indent is raised around entries so multi-line nested output lines up inside the braces. It
  // must be restored even though no early return exists.
  in.indentation += 2;
  for (uint32_t i = 0; i < shown; ++i) {
    if (is_map) {
      Value key = take(ctx, JS_GetPropertyUint32(ctx, list, 2 * i));
      Value value = take(ctx, JS_GetPropertyUint32(ctx, list, 2 * i + 1));
      // The key is formatted before the value, which fixes the order in which any custom inspect
      // methods run.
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

void format_bytes(JSContext* ctx, JSValueConst buffer, std::vector<std::string>& output) {
  size_t size = 0;
  uint8_t* data = JS_GetArrayBuffer(ctx, &size, buffer);
  // A null data pointer is taken as a detached buffer. The exception it may raise is cleared so
  // inspection continues.
  if (!data) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    output.push_back("(detached)");
  } else {
    output.push_back("[Uint8Contents]: <" + hex_bytes(data, size) + ">");
  }
  output.push_back("byteLength: " + std::to_string(size));
}

void format_data_view_fields(Inspector& in, JSValueConst view, int recurse, std::vector<std::string>& output) {
  // Accessors of the built-in prototype, listed by Node like own fields.
  for (const char* field : {"byteLength", "byteOffset", "buffer"}) {
    // These are read through the view, so the prototype's getters run. `buffer` is then inspected
    // like any nested value.
    Value value = take(in.ctx, JS_GetPropertyStr(in.ctx, view, field));
    in.indentation += 2;
    std::string text = format_value(in, value.v, recurse);
    in.indentation -= 2;
    output.push_back(std::string(field) + ": " + text);
  }
}

}  // namespace norv::inspect_detail
