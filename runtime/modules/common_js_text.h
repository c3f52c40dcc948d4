// The text a CommonJS module's source is wrapped in, shared by the loader and
// the packing tool's compiler, which must compile exactly what the loader would.
#pragma once

namespace norv {

// The text a CommonJS module's source is wrapped in; stack columns on the first
// line are shifted by the opening's length. Not "(function ...": an opening
// parenthesis makes the parser scan the whole module ahead for an arrow
// function before parsing it for real.
inline constexpr char kCommonJsOpening[] = "0, function (exports, require, module, __filename, __dirname) {";

}  // namespace norv
