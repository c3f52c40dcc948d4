#include "module_bytecode.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "ends_with.h"
#include "engine/precompiled.h"
#include "modules/module_kind.h"
#include "quickjs.h"

namespace norv {
namespace {

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) throw std::runtime_error("Could not find file " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int init_nothing(JSContext*, JSModuleDef*) { return 0; }

// Compiling an ES module loads what it imports; here each import is an empty
// stand-in, since only the import's name goes into the bytecode.
JSModuleDef* stand_in_module(JSContext* ctx, const char* name, void*) {
  return JS_NewCModule(ctx, name, init_nothing);
}

struct FreeEngine {
  void operator()(JSRuntime* rt) const { JS_FreeRuntime(rt); }
  void operator()(JSContext* ctx) const { JS_FreeContext(ctx); }
};

}  // namespace

std::vector<BytecodeEntry> precompile_modules(const std::vector<ModuleRecord>& records) {
  std::unique_ptr<JSRuntime, FreeEngine> rt(JS_NewRuntime());
  if (!rt) throw std::bad_alloc();
  JS_SetModuleLoaderFunc(rt.get(), nullptr, stand_in_module, nullptr);
  std::unique_ptr<JSContext, FreeEngine> ctx(JS_NewContext(rt.get()));
  if (!ctx) throw std::bad_alloc();
  std::vector<BytecodeEntry> entries;
  for (const ModuleRecord& record : records) {
    if (record.asset || !ends_with(record.path, ".js")) continue;
    std::string source = read_whole(record.path);
    // As the runtime reads a module: no byte order mark, import attributes blanked.
    if (source.starts_with("\xEF\xBB\xBF")) source.erase(0, 3);
    const bool es_module = is_es_module(source);
    if (es_module) blank_import_attributes(source.data(), source.size());
    // As the runtime names a packed module in stack traces: "lib/util.js".
    const std::string file_name = record.name.substr(1) + ".js";
    std::optional<std::string> content =
        precompile_module(ctx.get(), source, file_name, es_module);
    if (!content) {
      JS_FreeValue(ctx.get(), JS_GetException(ctx.get()));
      continue;
    }
    entries.push_back({bytecode_entry_name(record.name), std::move(*content)});
  }
  // The marker first: a runtime reads it once to learn whether any entry is its own.
  if (!entries.empty()) entries.insert(entries.begin(), {bytecode_marker_name("/"), bytecode_stamp()});
  return entries;
}

}  // namespace norv
