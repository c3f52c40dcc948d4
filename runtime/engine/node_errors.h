// Node's errors for bad arguments, with its codes and exact messages, for
// native functions that check what scripts pass them. The codes, messages and
// error classes are kept once, in js/internal/errors.js (loaded on first use):
// these make the same errors from native code.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "quickjs.h"

namespace norv {

// How Node's messages name a received value: "type string ('abc')",
// "an instance of Object", "function f", "null".
std::string describe_received(JSContext* ctx, JSValueConst value);

// Node's error `code` from the arguments its message takes, as Node's
// JavaScript passes them: new_node_error(ctx, "ERR_INVALID_ARG_TYPE", {name,
// type, value}). A plain TypeError, RangeError or Error (as the code's class
// is) with the message and an own `code`; JS_EXCEPTION when it cannot be made.
// `code` is one internal/errors lists.
JSValue new_node_error(JSContext* ctx, const char* code, std::initializer_list<JSValueConst> args);

// Throws new_node_error(...); always JS_EXCEPTION.
JSValue throw_node_error(JSContext* ctx, const char* code, std::initializer_list<JSValueConst> args);

// TypeError [ERR_INVALID_ARG_TYPE]: The "code" argument must be of type number. Received ...
JSValue throw_invalid_arg_type(JSContext* ctx, std::string_view name, std::string_view type, JSValueConst value);

// RangeError [ERR_OUT_OF_RANGE]: The value of "code" is out of range. It must be an integer. Received 1.5
JSValue throw_out_of_range(JSContext* ctx, std::string_view name, std::string_view range, JSValueConst value);

// Node's validateInteger for a number within the safe integers: JS_EXCEPTION
// with Node's error when `value` is not one, else undefined.
JSValue validate_integer(JSContext* ctx, std::string_view name, JSValueConst value);

}  // namespace norv
