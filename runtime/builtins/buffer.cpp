// Native half of `buffer`: the text encodings over byte views, where a loop in
// JavaScript would cost seconds on large inputs. Strings cross the engine as
// UTF-8 (lone surrogates kept as three-byte sequences, as the engine keeps
// them), so every encoding here converts from or to that form.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/buffer_bytes.h"
#include "engine/js_value.h"
#include "quickjs.h"

namespace norv {
namespace {

// The order the JavaScript half numbers its encodings in.
enum Encoding { kUtf8, kUcs2, kLatin1, kAscii, kBase64, kBase64Url, kHex };

// A string's UTF-8 form, released with the holder.
struct Utf8 {
  JSContext* ctx;
  size_t size = 0;  // before `text`, which sets it
  const char* text;
  Utf8(JSContext* c, JSValueConst value) : ctx(c), text(JS_ToCStringLen(c, &size, value)) {
    if (!text) throw ScriptException();
  }
  Utf8(const Utf8&) = delete;
  Utf8& operator=(const Utf8&) = delete;
  ~Utf8() { JS_FreeCString(ctx, text); }
  std::string_view view() const { return {text, size}; }
};

// An integer argument clamped to [0, limit], in 64 bits so that nothing wraps
// where size_t has 32.
size_t to_size(JSContext* ctx, JSValueConst value, size_t limit) {
  int64_t out = 0;
  check(JS_ToInt64Ext(ctx, &out, value));
  if (out < 0) return 0;
  return static_cast<uint64_t>(out) < limit ? static_cast<size_t>(out) : limit;
}

bool is_ascii(const uint8_t* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; i < n; ++i)
    if (p[i] & 0x80) return false;
  return true;
}

// What a UTF-8 lead byte asks of the bytes after it (WHATWG bounds): how many,
// and the range of the first; `need` 0 for a byte that leads no sequence.
struct Utf8Lead {
  size_t need = 0;
  uint8_t lower = 0x80, upper = 0xbf;
};

[[gnu::always_inline]] inline Utf8Lead utf8_lead(uint8_t b) {
  Utf8Lead lead;
  if (b >= 0xc2 && b <= 0xdf) {
    lead.need = 1;
  } else if (b >= 0xe0 && b <= 0xef) {
    lead.need = 2;
    if (b == 0xe0) lead.lower = 0xa0;
    if (b == 0xed) lead.upper = 0x9f;
  } else if (b >= 0xf0 && b <= 0xf4) {
    lead.need = 3;
    if (b == 0xf0) lead.lower = 0x90;
    if (b == 0xf4) lead.upper = 0x8f;
  }
  return lead;
}

// Length of the next well-formed UTF-8 sequence at p, 0 when the bytes there
// are not one or are cut short by the end.
size_t utf8_sequence(const uint8_t* p, size_t n) {
  if (p[0] < 0x80) return 1;
  Utf8Lead lead = utf8_lead(p[0]);
  if (lead.need == 0 || n < lead.need + 1) return 0;
  if (p[1] < lead.lower || p[1] > lead.upper) return 0;
  for (size_t i = 2; i <= lead.need; ++i)
    if (p[i] < 0x80 || p[i] > 0xbf) return 0;
  return lead.need + 1;
}

// How many bytes of a bad sequence at p one replacement character stands for:
// the maximal prefix of a valid sequence, at least one byte.
size_t utf8_bad_prefix(const uint8_t* p, size_t n) {
  Utf8Lead lead = utf8_lead(p[0]);
  size_t i = 1;
  while (i <= lead.need && i < n) {
    uint8_t c = p[i];
    if (c < lead.lower || c > lead.upper) break;
    lead.lower = 0x80;
    lead.upper = 0xbf;
    ++i;
  }
  return i;
}

constexpr char kReplacement[] = "\xef\xbf\xbd";

// Well-formed UTF-8 for bytes that may not be: each bad sequence becomes U+FFFD.
// Returns false (and leaves `out` alone) when the input was already well-formed.
bool sanitize_utf8(const uint8_t* p, size_t n, std::string& out) {
  size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      if (i + 8 <= n && is_ascii(p + i, 8)) {
        i += 8;
      } else {
        ++i;
      }
      continue;
    }
    size_t len = utf8_sequence(p + i, n - i);
    if (len == 0) break;
    i += len;
  }
  if (i == n) return false;
  out.reserve(n + 16);
  out.assign(reinterpret_cast<const char*>(p), i);
  while (i < n) {
    size_t len = p[i] < 0x80 ? 1 : utf8_sequence(p + i, n - i);
    if (len) {
      out.append(reinterpret_cast<const char*>(p + i), len);
      i += len;
    } else {
      out.append(kReplacement, 3);
      i += utf8_bad_prefix(p + i, n - i);
    }
  }
  return true;
}

void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// Calls `unit` with each UTF-16 code unit of the engine's UTF-8 form of a string.
template <typename F>
void for_each_unit(std::string_view s, F&& unit) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    uint32_t b = p[i];
    uint32_t c;
    if (b < 0x80) {
      c = b;
      i += 1;
    } else if (b < 0xe0 && i + 1 < n) {
      c = ((b & 0x1f) << 6) | (p[i + 1] & 0x3f);
      i += 2;
    } else if (b < 0xf0 && i + 2 < n) {
      c = ((b & 0x0f) << 12) | ((p[i + 1] & 0x3f) << 6) | (p[i + 2] & 0x3f);
      i += 3;
    } else if (i + 3 < n) {
      c = ((b & 0x07) << 18) | ((p[i + 1] & 0x3f) << 12) | ((p[i + 2] & 0x3f) << 6) | (p[i + 3] & 0x3f);
      i += 4;
      c -= 0x10000;
      if (!unit(0xd800 + (c >> 10))) return;
      c = 0xdc00 + (c & 0x3ff);
    } else {
      c = 0xfffd;
      i += 1;
    }
    if (!unit(c)) return;
  }
}

constexpr char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kBase64UrlChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Output text built in place, without zero-filling it first (outputs run to hundreds of MiB).
struct Text {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  explicit Text(size_t capacity) : data(new char[capacity + 1]) {}
  std::string_view view() const { return {data.get(), size}; }
};

Text base64_encode(const uint8_t* p, size_t n, bool url) {
  const char* table = url ? kBase64UrlChars : kBase64Chars;
  Text out((n + 2) / 3 * 4);
  char* q = out.data.get();
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
    q[0] = table[v >> 18];
    q[1] = table[(v >> 12) & 63];
    q[2] = table[(v >> 6) & 63];
    q[3] = table[v & 63];
    q += 4;
  }
  if (i < n) {
    uint32_t v = uint32_t(p[i]) << 16;
    if (i + 1 < n) v |= uint32_t(p[i + 1]) << 8;
    *q++ = table[v >> 18];
    *q++ = table[(v >> 12) & 63];
    if (i + 1 < n) {
      *q++ = table[(v >> 6) & 63];
    } else if (!url) {
      *q++ = '=';
    }
    if (!url) *q++ = '=';
  }
  out.size = static_cast<size_t>(q - out.data.get());
  return out;
}

// Values of the base64 and base64url characters; 64 for every other byte.
struct Base64Table {
  uint8_t value[256];
  constexpr Base64Table() : value{} {
    for (uint8_t& v : value) v = 64;
    for (int i = 0; i < 64; ++i) {
      value[static_cast<uint8_t>(kBase64Chars[i])] = static_cast<uint8_t>(i);
      value[static_cast<uint8_t>(kBase64UrlChars[i])] = static_cast<uint8_t>(i);
    }
  }
};
constexpr Base64Table kBase64Values;

// Decodes as Node does: characters outside both alphabets are skipped, the
// first '=' ends the data, a trailing group of 2 or 3 characters gives 1 or 2 bytes.
size_t base64_decode(std::string_view s, uint8_t* out, size_t capacity) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  size_t n = s.size(), i = 0, written = 0;
  // Whole groups of four alphabet characters, the common case, without per-byte checks.
  while (i + 4 <= n && written + 3 <= capacity) {
    uint32_t a = kBase64Values.value[p[i]], b = kBase64Values.value[p[i + 1]];
    uint32_t c = kBase64Values.value[p[i + 2]], d = kBase64Values.value[p[i + 3]];
    if ((a | b | c | d) & 64) break;
    uint32_t v = a << 18 | b << 12 | c << 6 | d;
    out[written] = static_cast<uint8_t>(v >> 16);
    out[written + 1] = static_cast<uint8_t>(v >> 8);
    out[written + 2] = static_cast<uint8_t>(v);
    written += 3;
    i += 4;
  }
  uint32_t acc = 0;
  int count = 0;
  for (; i < n; ++i) {
    if (p[i] == '=') break;
    uint32_t v = kBase64Values.value[p[i]];
    if (v == 64) continue;
    acc = (acc << 6) | v;
    if (++count == 4) {
      uint8_t group[3] = {uint8_t(acc >> 16), uint8_t(acc >> 8), uint8_t(acc)};
      for (uint8_t g : group) {
        if (written == capacity) return written;
        out[written++] = g;
      }
      acc = 0;
      count = 0;
    }
  }
  if (count >= 2) {
    acc <<= 6 * (4 - count);
    uint8_t group[2] = {uint8_t(acc >> 16), uint8_t(acc >> 8)};
    for (int k = 0; k < count - 1; ++k) {
      if (written == capacity) return written;
      out[written++] = group[k];
    }
  }
  return written;
}

int hex_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

JSValue new_string(JSContext* ctx, std::string_view s) { return JS_NewStringLen(ctx, s.data(), s.size()); }

// decode(view, start, end, encoding): the bytes [start, end) of view as a string.
JSValue js_decode(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 4) return JS_ThrowTypeError(ctx, "decode: 4 arguments expected");
  std::span<uint8_t> bytes = view_bytes(ctx, argv[0]);
  size_t end = to_size(ctx, argv[2], bytes.size());
  size_t start = to_size(ctx, argv[1], end);
  int32_t encoding = 0;
  check(JS_ToInt32(ctx, &encoding, argv[3]));
  const uint8_t* p = bytes.data() + start;
  size_t n = end - start;
  if (n == 0) return JS_NewStringLen(ctx, "", 0);

  std::string out;
  switch (encoding) {
    case kUtf8:
      if (!sanitize_utf8(p, n, out)) return JS_NewStringLen(ctx, reinterpret_cast<const char*>(p), n);
      return new_string(ctx, out);
    case kLatin1:
    case kAscii: {
      if (is_ascii(p, n)) return JS_NewStringLen(ctx, reinterpret_cast<const char*>(p), n);
      out.reserve(n * 2);
      for (size_t i = 0; i < n; ++i) append_utf8(out, encoding == kAscii ? (p[i] & 0x7f) : p[i]);
      return new_string(ctx, out);
    }
    case kUcs2: {
      out.reserve(n);
      for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t c = p[i] | (uint32_t(p[i + 1]) << 8);
        if (c >= 0xd800 && c < 0xdc00 && i + 3 < n) {
          uint32_t c2 = p[i + 2] | (uint32_t(p[i + 3]) << 8);
          if (c2 >= 0xdc00 && c2 < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (c2 - 0xdc00);
            i += 2;
          }
        }
        append_utf8(out, c);  // a lone surrogate stays one, as the engine reads it back
      }
      return new_string(ctx, out);
    }
    case kBase64:
    case kBase64Url:
      return new_string(ctx, base64_encode(p, n, encoding == kBase64Url).view());
    case kHex: {
      static constexpr char digits[] = "0123456789abcdef";
      Text hex(n * 2);
      char* q = hex.data.get();
      for (size_t i = 0; i < n; ++i) {
        q[2 * i] = digits[p[i] >> 4];
        q[2 * i + 1] = digits[p[i] & 15];
      }
      hex.size = n * 2;
      return new_string(ctx, hex.view());
    }
    default:
      return JS_ThrowRangeError(ctx, "unknown encoding %d", encoding);
  }
}

// Bytes of the UTF-8 form that fit in `room` without cutting a character.
size_t utf8_fit(std::string_view s, size_t room) {
  if (s.size() <= room) return s.size();
  size_t n = room;
  while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xc0) == 0x80) --n;
  return n;
}

// Writes the engine's UTF-8 form as well-formed UTF-8: lone surrogates become U+FFFD.
void copy_utf8(const char* from, size_t n, uint8_t* to) {
  std::memcpy(to, from, n);
  for (size_t i = 0; i + 2 < n; ++i)
    if (to[i] == 0xed && to[i + 1] >= 0xa0) std::memcpy(to + i, kReplacement, 3), i += 2;
}

// write(view, string, offset, length, encoding): bytes written.
JSValue js_write(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 5) return JS_ThrowTypeError(ctx, "write: 5 arguments expected");
  std::span<uint8_t> bytes = view_bytes(ctx, argv[0]);
  Utf8 text(ctx, argv[1]);
  size_t offset = to_size(ctx, argv[2], bytes.size());
  size_t room = to_size(ctx, argv[3], bytes.size() - offset);
  int32_t encoding = 0;
  check(JS_ToInt32(ctx, &encoding, argv[4]));
  uint8_t* out = bytes.data() + offset;
  size_t written = 0;
  if (room == 0) return JS_NewInt32(ctx, 0);
  switch (encoding) {
    case kUtf8: {
      written = utf8_fit(text.view(), room);
      copy_utf8(text.text, written, out);
      break;
    }
    case kLatin1:
    case kAscii:
      for_each_unit(text.view(), [&](uint32_t unit) {
        if (written == room) return false;
        out[written++] = static_cast<uint8_t>(unit);
        return true;
      });
      break;
    case kUcs2:
      for_each_unit(text.view(), [&](uint32_t unit) {
        if (written + 2 > room) return false;
        out[written++] = static_cast<uint8_t>(unit);
        out[written++] = static_cast<uint8_t>(unit >> 8);
        return true;
      });
      break;
    case kBase64:
    case kBase64Url:
      written = base64_decode(text.view(), out, room);
      break;
    case kHex: {
      std::string_view s = text.view();
      for (size_t i = 0; i + 1 < s.size() && written < room; i += 2) {
        int hi = hex_value(s[i]), lo = hex_value(s[i + 1]);
        if (hi < 0 || lo < 0) break;
        out[written++] = static_cast<uint8_t>(hi << 4 | lo);
      }
      break;
    }
    default:
      return JS_ThrowRangeError(ctx, "unknown encoding %d", encoding);
  }
  return JS_NewInt64(ctx, static_cast<int64_t>(written));
}

// utf8Length(string): bytes of its UTF-8 form.
JSValue js_utf8_length(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 1) return JS_NewInt32(ctx, 0);
  Utf8 text(ctx, argv[0]);
  return JS_NewInt64(ctx, static_cast<int64_t>(text.size));
}

// compare(a, b, aStart, aEnd, bStart, bEnd): -1, 0 or 1 as memcmp orders the ranges.
JSValue js_compare(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 6) return JS_ThrowTypeError(ctx, "compare: 6 arguments expected");
  std::span<uint8_t> a = view_bytes(ctx, argv[0]);
  std::span<uint8_t> b = view_bytes(ctx, argv[1]);
  size_t a_end = to_size(ctx, argv[3], a.size());
  size_t a_start = to_size(ctx, argv[2], a_end);
  size_t b_end = to_size(ctx, argv[5], b.size());
  size_t b_start = to_size(ctx, argv[4], b_end);
  size_t n_a = a_end - a_start, n_b = b_end - b_start;
  size_t n = std::min(n_a, n_b);
  int r = n ? std::memcmp(a.data() + a_start, b.data() + b_start, n) : 0;
  if (r == 0) r = n_a < n_b ? -1 : (n_a > n_b ? 1 : 0);
  return JS_NewInt32(ctx, r < 0 ? -1 : (r > 0 ? 1 : 0));
}

// indexOf(haystack, needle, from): first index of needle's bytes at or after from, or -1.
JSValue js_index_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 3) return JS_ThrowTypeError(ctx, "indexOf: 3 arguments expected");
  std::span<uint8_t> hay = view_bytes(ctx, argv[0]);
  std::span<uint8_t> needle = view_bytes(ctx, argv[1]);
  size_t from = to_size(ctx, argv[2], SIZE_MAX);
  if (needle.size() == 0) return JS_NewInt64(ctx, static_cast<int64_t>(std::min(from, hay.size())));
  if (from >= hay.size() || hay.size() - from < needle.size()) return JS_NewInt32(ctx, -1);
  std::string_view h(reinterpret_cast<const char*>(hay.data()), hay.size());
  std::string_view n(reinterpret_cast<const char*>(needle.data()), needle.size());
  size_t at = h.find(n, from);
  return JS_NewInt64(ctx, at == std::string_view::npos ? -1 : static_cast<int64_t>(at));
}

const JSCFunctionListEntry kBufferFunctions[] = {
    function_entry("decode", 4, guarded<js_decode>),
    function_entry("write", 5, guarded<js_write>),
    function_entry("utf8Length", 1, guarded<js_utf8_length>),
    function_entry("compare", 6, guarded<js_compare>),
    function_entry("indexOf", 3, guarded<js_index_of>),
};

}  // namespace

JSValue init_buffer_binding(JSContext* ctx) {
  return new_binding(ctx, kBufferFunctions);
}

}  // namespace norv
