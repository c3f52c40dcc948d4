/*
 * Packs a compiled module into archive entry content and reads it back. precompile_module compiles
 * the source, with CommonJS wrapped as a function, and serializes the engine's bytecode. It frames
 * that bytecode as the magic prefix, a length-prefixed stamp, a kind byte ('m' or 'c'), a
 * length-prefixed file name and length-prefixed bytecode, then escapes the whole frame.
 * read_precompiled undoes the escaping and takes the fields in the same order. It rejects the
 * entry on any damage, on a stamp mismatch or on bytes left over.
 */
#include "precompiled.h"

#include <cstdint>

#include "common_js_text.h"

namespace norv {
namespace {

constexpr std::string_view kMagic = "NVBC";

// NUL and the escape byte itself are written as two bytes each.
constexpr char kEscape = '\x01';

// Each NUL becomes 0x01 0x01 and each 0x01 becomes 0x01 0x02, so the output holds no NUL and
// unescape can tell the two apart.
void append_escaped(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\0' || c == kEscape) {
      out += kEscape;
      out += static_cast<char>(c + 1);
    } else {
      out += c;
    }
  }
}

std::optional<std::string> unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kEscape) {
      out += text[i];
      continue;
    }
    // Only 0x01 or 0x02 may follow the escape byte; an escape at the very end, or followed by
    // anything else, makes the whole content count as damaged.
    if (++i == text.size() || (text[i] != '\x01' && text[i] != '\x02')) return std::nullopt;
    out += static_cast<char>(text[i] - 1);
  }
  return out;
}

// Lengths are written low byte first whatever the host's order, and take_field reads them the same
// way: 300 is stored as 2C 01 00 00.
void append_le32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A length-prefixed field; false when the text ends first.
bool take_field(std::string_view& in, std::string_view& field) {
  if (in.size() < 4) return false;
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= std::uint32_t{static_cast<unsigned char>(in[i])} << (8 * i);
  in.remove_prefix(4);
  // A size larger than what remains means a truncated entry, which is rejected rather than read
  // past the end.
  if (size > in.size()) return false;
  field = in.substr(0, size);
  in.remove_prefix(size);
  return true;
}

}  // namespace

std::string bytecode_entry_name(std::string_view module_name) {
  // Module names start with "/", so the leading escape byte keeps this name apart from every
  // module's own entry.
  std::string name(1, kEscape);
  name += module_name;
  return name;
}

std::string bytecode_stamp() {
  const std::uint16_t probe = 1;
  // The first byte of the value 1 is 1 only on a little-endian host; byte order and pointer width
  // in the stamp make entries from a host of another layout fail the stamp check.
  const bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
  return std::string("norv bytecode 1; quickjs ") + NORV_QUICKJS_VERSION_TEXT + "; build " +
         NORV_BUILD_STAMP + "; " + std::to_string(sizeof(void*) * 8) + "-bit; " +
         (little ? "little-endian" : "big-endian");
}

std::string common_js_function_text(std::string_view source) {
  // A shebang line is not JavaScript inside a function: make it a comment.
  std::string code = kCommonJsOpening;
  size_t body = code.size();
  code += source;
  // Only a "#!" at the very start of the source is changed, and two characters replace two, so
  // every offset and line number in the source stays the same.
  if (code.compare(body, 2, "#!") == 0) code.replace(body, 2, "//");
  code += "\n}";
  return code;
}

std::optional<std::string> precompile_module(JSContext* ctx, std::string_view source,
                                             const std::string& file_name, bool es_module,
                                             std::string_view stamp) {
  const std::string code = es_module ? std::string(source) : common_js_function_text(source);
  // COMPILE_ONLY makes JS_Eval give back the compiled function or module without running it.
  const int flags = (es_module ? JS_EVAL_TYPE_MODULE : JS_EVAL_TYPE_GLOBAL) | JS_EVAL_FLAG_COMPILE_ONLY;
  JSValue compiled = JS_Eval(ctx, code.c_str(), code.size(), file_name.c_str(), flags);
  if (JS_IsException(compiled)) return std::nullopt;
  size_t size = 0;
  uint8_t* bytes = JS_WriteObject(ctx, &size, compiled, JS_WRITE_OBJ_BYTECODE);
  JS_FreeValue(ctx, compiled);
  if (!bytes) return std::nullopt;
  std::string raw(kMagic);
  append_le32(raw, static_cast<std::uint32_t>(stamp.size()));
  raw += stamp;
  raw += es_module ? 'm' : 'c';
  append_le32(raw, static_cast<std::uint32_t>(file_name.size()));
  raw += file_name;
  append_le32(raw, static_cast<std::uint32_t>(size));
  raw.append(reinterpret_cast<const char*>(bytes), size);
  js_free(ctx, bytes);
  std::string content;
  content.reserve(raw.size() + raw.size() / 4);
  append_escaped(content, raw);
  return content;
}

std::optional<Precompiled> read_precompiled(std::string_view content, std::string_view stamp) {
  std::optional<std::string> raw = unescape(content);
  if (!raw) return std::nullopt;
  std::string_view in = *raw;
  if (!in.starts_with(kMagic)) return std::nullopt;
  in.remove_prefix(kMagic.size());
  std::string_view made_for, file_name, bytecode;
  // The stamp is checked before the kind, name or bytecode are read, so an entry made for another
  // build is dropped early.
  if (!take_field(in, made_for) || made_for != stamp || in.empty()) return std::nullopt;
  const char kind = in.front();
  in.remove_prefix(1);
  // Any bytes after the bytecode field count as damage too.
  if ((kind != 'm' && kind != 'c') || !take_field(in, file_name) || !take_field(in, bytecode) ||
      !in.empty())
    return std::nullopt;
  return Precompiled{kind == 'm', std::string(file_name), std::string(bytecode)};
}

}  // namespace norv
