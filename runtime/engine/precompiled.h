// Precompiled modules: the engine's bytecode for a packed module, stored by
// the packing tool in an extra archive entry beside the module's source. One
// more entry, the pack's bytecode marker, records the runtime build the
// bytecode was made for; any other build ignores every bytecode entry and
// compiles the sources, which always stay packed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quickjs.h"

namespace norv {

// The entry holding a module's bytecode: its name behind a byte no module
// name starts with (module names start with "/").
std::string bytecode_entry_name(std::string_view module_name);

// The marker entry of a pack holding bytecode, for the pack's root ("/"):
// behind another such byte, so it is neither a module nor a module's bytecode.
std::string bytecode_marker_name(std::string_view root);

// This build's stamp, the marker's content: engine version, build id, pointer
// size and byte order.
std::string bytecode_stamp();

// The text a CommonJS module runs as: its source inside the module function.
std::string common_js_function_text(std::string_view source);

// Compiles a module as the runtime would and gives the entry's content.
// An ES module's imports must resolve to something in `ctx`; only their names
// are stored. nullopt with the engine's exception pending on a syntax error.
std::optional<std::string> precompile_module(JSContext* ctx, std::string_view source,
                                             const std::string& file_name, bool es_module);

// An entry's parts, viewing the entry's content.
struct Precompiled {
  bool es_module = false;
  bool reads_import_meta = false;  // an ES module whose source may read import.meta
  std::string_view file_name;
  std::string_view bytecode;
};

// Reads an entry's content: nullopt when it is damaged.
std::optional<Precompiled> read_precompiled(std::string_view content);

}  // namespace norv
