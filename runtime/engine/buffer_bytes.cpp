#include "engine/buffer_bytes.h"

#include "engine/js_value.h"

namespace norv {
namespace {

// Bytes [offset, offset + length) of `buffer`, whose reference this takes.
std::span<uint8_t> range_of(JSContext* ctx, JSValue buffer, size_t offset, size_t length) {
  Value held = take(ctx, buffer);
  size_t size = 0;
  uint8_t* data = JS_GetArrayBuffer(ctx, &size, held.v);
  // An empty buffer made over no memory has no pointer, and is no error.
  if (!data && JS_HasException(ctx)) throw ScriptException();
  return {data + offset, length};
}

}  // namespace

std::span<uint8_t> view_bytes(JSContext* ctx, JSValueConst view) {
  size_t offset = 0, length = 0;
  JSValue buffer = JS_GetTypedArrayBuffer(ctx, view, &offset, &length, nullptr);
  return range_of(ctx, buffer, offset, length);
}

std::span<uint8_t> bytes_of(JSContext* ctx, JSValueConst value) {
  // Views first: callers mostly pass Buffers, which then cost no thrown error.
  size_t offset = 0, length = 0;
  JSValue buffer = JS_GetTypedArrayBuffer(ctx, value, &offset, &length, nullptr);
  if (!JS_IsException(buffer)) return range_of(ctx, buffer, offset, length);
  Value not_a_view(ctx, JS_GetException(ctx));
  size_t size = 0;
  uint8_t* data = JS_GetArrayBuffer(ctx, &size, value);
  if (data || !JS_HasException(ctx)) return {data, size};
  JS_FreeValue(ctx, JS_GetException(ctx));
  JS_Throw(ctx, not_a_view.release());
  throw ScriptException();
}

}  // namespace norv
