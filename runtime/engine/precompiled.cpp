/*
 * Packs a compiled module into an entry and reads it back. The entry is the text "NVBC", then a
 * kind byte ('m' for an ES module, 'c' for CommonJS) and an import.meta byte ('i' or '-'). After
 * these come the file name and the bytecode, each behind a four-byte little-endian length.
 * precompile_module compiles the same text the runtime would run, with CommonJS wrapped in its
 * function, and serialises the engine's bytecode. read_precompiled checks every part and returns
 * views into the content, so the content must outlive the result.
 */
#include "engine/precompiled.h"

#include <cstdint>

#include "modules/common_js_text.h"
#include "modules/module_kind.h"

namespace norv {
namespace {

constexpr std::string_view kMagic = "NVBC";

// Least significant byte first: 5 is written as 05 00 00 00, whatever the host's own order.
void append_le32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A length-prefixed field; false when the text ends first.
bool take_field(std::string_view& in, std::string_view& field) {
  if (in.size() < 4) return false;
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= std::uint32_t{static_cast<unsigned char>(in[i])} << (8 * i);
  in.remove_prefix(4);
  // A length running past the content marks the entry damaged instead of reading beyond it.
  if (size > in.size()) return false;
  field = in.substr(0, size);
  in.remove_prefix(size);
  return true;
}

}  // namespace

std::string bytecode_entry_name(std::string_view module_name) {
  std::string name(1, '\x01');
  name += module_name;
  return name;
}

std::string bytecode_marker_name(std::string_view root) {
  std::string name(1, '\x02');
  name += root;
  return name;
}

std::string bytecode_stamp() {
  const std::uint16_t probe = 1;
  // Reads the first byte of the value 1: it is 1 only when the host stores the low byte first.
  const bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
  return std::string("norv bytecode 2; quickjs ") + NORV_QUICKJS_VERSION_TEXT + "; build " +
         NORV_BUILD_STAMP + "; " + std::to_string(sizeof(void*) * 8) + "-bit; " +
         (little ? "little-endian" : "big-endian");
}

std::string common_js_function_text(std::string_view source) {
  // A shebang line is not JavaScript inside a function: make it a comment.
  std::string code = kCommonJsOpening;
  size_t body = code.size();
  code += source;
  if (code.compare(body, 2, "#!") == 0) code.replace(body, 2, "//");
  // The closing brace goes on its own line so that a source ending in a line comment does not
  // comment it out.
  code += "\n}";
  return code;
}

std::optional<std::string> precompile_module(JSContext* ctx, std::string_view source,
                                             const std::string& file_name, bool es_module) {
  const std::string code = es_module ? std::string(source) : common_js_function_text(source);
  const int flags = (es_module ? JS_EVAL_TYPE_MODULE : JS_EVAL_TYPE_GLOBAL) | JS_EVAL_FLAG_COMPILE_ONLY;
  JSValue compiled = JS_Eval(ctx, code.c_str(), code.size(), file_name.c_str(), flags);
  if (JS_IsException(compiled)) return std::nullopt;
  size_t size = 0;
  uint8_t* bytes = JS_WriteObject(ctx, &size, compiled, JS_WRITE_OBJ_BYTECODE);
  JS_FreeValue(ctx, compiled);
  if (!bytes) return std::nullopt;
  // Raw bytes: the runtime learns an entry's size from its block, not from a
  // terminating zero; an entry cut at a zero byte reads as damaged.
  std::string content(kMagic);
  // The 10 bytes are the two flag bytes and the two four-byte lengths.
  content.reserve(kMagic.size() + 10 + file_name.size() + size);
  content += es_module ? 'm' : 'c';
  content += es_module && may_read_import_meta(source) ? 'i' : '-';
  append_le32(content, static_cast<std::uint32_t>(file_name.size()));
  content += file_name;
  append_le32(content, static_cast<std::uint32_t>(size));
  content.append(reinterpret_cast<const char*>(bytes), size);
  js_free(ctx, bytes);
  return content;
}

std::optional<Precompiled> read_precompiled(std::string_view in) {
  if (!in.starts_with(kMagic)) return std::nullopt;
  in.remove_prefix(kMagic.size());
  if (in.size() < 2) return std::nullopt;
  const char kind = in[0], meta = in[1];
  in.remove_prefix(2);
  Precompiled out;
  // Any other flag byte, a short field, or bytes left after the bytecode mark the entry damaged.
  if ((kind != 'm' && kind != 'c') || (meta != 'i' && meta != '-') || !take_field(in, out.file_name) ||
      !take_field(in, out.bytecode) || !in.empty())
    return std::nullopt;
  out.es_module = kind == 'm';
  out.reads_import_meta = meta == 'i';
  return out;
}

}  // namespace norv
