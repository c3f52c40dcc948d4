/*
 * Builds Node's argument errors from native code by reading the nodeErrors table that
 * internal/errors exports. Each entry pairs an error class name with a message that is either text
 * or a function of the code's arguments. new_node_error looks up the entry, calls the message
 * function with the given arguments when there is one, and makes the error with that class and an
 * own code. The throw_ helpers wrap it, and validate_integer picks between the two codes Node's
 * validateInteger uses.
 */
#include "engine/node_errors.h"

#include <cmath>

#include "builtins/builtins.h"
#include "engine/js_value.h"

namespace norv {
namespace {

// Number.MAX_SAFE_INTEGER, 2^53 - 1: the widest range in which every integer is exact as a double.
constexpr double kMaxSafeInteger = 9007199254740991.0;

// internal/errors' export `name`; throws ScriptException.
Value errors_export(JSContext* ctx, const char* name) {
  Value errors = take(ctx, require_builtin(ctx, "internal/errors"));
  return take(ctx, JS_GetPropertyStr(ctx, errors.v, name));
}

Value new_text(JSContext* ctx, std::string_view text) {
  return take(ctx, JS_NewStringLen(ctx, text.data(), text.size()));
}

// Any class name other than these two, including an entry without one, gives a plain Error.
ErrorKind kind_named(std::string_view name) {
  if (name == "TypeError") return ErrorKind::TypeError;
  if (name == "RangeError") return ErrorKind::RangeError;
  return ErrorKind::Error;
}

}  // namespace

std::string describe_received(JSContext* ctx, JSValueConst value) {
  Value describe = errors_export(ctx, "describeReceived");
  Value text = take(ctx, JS_Call(ctx, describe.v, JS_UNDEFINED, 1, &value));
  return to_text(ctx, text.v);
}

JSValue new_node_error(JSContext* ctx, const char* code, std::initializer_list<JSValueConst> args) {
  return guard(ctx, [&] {
    Value table = errors_export(ctx, "nodeErrors");
    Value entry = take(ctx, JS_GetPropertyStr(ctx, table.v, code));
    Value kind = take(ctx, JS_GetPropertyUint32(ctx, entry.v, 0));
    Value message = take(ctx, JS_GetPropertyUint32(ctx, entry.v, 1));
    if (JS_IsFunction(ctx, message.v))
      message = take(ctx, JS_Call(ctx, message.v, JS_UNDEFINED, static_cast<int>(args.size()),
                                  const_cast<JSValueConst*>(args.begin())));
    return new_error(ctx, to_text(ctx, message.v), code, kind_named(to_text(ctx, kind.v)));
  });
}

JSValue throw_node_error(JSContext* ctx, const char* code, std::initializer_list<JSValueConst> args) {
  JSValue error = new_node_error(ctx, code, args);
  // When the error could not be made, the engine's exception is already pending, so it is returned
  // rather than thrown again.
  if (JS_IsException(error)) return error;
  return JS_Throw(ctx, error);
}

JSValue throw_invalid_arg_type(JSContext* ctx, std::string_view name, std::string_view type, JSValueConst value) {
  return guard(ctx, [&] {
    Value name_value = new_text(ctx, name), type_value = new_text(ctx, type);
    return throw_node_error(ctx, "ERR_INVALID_ARG_TYPE", {name_value.v, type_value.v, value});
  });
}

JSValue throw_out_of_range(JSContext* ctx, std::string_view name, std::string_view range, JSValueConst value) {
  return guard(ctx, [&] {
    Value name_value = new_text(ctx, name), range_value = new_text(ctx, range);
    return throw_node_error(ctx, "ERR_OUT_OF_RANGE", {name_value.v, range_value.v, value});
  });
}

JSValue validate_integer(JSContext* ctx, std::string_view name, JSValueConst value) {
  if (!JS_IsNumber(value)) return throw_invalid_arg_type(ctx, name, "number", value);
  double number = 0;
  check(JS_ToFloat64(ctx, &number, value));
  // NaN and the infinities fail isfinite; 1.5 fails because trunc gives 1. Both get the "an
  // integer" range.
  if (!std::isfinite(number) || number != std::trunc(number)) return throw_out_of_range(ctx, name, "an integer", value);
  // Only finite integers reach here: 9007199254740992 (2^53) is outside and gets the range spelled
  // out.
  if (number < -kMaxSafeInteger || number > kMaxSafeInteger)
    return throw_out_of_range(ctx, name, ">= -9007199254740991 && <= 9007199254740991", value);
  return JS_UNDEFINED;
}

}  // namespace norv
