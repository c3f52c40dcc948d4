#include "modules/module_records.h"

#include <cstdlib>
#include <optional>

#include "builtins/builtins.h"
#include "engine/precompiled.h"
#include "host/host_system.h"
#include "modules/module_kind.h"

namespace norv {
namespace {

// Source blocks come from malloc: the provider's from norv_alloc, the files' from here.
void free_source(char* block) { std::free(block); }

ModuleRecord* make_module(ModulesState& s, const std::string& name, SourceText bytecode, SourceText source);

bool is_file(ModulesState& s, const std::string& name) {
  if (!s.source.packed) return module_file_exists(s.source, name);
  // An archive does not change during a run: what was found or missed once stays so.
  if (s.records.count(name)) return true;
  if (s.missing.count(name)) return false;
  // A file found is the file a lookup gives: its module is made now, from its
  // bytecode (a module with bytecode was packed with its source, which is then
  // read only if needed) or from the source just read.
  SourceText bytecode = read_module_bytecode(s.source, name);
  if (bytecode.block) return make_module(s, name, bytecode, {}) != nullptr;
  SourceText text = read_module(s.source, name);
  if (!text.block) {
    s.missing.insert(name);
    return false;
  }
  return make_module(s, name, {}, text) != nullptr;
}

const PackageJson* package_json(ModulesState& s, const std::string& folder) {
  auto found = s.packages.find(folder);
  if (found != s.packages.end()) return found->second.parsed.get();
  PackageEntry entry;
  SourceText text = read_module(s.source, (folder == "/" ? "" : folder) + "/package.json");
  if (text.block) {
    entry.parsed = std::make_unique<PackageJson>(parse_package_json(std::string_view(text.block, text.size)));
    free_source(text.block);
  }
  return s.packages.emplace(folder, std::move(entry)).first->second.parsed.get();
}

// Keeps `text` as the module's source.
void take_source(ModuleRecord& m, SourceText text) {
  std::string_view source(text.block, text.size);
  // Editors on Windows start files with a byte order mark; Node ignores it.
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  m.source_block = text.block;
  m.source = source;
}

// How the file `name` runs, by its extension and package.json files.
ModuleFormat format_of(ModulesState& s, const std::string& name) {
  if (!name.ends_with(".js")) return module_format(s.files, name);
  // Every ".js" file of a folder has the same nearest package.json.
  std::string folder = parent_folder(name);
  auto found = s.js_formats.find(folder);
  if (found != s.js_formats.end()) return found->second;
  ModuleFormat format = module_format(s.files, name);
  s.js_formats.emplace(std::move(folder), format);
  return format;
}

// Takes the module's bytecode when this build made it for what the loader
// would compile: the same file name, and the kind of module its format asks
// for (the packing tool detected the kind from the same source).
bool take_bytecode(ModuleRecord& m, SourceText entry) {
  std::optional<Precompiled> found = read_precompiled(std::string_view(entry.block, entry.size));
  const bool fits = m.format == ModuleFormat::Detect || m.format == ModuleFormat::EsModule ||
                    m.format == ModuleFormat::CommonJs;
  if (!found || !fits || found->file_name != m.file_name ||
      (m.format != ModuleFormat::Detect && found->es_module != (m.format == ModuleFormat::EsModule))) {
    free_source(entry.block);
    return false;
  }
  m.format = found->es_module ? ModuleFormat::EsModule : ModuleFormat::CommonJs;
  m.es_module = found->es_module;
  m.reads_import_meta = found->reads_import_meta;
  m.bytecode_block = entry.block;
  m.bytecode = found->bytecode;
  return true;
}

// The module in the file `name`, not made before, reading it; null when there
// is no such file. `bytecode` and `source`: its bytecode entry or its source,
// when a lookup read them already.
ModuleRecord* make_module(ModulesState& s, const std::string& name, SourceText bytecode, SourceText source) {
  auto record = std::make_unique<ModuleRecord>();
  record->name = name;
  record->file_name = module_file_name(s.source, name);
  // A source a lookup read says there was no bytecode entry.
  SourceText entry = bytecode.block || source.block ? bytecode : read_module_bytecode(s.source, name);
  if (source.block) {
    take_source(*record, source);
  } else if (!entry.block && !load_source(s, *record)) {
    s.missing.insert(name);
    return nullptr;
  }
  record->format = format_of(s, name);
  if (!entry.block || !take_bytecode(*record, entry)) {
    if (!record->source_block && !load_source(s, *record)) {
      s.missing.insert(name);
      return nullptr;
    }
    if (record->format == ModuleFormat::Detect)
      record->format = is_es_module(record->source) ? ModuleFormat::EsModule : ModuleFormat::CommonJs;
    record->es_module = record->format == ModuleFormat::EsModule;
    if (record->es_module) blank_import_attributes(const_cast<char*>(record->source.data()), record->source.size());
  }
  record->path = module_script_path(s.source, name);
  ModuleRecord* m = record.get();
  s.records_by_file.emplace(m->file_name, m);
  s.records.emplace(name, std::move(record));
  return m;
}

}  // namespace

ModulesState* make_modules_state(const char* root, ModuleProvider provider, void* user) {
  auto made = std::make_unique<ModulesState>();
  ModulesState* s = made.get();
  s->source = make_module_source(root, provider, user);
  s->files.is_file = [s](const std::string& name) { return is_file(*s, name); };
  s->files.package_json = [s](const std::string& folder) { return package_json(*s, folder); };
  s->files.is_builtin = [](std::string_view name) { return is_builtin(name); };
  s->files.backslash_separates = backslash_separates();
  return made.release();
}

void free_modules_state(ModulesState* state) { delete state; }

ModuleRecord* find_module(ModulesState& s, const std::string& name) {
  auto found = s.records.find(name);
  return found != s.records.end() ? found->second.get() : make_module(s, name, {}, {});
}

bool load_source(ModulesState& s, ModuleRecord& m) {
  release_source(m);
  SourceText text = read_module(s.source, m.name);
  if (!text.block) return false;
  take_source(m, text);
  return true;
}

bool load_es_source(ModulesState& s, ModuleRecord& m) {
  if (!load_source(s, m)) return false;
  blank_import_attributes(const_cast<char*>(m.source.data()), m.source.size());
  return true;
}

void release_source(ModuleRecord& m) {
  free_source(m.source_block);
  m.source_block = nullptr;
  m.source = {};
}

void release_bytecode(ModuleRecord& m) {
  free_source(m.bytecode_block);
  m.bytecode_block = nullptr;
  m.bytecode = {};
}

JSValue read_bytecode(JSContext* ctx, ModuleRecord& m) {
  if (!m.bytecode_block) return JS_UNDEFINED;
  JSValue value = JS_ReadObject(ctx, reinterpret_cast<const uint8_t*>(m.bytecode.data()),
                                m.bytecode.size(), JS_READ_OBJ_BYTECODE);
  release_bytecode(m);
  if (JS_IsException(value)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return JS_UNDEFINED;
  }
  return value;
}

}  // namespace norv
