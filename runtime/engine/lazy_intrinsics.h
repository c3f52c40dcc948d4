// The engine's intrinsics that a start seldom needs (dates, maps and sets,
// typed arrays and their buffers, proxies, weak references) are made when a script first reaches for
// one of their globals: making them was close to a fifth of a hello world.
#pragma once

#include "quickjs.h"

namespace norv {

// A context with every intrinsic of JS_NewContext, those above still to be
// made; nullptr when memory runs out.
JSContext* new_context(JSRuntime* rt);

// Makes whatever is still to be made, for code that creates such objects
// through the engine's C functions (an ArrayBuffer, a Uint8Array) without
// reading a global first. Globals a script has already replaced stay its own.
void make_all_intrinsics(JSContext* ctx);

}  // namespace norv
