// Precompiled modules: the engine's bytecode for a packed module, stored by
// the packing tool in an extra archive entry beside the module's source. The
// entry records the runtime build it was made for; any other build ignores it
// and compiles the source, which always stays packed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quickjs.h"

namespace norv {

// The entry holding a module's bytecode: its name behind a byte no module
// name starts with (module names start with "/").
std::string bytecode_entry_name(std::string_view module_name);

// This build's stamp: engine version, build id, pointer size and byte order.
std::string bytecode_stamp();

// The text a CommonJS module runs as: its source inside the module function.
std::string common_js_function_text(std::string_view source);

// Compiles a module as the runtime would and gives the entry's content (free
// of NUL bytes, since entries reach the runtime as NUL-terminated strings).
// An ES module's imports must resolve to something in `ctx`; only their names
// are stored. nullopt with the engine's exception pending on a syntax error.
std::optional<std::string> precompile_module(JSContext* ctx, std::string_view source,
                                             const std::string& file_name, bool es_module,
                                             std::string_view stamp);

struct Precompiled {
  bool es_module = false;
  std::string file_name;
  std::string bytecode;
};

// Reads an entry's content: nullopt when it is damaged or made for another
// stamp.
std::optional<Precompiled> read_precompiled(std::string_view content, std::string_view stamp);

}  // namespace norv
