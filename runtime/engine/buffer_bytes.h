// The bytes of an ArrayBuffer or a typed array, for native halves that read
// or fill what scripts pass them. DataViews arrive as Uint8Arrays over the
// same memory: the JavaScript halves make them.
//
// The span is valid until script code runs again: any call into the engine
// may detach or free the buffer.
#pragma once

#include <cstdint>
#include <span>

#include "quickjs.h"

namespace norv {

// The range of its buffer a typed array looks at. Throws ScriptException, the
// engine's TypeError pending, for anything else and for a detached buffer.
std::span<uint8_t> view_bytes(JSContext* ctx, JSValueConst view);

// view_bytes, or all of an ArrayBuffer or SharedArrayBuffer. For anything else,
// a detached ArrayBuffer included, the TypeError is the typed array's.
std::span<uint8_t> bytes_of(JSContext* ctx, JSValueConst value);

}  // namespace norv
