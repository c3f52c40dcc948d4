// What the runtime keeps of the engine's originals, captured before any script
// runs, so that a script replacing globals or prototypes cannot change what the
// runtime does.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "quickjs.h"

namespace norv {

struct Primordials {
  std::vector<std::pair<std::string, JSAtom>> symbols;  // "toPrimitive" -> Symbol.toPrimitive
  JSValue error_constructor = JS_UNDEFINED;              // Error
  JSValue call_sites = JS_UNDEFINED;  // Error.prepareStackTrace's call site maker, made on first use
};

// The Primordials of the runtime `ctx` belongs to; nullptr before they are captured.
Primordials* primordials_of(JSContext* ctx);

// Captures the originals of `ctx` into `p`, which must outlive the engine's use
// of them; well_known_symbol() answers from it from now on.
void capture_primordials(JSContext* ctx, Primordials& p);

// The original Error constructor (a new reference), or the global one in a
// context whose originals were not captured.
JSValue original_error_constructor(JSContext* ctx);

// Releases what capture_primordials took.
void free_primordials(JSContext* ctx, Primordials& p);

// The name captured_symbol() knows Symbol.for('nodejs.util.inspect.custom') by.
inline constexpr char kInspectCustom[] = "nodejs.util.inspect.custom";

// The captured Symbol[name] as a new atom, or JS_ATOM_NULL when nothing was
// captured under that name.
JSAtom captured_symbol(JSContext* ctx, const char* name);

}  // namespace norv
