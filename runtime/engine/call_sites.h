// The call sites Error.prepareStackTrace receives, made from the engine's frame lines.
#pragma once

#include <string>

#include "quickjs.h"

namespace norv {

// An array of CallSite objects, one for each "    at ..." line of `frames`;
// JS_EXCEPTION with the error pending when making them failed.
JSValue new_call_sites(JSContext* ctx, const std::string& frames);

}  // namespace norv
