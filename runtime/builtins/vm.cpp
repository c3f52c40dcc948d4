// internalBinding('vm'): contexts of their own for the vm built-in, and running
// code in one. Each context is an engine realm on the runtime's engine, with the
// ECMAScript globals alone. Its global object's prototype is a link object
// whose properties are the sandbox's: a name the script reads and does not
// declare is read from the sandbox, live, and one it assigns without declaring
// is written there. Names the script declares (var, function) are own
// properties of the global; js/vm.js copies them to the sandbox after each run.
//
//   makeContext(sandbox) -> context         a new realm linked to `sandbox`
//   globalOf(context) -> the realm's global object
//   compile(code, filename)                 throws the script's syntax error, if any
//   run(context | undefined, code, filename, timeoutMs) -> completion value
//       runs `code` as a script in `context`, or in the runtime's own realm;
//       timeoutMs > 0 stops it with ERR_SCRIPT_EXECUTION_TIMEOUT.
#include <uv.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "at_scope_exit.h"
#include "core/runtime.h"
#include "engine/js_value.h"
#include "loop/signal_events.h"

namespace norv {
namespace {

JSClassID context_class_id;
JSClassID link_class_id;

// A context object's state. The realm is owned through `keeper`, a function
// made in it: the engine counts and marks a function's realm, so that a realm
// whose objects are only reachable from itself is collected with them.
struct VmContext {
  JSContext* realm = nullptr;
  JSValue keeper = JS_UNDEFINED;
};

// The global object's prototype: the sandbox, and the global it serves.
struct Link {
  JSValue sandbox = JS_UNDEFINED;
  JSValue global = JS_UNDEFINED;
  int depth = 0;  // lookups through the link under way, one inside another
};

// A sandbox that inherits from its own global would send a lookup round the
// link for ever: past this depth the link has nothing.
constexpr int kMaxLinkDepth = 64;

void finalize_context(JSRuntime* rt, JSValue value) {
  auto* c = static_cast<VmContext*>(JS_GetOpaque(value, context_class_id));
  if (!c) return;
  JS_FreeValueRT(rt, c->keeper);
  delete c;
}

void mark_context(JSRuntime* rt, JSValueConst value, JS_MarkFunc* mark) {
  if (auto* c = static_cast<VmContext*>(JS_GetOpaque(value, context_class_id))) JS_MarkValue(rt, c->keeper, mark);
}

void finalize_link(JSRuntime* rt, JSValue value) {
  auto* link = static_cast<Link*>(JS_GetOpaque(value, link_class_id));
  if (!link) return;
  JS_FreeValueRT(rt, link->sandbox);
  JS_FreeValueRT(rt, link->global);
  delete link;
}

void mark_link(JSRuntime* rt, JSValueConst value, JS_MarkFunc* mark) {
  if (auto* link = static_cast<Link*>(JS_GetOpaque(value, link_class_id))) {
    JS_MarkValue(rt, link->sandbox, mark);
    JS_MarkValue(rt, link->global, mark);
  }
}

Link& link_of(JSValueConst object) { return *static_cast<Link*>(JS_GetOpaque(object, link_class_id)); }

// Whatever the sandbox has, its prototypes' included, the link has as its own,
// read when asked for.
int link_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst object, JSAtom name) {
  Link& link = link_of(object);
  if (link.depth >= kMaxLinkDepth) return 0;
  ++link.depth;
  AtScopeExit leave([&] { --link.depth; });
  int found = JS_HasProperty(ctx, link.sandbox, name);
  if (found <= 0 || !desc) return found;
  JSValue value = JS_GetProperty(ctx, link.sandbox, name);
  if (JS_IsException(value)) return -1;
  desc->flags = JS_PROP_C_W_E;
  desc->value = value;
  desc->getter = JS_UNDEFINED;
  desc->setter = JS_UNDEFINED;
  return 1;
}

// An assignment that reached the link: to a name the global has not declared.
// On the global it goes to the sandbox (in strict code only to a name the
// sandbox has); on an object that inherits from the global, as the sandbox's
// setters say.
int link_set(JSContext* ctx, JSValueConst object, JSAtom name, JSValueConst value, JSValueConst receiver, int flags) {
  Link& link = link_of(object);
  if (link.depth >= kMaxLinkDepth)
    return JS_DefinePropertyValue(ctx, receiver, name, JS_DupValue(ctx, value), JS_PROP_C_W_E);
  ++link.depth;
  AtScopeExit leave([&] { --link.depth; });
  const bool to_global = JS_VALUE_GET_PTR(receiver) == JS_VALUE_GET_PTR(link.global);
  if (!to_global) return JS_SetPropertyInternal(ctx, link.sandbox, name, JS_DupValue(ctx, value), receiver, flags);
  if (flags & JS_PROP_NO_ADD) {
    int found = JS_HasProperty(ctx, link.sandbox, name);
    if (found < 0) return -1;
    if (!found) {
      const char* text = JS_AtomToCString(ctx, name);
      if (!text) return -1;
      JS_ThrowReferenceError(ctx, "%s is not defined", text);
      JS_FreeCString(ctx, text);
      return -1;
    }
  }
  return JS_SetPropertyInternal(ctx, link.sandbox, name, JS_DupValue(ctx, value), link.sandbox,
                                flags & ~JS_PROP_NO_ADD);
}

JSClassExoticMethods link_methods = [] {
  JSClassExoticMethods m{};
  m.get_own_property = link_own_property;
  m.set_property = link_set;
  return m;
}();

void register_classes(JSContext* ctx) {
  JSRuntime* rt = JS_GetRuntime(ctx);
  if (context_class_id == 0) JS_NewClassID(&context_class_id);
  if (link_class_id == 0) JS_NewClassID(&link_class_id);
  if (!JS_IsRegisteredClass(rt, context_class_id)) {
    JSClassDef def{};
    def.class_name = "Context";
    def.finalizer = finalize_context;
    def.gc_mark = mark_context;
    check(JS_NewClass(rt, context_class_id, &def));
  }
  if (!JS_IsRegisteredClass(rt, link_class_id)) {
    JSClassDef def{};
    def.class_name = "Object";
    def.finalizer = finalize_link;
    def.gc_mark = mark_link;
    def.exotic = &link_methods;
    check(JS_NewClass(rt, link_class_id, &def));
  }
}

JSValue js_keeper(JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }

VmContext& context_arg(JSContext* ctx, JSValueConst value) {
  auto* c = static_cast<VmContext*>(JS_GetOpaque2(ctx, value, context_class_id));
  if (!c) throw ScriptException();
  return *c;
}

// Links a new realm's global object to `sandbox` through its prototype.
void link_global(JSContext* realm, JSValueConst sandbox) {
  Value global = take(realm, JS_GetGlobalObject(realm));
  Value object_prototype = take(realm, JS_GetPrototype(realm, global.v));
  Value link = take(realm, JS_NewObjectProtoClass(realm, object_prototype.v, link_class_id));
  JS_SetOpaque(link.v, new Link{JS_DupValue(realm, sandbox), global.dup()});
  check(JS_SetPrototype(realm, global.v, link.v));
}

JSValue js_make_context(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 1 || !JS_IsObject(argv[0])) return JS_ThrowTypeError(ctx, "sandbox must be an object");
  register_classes(ctx);
  Value handle = take(ctx, JS_NewObjectClass(ctx, context_class_id));
  auto* c = new VmContext;
  JS_SetOpaque(handle.v, c);
  JSContext* realm = JS_NewContext(JS_GetRuntime(ctx));
  if (!realm) return JS_ThrowOutOfMemory(ctx);
  // Built-in callbacks reached from the realm find the runtime as from any other.
  JS_SetContextOpaque(realm, JS_GetContextOpaque(ctx));
  c->keeper = JS_NewCFunction(realm, js_keeper, "", 0);
  JS_FreeContext(realm);
  if (JS_IsException(c->keeper)) return JS_EXCEPTION;
  c->realm = realm;
  link_global(realm, argv[0]);
  return handle.release();
}

JSValue js_global_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  VmContext& c = context_arg(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  return JS_GetGlobalObject(c.realm);
}

JSValue timed_out(JSContext* ctx, double ms) {
  JS_FreeValue(ctx, JS_GetException(ctx));
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", ms);
  return throw_error(ctx, std::string("Script execution timed out after ") + text + "ms",
                     "ERR_SCRIPT_EXECUTION_TIMEOUT");
}

JSValue js_run(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  JSContext* realm = ctx;
  if (argc > 0 && !JS_IsUndefined(argv[0])) realm = context_arg(ctx, argv[0]).realm;
  std::string code = to_text(ctx, argc > 1 ? argv[1] : JS_UNDEFINED);
  std::string filename = to_text(ctx, argc > 2 ? argv[2] : JS_UNDEFINED);
  double ms = 0;
  if (argc > 3) check(JS_ToFloat64(ctx, &ms, argv[3]));
  if (!(ms > 0)) return JS_Eval(realm, code.c_str(), code.size(), filename.c_str(), JS_EVAL_TYPE_GLOBAL);

  Runtime& r = runtime_of(ctx);
  const uint64_t deadline = uv_hrtime() + static_cast<uint64_t>(std::ceil(ms * 1e6));
  // A run inside a run with a timeout stops at the earlier of the two.
  const uint64_t outer = set_script_deadline(r, deadline);
  if (outer != 0 && outer < deadline) set_script_deadline(r, outer);
  JSValue result = JS_Eval(realm, code.c_str(), code.size(), filename.c_str(), JS_EVAL_TYPE_GLOBAL);
  set_script_deadline(r, outer);
  if (JS_IsException(result) && uv_hrtime() >= deadline) return timed_out(ctx, ms);
  return result;
}

JSValue js_compile(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  std::string code = to_text(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  std::string filename = to_text(ctx, argc > 1 ? argv[1] : JS_UNDEFINED);
  take(ctx, JS_Eval(ctx, code.c_str(), code.size(), filename.c_str(), JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_COMPILE_ONLY));
  return JS_UNDEFINED;
}

const JSCFunctionListEntry kFunctions[] = {
    function_entry("compile", 2, guarded<js_compile>),
    function_entry("makeContext", 1, guarded<js_make_context>),
    function_entry("globalOf", 1, guarded<js_global_of>),
    function_entry("run", 4, guarded<js_run>),
};

}  // namespace

JSValue init_vm_binding(JSContext* ctx) { return new_binding(ctx, kFunctions); }

}  // namespace norv
