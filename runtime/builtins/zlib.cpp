// Native half of `zlib`: zlib's streams behind a handle, fed whole chunks at a
// time, and crc32. Each call consumes all the input it is given and returns
// all the output that gives, so a one-shot call and a stream share the code;
// the JavaScript half cuts output into chunks and makes Node's errors.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "engine/buffer_bytes.h"
#include "engine/js_value.h"

namespace norv {
namespace {

// Node's mode numbers (zlib.constants.DEFLATE ...).
enum Mode { kDeflate = 1, kInflate, kGzip, kGunzip, kDeflateRaw, kInflateRaw, kUnzip };

struct ZStream {
  z_stream z{};
  int mode = 0;
  bool open = false;
  bool ended = false;         // the compressed stream has ended (inflate side)
  bool gzip_member = false;   // unzip found gzip rather than zlib
  std::vector<uint8_t> dictionary;

  bool deflating() const { return mode == kDeflate || mode == kGzip || mode == kDeflateRaw; }
  void close() {
    if (!open) return;
    if (deflating()) deflateEnd(&z);
    else inflateEnd(&z);
    open = false;
  }
  ~ZStream() { close(); }
};

JSClassID zstream_class_id = 0;

void finalize_zstream(JSRuntime*, JSValue value) {
  delete static_cast<ZStream*>(JS_GetOpaque(value, zstream_class_id));
}

ZStream& zstream_of(JSContext* ctx, JSValueConst value) {
  auto* z = static_cast<ZStream*>(JS_GetOpaque2(ctx, value, zstream_class_id));
  if (!z) throw ScriptException();
  return *z;
}

int init_stream(ZStream& s, int level, int window_bits, int mem_level, int strategy) {
  switch (s.mode) {
    case kDeflate: return deflateInit2(&s.z, level, Z_DEFLATED, window_bits, mem_level, strategy);
    case kGzip: return deflateInit2(&s.z, level, Z_DEFLATED, window_bits + 16, mem_level, strategy);
    // zlib refuses a raw window of 8 bits; 9 reads and writes the same streams.
    case kDeflateRaw:
      return deflateInit2(&s.z, level, Z_DEFLATED, -(window_bits == 8 ? 9 : window_bits), mem_level, strategy);
    case kInflate: return inflateInit2(&s.z, window_bits);
    case kGunzip: return inflateInit2(&s.z, window_bits + 16);
    case kInflateRaw: return inflateInit2(&s.z, -window_bits);
    case kUnzip: return inflateInit2(&s.z, window_bits + 32);
  }
  return Z_STREAM_ERROR;
}

int set_dictionary(ZStream& s) {
  if (s.dictionary.empty()) return Z_OK;
  return deflateSetDictionary(&s.z, s.dictionary.data(), static_cast<uInt>(s.dictionary.size()));
}

// zlibNew(mode, level, windowBits, memLevel, strategy, dictionary?).
JSValue js_zlib_new(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  auto s = std::make_unique<ZStream>();
  s->mode = int32_arg(ctx, argc, argv, 0);
  int level = int32_arg(ctx, argc, argv, 1), window_bits = int32_arg(ctx, argc, argv, 2);
  int mem_level = int32_arg(ctx, argc, argv, 3), strategy = int32_arg(ctx, argc, argv, 4);
  if (argc > 5 && !JS_IsUndefined(argv[5])) {
    std::span<uint8_t> d = bytes_of(ctx, argv[5]);
    s->dictionary.assign(d.begin(), d.end());
  }
  int status = init_stream(*s, level, window_bits, mem_level, strategy);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_OK) return throw_error(ctx, "Init error", "ERR_ZLIB_INITIALIZATION_FAILED");
  s->open = true;
  if (s->mode == kInflateRaw && !s->dictionary.empty()) {
    inflateSetDictionary(&s->z, s->dictionary.data(), static_cast<uInt>(s->dictionary.size()));
  } else if (s->deflating() && s->mode != kGzip && set_dictionary(*s) != Z_OK) {
    return throw_error(ctx, "Failed to set dictionary", "ERR_ZLIB_INITIALIZATION_FAILED");
  }
  JSValue object = JS_NewObjectClass(ctx, static_cast<int>(zstream_class_id));
  if (JS_IsException(object)) return object;
  JS_SetOpaque(object, s.release());
  return object;
}

// Output collected in one malloc'd block, handed to an ArrayBuffer without a copy.
struct Output {
  uint8_t* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;
  ~Output() { std::free(data); }
  // Gives back what the output did not use, when that is much.
  void fit() {
    if (size == 0 || capacity - size < 64 * 1024) return;
    if (auto* fitted = static_cast<uint8_t*>(std::realloc(data, size))) {
      data = fitted;
      capacity = size;
    }
  }
  void reserve(size_t more) {
    if (capacity - size >= more) return;
    size_t want = capacity * 2 > size + more ? capacity * 2 : size + more;
    auto* grown = static_cast<uint8_t*>(std::realloc(data, want));
    if (!grown) throw std::bad_alloc();
    data = grown;
    capacity = want;
  }
};

void free_output(JSRuntime*, void*, void* ptr) { std::free(ptr); }

// Runs zlib over the whole input with `flush`. The status: 1 when the
// compressed stream ended, 0 when it wants more, zlib's negative code on error.
int run(ZStream& s, std::span<const uint8_t> input, int flush, Output& out, std::string& message) {
  static constexpr size_t kMinRoom = 16 * 1024;
  static constexpr size_t kMaxStep = size_t{1} << 30;
  static constexpr size_t kMaxGuess = size_t{64} << 20;
  if (s.mode == kUnzip && s.z.total_in == 0 && !input.empty()) s.gzip_member = input[0] == 0x1f;
  s.z.next_in = const_cast<Bytef*>(input.data());
  size_t left = input.size();
  for (;;) {
    // zlib counts in 32 bits: feed at most 1 GiB at a time.
    if (s.z.avail_in == 0 && left > 0) {
      size_t step = left < kMaxStep ? left : kMaxStep;
      s.z.avail_in = static_cast<uInt>(step);
      left -= step;
    }
    // A first guess at the room needed, kept modest for 32-bit address
    // spaces; the buffer doubles when it fills.
    size_t expect = s.deflating() ? deflateBound(&s.z, s.z.avail_in) / 2 : size_t{s.z.avail_in} * 2;
    out.reserve(expect < kMinRoom ? kMinRoom : expect > kMaxGuess ? kMaxGuess : expect);
    size_t room = out.capacity - out.size;
    if (room > kMaxStep) room = kMaxStep;
    s.z.next_out = out.data + out.size;
    s.z.avail_out = static_cast<uInt>(room);
    int step_flush = left > 0 ? Z_NO_FLUSH : flush;
    int status = s.deflating() ? deflate(&s.z, step_flush) : inflate(&s.z, step_flush);
    out.size += room - s.z.avail_out;
    bool out_full = s.z.avail_out == 0;

    if (status == Z_NEED_DICT) {
      if (s.dictionary.empty()) {
        message = "Missing dictionary";
        return Z_NEED_DICT;
      }
      if (inflateSetDictionary(&s.z, s.dictionary.data(), static_cast<uInt>(s.dictionary.size())) != Z_OK) {
        message = "Bad dictionary";
        return Z_NEED_DICT;
      }
      continue;
    }
    if (status == Z_STREAM_END) {
      if (s.deflating()) return 1;
      // After a gzip member comes another, unless the rest is zero padding;
      // after a zlib or raw stream anything is ignored.
      bool gzip = s.mode == kGunzip || (s.mode == kUnzip && s.gzip_member);
      if (gzip && s.z.avail_in > 0 && s.z.next_in[0] != 0) {
        inflateReset(&s.z);
        continue;
      }
      s.ended = true;
      return 1;
    }
    if (status == Z_BUF_ERROR) {
      if (out_full) continue;
      if (s.z.avail_in == 0 && left == 0) return 0;
      message = s.z.msg ? s.z.msg : "buffer error";
      return status;
    }
    if (status != Z_OK) {
      message = s.z.msg ? s.z.msg : zError(status);
      return status;
    }
    if (out_full || s.z.avail_in > 0 || left > 0) continue;
    if (flush == Z_FINISH && s.deflating()) continue;
    return 0;
  }
}

// zlibProcess(handle, input, flush) -> [status, output ArrayBuffer, message].
JSValue js_zlib_process(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  ZStream& s = zstream_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!s.open) return throw_error(ctx, "zlib binding closed", "ERR_ZLIB_BINDING_CLOSED");
  // Numbers first: converting one may run script code, which could free the input's memory.
  int flush = int32_arg(ctx, argc, argv, 2);
  std::span<uint8_t> input = bytes_of(ctx, argc > 1 ? argv[1] : JS_UNDEFINED);
  Output out;
  std::string message;
  int status = s.ended ? 1 : run(s, input, flush, out, message);
  out.fit();
  Value result = take(ctx, JS_NewArray(ctx));
  check(JS_SetPropertyUint32(ctx, result.v, 0, JS_NewInt32(ctx, status)));
  JSValue buffer = JS_NewArrayBuffer(ctx, out.data, out.size, free_output, nullptr, false);
  if (JS_IsException(buffer)) throw ScriptException();
  out.data = nullptr;
  check(JS_SetPropertyUint32(ctx, result.v, 1, buffer));
  if (!message.empty())
    check(JS_SetPropertyUint32(ctx, result.v, 2, JS_NewStringLen(ctx, message.data(), message.size())));
  return result.release();
}

JSValue js_zlib_reset(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  ZStream& s = zstream_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!s.open) return JS_UNDEFINED;
  s.ended = false;
  int status = s.deflating() ? deflateReset(&s.z) : inflateReset(&s.z);
  if (status == Z_OK && s.deflating() && s.mode != kGzip) status = set_dictionary(s);
  if (status != Z_OK) return throw_error(ctx, "Failed to reset stream", "ERR_ZLIB_INITIALIZATION_FAILED");
  return JS_UNDEFINED;
}

// zlibParams(handle, level, strategy) -> the output the change flushed out.
JSValue js_zlib_params(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  ZStream& s = zstream_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!s.open || !s.deflating()) return JS_UNDEFINED;
  int status = deflateParams(&s.z, int32_arg(ctx, argc, argv, 1), int32_arg(ctx, argc, argv, 2));
  if (status != Z_OK && status != Z_BUF_ERROR)
    return throw_error(ctx, "Failed to set parameters", "ERR_ZLIB_INITIALIZATION_FAILED");
  return JS_UNDEFINED;
}

JSValue js_zlib_close(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  zstream_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED).close();
  return JS_UNDEFINED;
}

// crc32(bytes, value) -> the CRC-32 continued from `value`.
JSValue js_crc32(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  uint32_t value = 0;
  check(JS_ToUint32(ctx, &value, argc > 1 ? argv[1] : JS_UNDEFINED));
  std::span<uint8_t> bytes = bytes_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  uLong crc = value;
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    uInt step = left > (1u << 30) ? (1u << 30) : static_cast<uInt>(left);
    crc = ::crc32(crc, p, step);
    p += step;
    left -= step;
  }
  return JS_NewUint32(ctx, static_cast<uint32_t>(crc));
}

const JSCFunctionListEntry kFunctions[] = {
    function_entry("zlibNew", 6, guarded<js_zlib_new>),
    function_entry("zlibProcess", 3, guarded<js_zlib_process>),
    function_entry("zlibReset", 1, guarded<js_zlib_reset>),
    function_entry("zlibParams", 3, guarded<js_zlib_params>),
    function_entry("zlibClose", 1, guarded<js_zlib_close>),
    function_entry("crc32", 2, guarded<js_crc32>),
};

}  // namespace

JSValue init_zlib_binding(JSContext* ctx) {
  return guard(ctx, [&] {
    register_class(ctx, &zstream_class_id, "ZlibStream", finalize_zstream);
    Value binding = take(ctx, new_binding(ctx, kFunctions));
    // The linked zlib's version, as Node's zlib.constants.ZLIB_VERNUM.
    check(JS_DefinePropertyValueStr(ctx, binding.v, "ZLIB_VERNUM", JS_NewInt32(ctx, ZLIB_VERNUM), 0));
    return binding.release();
  });
}

}  // namespace norv
