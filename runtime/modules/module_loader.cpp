/*
 * Connects the module parts for a run: installing the hooks, running the main module as CommonJS
 * or as an ES module, and releasing held values at shutdown. run_main stores the main module's
 * name in the shared state, where main_is_es_module looks it up.
 */
#include "modules/module_loader.h"

#include "engine/js_value.h"
#include "modules/common_js_modules.h"
#include "modules/es_module_hooks.h"
#include "modules/module_records.h"

namespace norv {
namespace {

JSValue run_main(Runtime& r, const std::string& name) {
  JSContext* ctx = r.context;
  ModulesState& s = *r.modules;
  s.main_name = main_module_name(s.source, name);
  ModuleRecord* m = find_module(s, s.main_name);
  if (!m) {
    // Nothing requires the main module: name what was looked for instead.
    return throw_error(ctx, "Cannot find module '" + main_looked_for(s.source, s.main_name) + "'");
  }
  if (!m->es_module) return run_common_js(ctx, *m, nullptr);
  if (!compile_es_module(ctx, *m)) return JS_EXCEPTION;
  m->state = ModuleRecord::State::Loaded;
  // JS_EvalFunction takes ownership of the value it is given, so the module value is duplicated
  // first.
  return JS_EvalFunction(ctx, JS_DupValue(ctx, JS_MKPTR(JS_TAG_MODULE, m->engine_module)));
}

}  // namespace

void install_module_loader(Runtime& r) {
  install_es_module_hooks(r.engine);
  install_common_js(r.context, *r.modules);
}

JSValue run_main_module(Runtime& r, const std::string& name) {
  return guard(r.context, [&] { return run_main(r, name); });
}

bool main_is_es_module(const Runtime& r) {
  auto main = r.modules->records.find(r.modules->main_name);
  return main != r.modules->records.end() && main->second->es_module;
}

void free_modules(Runtime& r) {
  if (!r.modules) return;
  JSContext* ctx = r.context;
  ModulesState& s = *r.modules;
  for (auto& [name, m] : s.records) {
    JS_FreeValue(ctx, m->module_object);
    m->module_object = JS_UNDEFINED;
    release_source(*m);
    release_bytecode(*m);
  }
  JS_FreeValue(ctx, s.require_cache);
  s.require_cache = JS_UNDEFINED;
  if (JS_IsObject(s.require_prototype))
    JS_DefinePropertyValueStr(ctx, s.require_prototype, "main", JS_UNDEFINED, JS_PROP_C_W_E);
  for (JSAtom atom : s.module_keys) JS_FreeAtom(ctx, atom);
  s.module_keys.clear();
  // Each value is reset to undefined, so a second call frees nothing twice.
  for (JSValue* v : {&s.module_prototype, &s.require_prototype, &s.extensions, &s.default_handlers, &s.module_class}) {
    JS_FreeValue(ctx, *v);
    *v = JS_UNDEFINED;
  }
}

}  // namespace norv
