// The inspector's own parts, shared by the files that format one kind of value each:
// inspect.cpp (the driver: which kind a value is, its keys, the options), inspect_names.cpp
// (class ids, constructor names, toStringTag), inspect_text.cpp (primitives and quoting),
// inspect_layout.cpp (line breaking), inspect_collections.cpp (arrays, typed arrays,
// buffers, Map/Set), inspect_errors.cpp and inspect_objects.cpp (functions, boxed
// primitives, dates, regexps, promises, module namespaces).
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/inspect.h"
#include "engine/js_value.h"
#include "quickjs.h"

namespace norv::inspect_detail {

inline const char* const kTypedArrayNames[] = {
    "Uint8ClampedArray", "Int8Array",     "Uint8Array",     "Int16Array",
    "Uint16Array",       "Int32Array",    "Uint32Array",    "BigInt64Array",
    "BigUint64Array",    "Float32Array",  "Float64Array",
};
inline constexpr size_t kTypedArrayCount = std::size(kTypedArrayNames);

// Ids of the built-in classes the inspector tells apart.
struct ClassIds {
  JSClassID array, error, number, string, boolean, symbol, arguments, mapped_arguments, date, module_ns,
      bytecode_function, generator_function, async_function, async_generator_function, regexp, array_buffer,
      shared_array_buffer, data_view, big_int, map, set, weak_map, weak_set, promise;
  JSClassID typed_arrays[kTypedArrayCount];  // in the order of kTypedArrayNames
};

// Learned on first use; throws ScriptException when the engine runs out of memory.
const ClassIds& class_ids(JSContext* ctx);

// The name of a typed array class, or nullptr for any other class.
const char* typed_array_name(const ClassIds& ids, JSClassID class_id);

struct Descriptor {
  bool exists = false;
  int flags = 0;
  Value value, getter, setter;
  bool is_data() const { return exists && (flags & JS_PROP_GETSET) == 0; }
};

Descriptor own_property(JSContext* ctx, JSValueConst obj, JSAtom key);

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

// One call of inspect: the options and where the formatting is.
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

// An object being formatted, as the driver found it.
struct Subject {
  JSValueConst obj;
  JSClassID class_id;
  int is_array;                            // JS_IsArray: a Proxy of an array counts
  const char* typed_array;                 // the class name of a typed array, else nullptr
  std::optional<std::string> constructor;  // nullopt for a null prototype
  std::string tag;                         // Symbol.toStringTag, when not shown as a key
  OwnKeys own;
  std::vector<Key> keys;        // the named keys shown
  std::vector<Key> index_keys;  // the array indices of an indexed object
};

// How an object is shown: the text before its braces, the braces, and what comes inside
// them before its own keys.
struct Shape {
  std::string base;
  Braces braces;
  Entries entries = Entries::None;
  uint64_t length = 0;  // items of an array or typed array
  Value collection;     // a Map's or Set's entries, read once
};

// The shape-makers below fill `shape` and return the whole text instead when the object
// shows nothing more (no keys, no items).

// The driver (inspect.cpp).
std::string format_value(Inspector& in, JSValueConst v, int recurse);
// One property: "key: value", or only the value for array items.
std::string format_property(Inspector& in, JSValueConst obj, JSAtom key, bool enumerable, int recurse,
                            bool item_only);
std::string atom_text(JSContext* ctx, JSAtom atom);
// Array index value of a key, if it is one.
std::optional<uint32_t> array_index(JSContext* ctx, JSAtom atom);
// Calls a built-in method taken from the engine's prototype for a class.
Value call_builtin(JSContext* ctx, JSClassID class_id, const char* method, JSValueConst self);
// The base text, and the whole text when there are no keys to show after it.
std::optional<std::string> base_shape(std::string base, const Subject& s, Shape& shape);

// Names (inspect_names.cpp).
// A function's own "name" when it is a plain string (a getter is not run).
std::string function_name(JSContext* ctx, JSValueConst fn);
// Name of the nearest constructor along the prototype chain; nullopt for a null prototype.
std::optional<std::string> constructor_name(Inspector& in, JSValueConst obj, int recurse);
// Symbol.toStringTag when it is a plain string on the chain and not shown as a key anyway.
std::string to_string_tag(Inspector& in, JSValueConst obj);
// "Name(size) [tag] ", or "[fallback(size): null prototype] " without a constructor.
std::string get_prefix(const std::optional<std::string>& constructor, const std::string& tag,
                       const std::string& fallback, const std::string& size = "");

// Primitives and text (inspect_text.cpp).
std::string format_primitive(Inspector& in, JSValueConst v);
std::string symbol_text(JSContext* ctx, JSValueConst symbol);
// Width as Node measures it: UTF-16 code units.
size_t js_length(std::string_view s);
// A property's key as shown: an identifier as is, other text quoted, symbols and keys
// that are not enumerable in brackets.
std::string key_name(JSContext* ctx, JSAtom atom, bool enumerable);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
inline std::string repeat_spaces(int n) { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }

// Line breaking (inspect_layout.cpp).
std::string reduce_to_single_string(Inspector& in, std::vector<std::string> output, const std::string& base,
                                    const Braces& braces, bool array_like, int recurse, bool pad_start);

// Arrays, typed arrays, buffers, Map and Set (inspect_collections.cpp).
std::optional<std::string> array_shape(Inspector& in, const Subject& s, Shape& shape);
std::optional<std::string> typed_array_shape(Inspector& in, const Subject& s, const char* type, Shape& shape);
std::optional<std::string> map_or_set_shape(Inspector& in, const Subject& s, Shape& shape);
void format_array_items(Inspector& in, JSValueConst arr, uint64_t length, const std::vector<Key>& index_keys,
                        int recurse, std::vector<std::string>& output, bool& pad_start);
void format_typed_array_items(Inspector& in, JSValueConst arr, uint64_t length, std::vector<std::string>& output);
void format_collection_items(Inspector& in, JSValueConst list, bool is_map, int recurse,
                             std::vector<std::string>& output);
void format_bytes(JSContext* ctx, JSValueConst buffer, std::vector<std::string>& output);
void format_data_view_fields(Inspector& in, JSValueConst view, int recurse, std::vector<std::string>& output);

// Errors (inspect_errors.cpp).
std::optional<std::string> error_shape(Inspector& in, Subject& s, Shape& shape);

// Functions, boxed primitives, dates, regexps, promises (inspect_objects.cpp).
std::string function_base(JSContext* ctx, const Subject& s);
std::string boxed_base(Inspector& in, const Subject& s);
std::string date_text(JSContext* ctx, JSValueConst date);
void format_promise_state(Inspector& in, JSValueConst promise, int recurse, std::vector<std::string>& output);

}  // namespace norv::inspect_detail
