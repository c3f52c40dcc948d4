/*
 * Builds Node's system-call error from a libuv code. The message is assembled from libuv's name
 * and description plus the optional syscall, path and dest. It is then set on a fresh Error
 * together with errno, code and the optional fields.
 */
#include "engine/system_error.h"

#include <string>

#include <uv.h>

namespace norv {

JSValue make_system_error(JSContext* ctx, int uv_code, const char* syscall, const char* path,
                          const char* dest) {
  const char* code = uv_err_name(uv_code);
  std::string message = code;
  message += ": ";
  // For ENOENT with syscall "open" and path "x" this builds "ENOENT: no such file or directory,
  // open 'x'"; a dest adds " -> 'y'".
  message += uv_strerror(uv_code);
  if (syscall) {
    message += ", ";
    message += syscall;
  }
  if (path) {
    message += " '";
    message += path;
    message += "'";
  }
  if (dest) {
    message += " -> '";
    message += dest;
    message += "'";
  }
  JSValue error = JS_NewError(ctx);
  // When JS_NewError fails, its exception is left pending, so it is passed on as is.
  if (JS_IsException(error)) return error;
  // message is not enumerable, as with `new Error(message)`; the rest are.
  JS_DefinePropertyValueStr(ctx, error, "message",
                            JS_NewStringLen(ctx, message.data(), message.size()),
                            JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  JS_DefinePropertyValueStr(ctx, error, "errno", JS_NewInt32(ctx, uv_code), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, error, "code", JS_NewString(ctx, code), JS_PROP_C_W_E);
  if (syscall)
    JS_DefinePropertyValueStr(ctx, error, "syscall", JS_NewString(ctx, syscall), JS_PROP_C_W_E);
  if (path) JS_DefinePropertyValueStr(ctx, error, "path", JS_NewString(ctx, path), JS_PROP_C_W_E);
  if (dest) JS_DefinePropertyValueStr(ctx, error, "dest", JS_NewString(ctx, dest), JS_PROP_C_W_E);
  return error;
}

JSValue throw_system_error(JSContext* ctx, int uv_code, const char* syscall, const char* path,
                           const char* dest) {
  JSValue error = make_system_error(ctx, uv_code, syscall, path, dest);
  if (JS_IsException(error)) return error;
  return JS_Throw(ctx, error);
}

}  // namespace norv
