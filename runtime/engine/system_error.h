// Node's errors for failed system calls: "ENOENT: no such file or directory,
// open 'x'" with errno, code, syscall, path and dest, from a libuv error code.
#pragma once

#include "quickjs.h"

namespace norv {

// A new Error: message "<code>: <description>, <syscall> '<path>' -> '<dest>'"
// (the path parts only when given), and the properties Node sets, in its order.
// `uv_code` is libuv's negative error number, which is what Node shows as errno.
JSValue make_system_error(JSContext* ctx, int uv_code, const char* syscall,
                          const char* path = nullptr, const char* dest = nullptr);

// Throws make_system_error(...); returns JS_EXCEPTION.
JSValue throw_system_error(JSContext* ctx, int uv_code, const char* syscall,
                           const char* path = nullptr, const char* dest = nullptr);

}  // namespace norv
