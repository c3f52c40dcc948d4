// internalBinding('module'): what the module built-in needs of the runtime:
// the names of the built-ins, require functions for createRequire, what every
// module object shares (Module.prototype) and require.cache, compiling for
// module._compile, and the switch that makes loading consult Module._extensions.
#include "builtins/builtins.h"
#include "engine/js_value.h"
#include "modules/common_js_modules.h"
#include "modules/module_records.h"

namespace norv {
namespace {

JSValue js_builtin_names(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  Value list = take(ctx, JS_NewArray(ctx));
  uint32_t index = 0;
  for (const std::string& name : builtin_names())
    check(JS_DefinePropertyValueUint32(ctx, list.v, index++, JS_NewStringLen(ctx, name.data(), name.size()),
                                       JS_PROP_C_W_E));
  return list.release();
}

// (path): the require of a module in the file `path`, absolute; null outside the app's folder.
JSValue js_create_require(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return require_for_path(ctx, to_text(ctx, argc > 0 ? argv[0] : JS_UNDEFINED));
}

JSValue js_module_prototype(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_DupValue(ctx, modules_of(ctx).module_prototype);
}

JSValue js_cache(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_DupValue(ctx, modules_of(ctx).require_cache);
}

// (content, filename), strings: the wrapper function of a CommonJS source.
JSValue js_compile(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  return compile_module_wrapper(ctx, to_text(ctx, argv[0]), to_text(ctx, argv[1]));
}

// (Module, extensions, defaults): Module._extensions, and its first handlers
// by extension, _load and require.
JSValue js_enable_hooks(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  enable_require_hooks(ctx, argv[0], argv[1], argv[2]);
  return JS_UNDEFINED;
}

// (path, id): require(id) as the module in `path` would, past Module._load.
JSValue js_load(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  return require_without_hooks(ctx, to_text(ctx, argv[0]), argv[1]);
}

JSValue js_sync_builtin_exports(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  sync_builtin_facades(ctx);
  return JS_UNDEFINED;
}

const JSCFunctionListEntry kFunctions[] = {
    function_entry("modulePrototype", 0, guarded<js_module_prototype>),
    function_entry("cache", 0, guarded<js_cache>),
    function_entry("compile", 2, guarded<js_compile>),
    function_entry("enableHooks", 3, guarded<js_enable_hooks>),
    function_entry("load", 2, guarded<js_load>),
    function_entry("syncBuiltinExports", 0, guarded<js_sync_builtin_exports>),
    function_entry("builtinNames", 0, guarded<js_builtin_names>),
    function_entry("createRequire", 1, guarded<js_create_require>),
};

}  // namespace

JSValue init_module_binding(JSContext* ctx) { return new_binding(ctx, kFunctions); }

}  // namespace norv
