#include "engine/node_errors.h"

#include <cmath>

#include "console/inspect.h"
#include "engine/js_value.h"

namespace norv {
namespace {

constexpr double kMaxSafeInteger = 9007199254740991.0;

// "1_000_000_000_000" for integers beyond 2^32, as Node writes them in messages.
std::string with_separators(std::string digits) {
  size_t start = digits.starts_with('-') ? 1 : 0;
  for (size_t i = digits.size(); i > start + 3; i -= 3) digits.insert(i - 3, 1, '_');
  return digits;
}

}  // namespace

std::string describe_received(JSContext* ctx, JSValueConst value) {
  if (JS_IsNull(value)) return "null";
  if (JS_IsUndefined(value)) return "undefined";
  if (JS_IsFunction(ctx, value)) {
    Value name = take(ctx, JS_GetPropertyStr(ctx, value, "name"));
    std::string text = JS_IsString(name.v) ? to_text(ctx, name.v) : std::string();
    if (!text.empty()) return "function " + text;
  }
  if (JS_IsObject(value)) {
    Value constructor = take(ctx, JS_GetPropertyStr(ctx, value, "constructor"));
    if (JS_IsObject(constructor.v)) {
      Value name = take(ctx, JS_GetPropertyStr(ctx, constructor.v, "name"));
      std::string text = JS_IsString(name.v) ? to_text(ctx, name.v) : std::string();
      if (!text.empty()) return "an instance of " + text;
    }
    InspectOptions options;
    options.depth = -1;
    return inspect_with(ctx, value, options);
  }
  std::string inspected;
  if (JS_IsString(value)) {
    // Node cuts a long string to 25 characters before quoting it.
    std::string text = to_text(ctx, value);
    size_t end = 0;
    for (int count = 0; end < text.size() && count < 25; ++count) {
      ++end;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    if (end < text.size()) text = text.substr(0, end) + "...";
    inspected = quote_js_string(text);
  } else {
    inspected = inspect_value(ctx, value);
  }
  const char* type = JS_IsString(value)   ? "string"
                     : JS_IsNumber(value) ? "number"
                     : JS_IsBool(value)   ? "boolean"
                     : JS_IsSymbol(value) ? "symbol"
                                          : "bigint";
  return std::string("type ") + type + " (" + inspected + ")";
}

JSValue throw_invalid_arg_type(JSContext* ctx, std::string_view name, std::string_view type, JSValueConst value) {
  std::string message = "The \"" + std::string(name) + "\" argument must be of type " + std::string(type) +
                        ". Received " + describe_received(ctx, value);
  return throw_error(ctx, message, "ERR_INVALID_ARG_TYPE", ErrorKind::TypeError);
}

JSValue throw_out_of_range(JSContext* ctx, std::string_view name, std::string_view range, JSValueConst value) {
  std::string received;
  double number = 0;
  if (JS_IsNumber(value) && JS_ToFloat64(ctx, &number, value) == 0 && std::isfinite(number) &&
      number == std::trunc(number) && std::fabs(number) > 4294967296.0)
    received = with_separators(format_number(ctx, number));
  else
    received = inspect_value(ctx, value);
  std::string message = "The value of \"" + std::string(name) + "\" is out of range. It must be " +
                        std::string(range) + ". Received " + received;
  return throw_error(ctx, message, "ERR_OUT_OF_RANGE", ErrorKind::RangeError);
}

JSValue validate_integer(JSContext* ctx, std::string_view name, JSValueConst value) {
  if (!JS_IsNumber(value)) return throw_invalid_arg_type(ctx, name, "number", value);
  double number = 0;
  check(JS_ToFloat64(ctx, &number, value));
  if (!std::isfinite(number) || number != std::trunc(number)) return throw_out_of_range(ctx, name, "an integer", value);
  if (number < -kMaxSafeInteger || number > kMaxSafeInteger)
    return throw_out_of_range(ctx, name, ">= -9007199254740991 && <= 9007199254740991", value);
  return JS_UNDEFINED;
}

}  // namespace norv
