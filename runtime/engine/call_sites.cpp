#include "engine/call_sites.h"

#include "engine/js_value.h"
#include "engine/primordials.h"

namespace norv {
namespace {

// V8's CallSite, as far as the engine's frame text tells: "name (file:line:col)",
// "name (native)" for a built-in function, "<input>" for code run by eval or
// new Function. The text has no receiver, no `new` and no async frames, so
// every frame is a plain call: getTypeName and getMethodName are null,
// isToplevel is true, isConstructor and isAsync are false, and getThis and
// getFunction are undefined, as V8 gives them in strict code. An eval frame's
// origin is the frame that ran the eval: the one below the eval's own code.
constexpr char kMaker[] = R"((function () {
  'use strict';
  const kFrame = Symbol('frame');
  const lineOf = /^\s+at (?:(.*?) \((.*)\)|(.*))$/;
  const positionOf = /^(.*):(\d+):(\d+)$/;
  const location = (f) => {
    const at = f.line === null ? '' : `:${f.line}:${f.column}`;
    if (typeof f.file === 'string') return f.file + at;
    if (f.evalOrigin !== undefined) return `${f.evalOrigin}, <anonymous>${at}`;
    return `<anonymous>${at}`;
  };
  class CallSite {
    getThis() { return undefined; }
    getTypeName() { return null; }
    getFunction() { return undefined; }
    getFunctionName() { return this[kFrame].name; }
    getMethodName() { return null; }
    getFileName() { return this[kFrame].file; }
    getScriptNameOrSourceURL() { return this[kFrame].file; }
    getLineNumber() { return this[kFrame].line; }
    getColumnNumber() { return this[kFrame].column; }
    getEvalOrigin() { return this[kFrame].evalOrigin; }
    isToplevel() { return true; }
    isEval() { return this[kFrame].evalOrigin !== undefined; }
    isNative() { return false; }
    isConstructor() { return false; }
    isAsync() { return false; }
    isPromiseAll() { return false; }
    getPromiseIndex() { return null; }
    toString() {
      const f = this[kFrame];
      return f.name === null ? location(f) : `${f.name} (${location(f)})`;
    }
  }
  return function callSites(text) {
    const frames = [];
    for (const line of text.split('\n')) {
      const m = lineOf.exec(line);
      if (!m) continue;
      const name = m[1] === undefined || m[1] === '<anonymous>' ? null : m[1] === '<eval>' ? 'eval' : m[1];
      const where = m[2] ?? m[3];
      const pos = where === 'native' ? null : positionOf.exec(where);
      // A built-in's frame has a null file, eval'd code an undefined one (below).
      const file = where === 'native' ? null : pos ? pos[1] : where;
      frames.push({ name, file, line: pos ? Number(pos[2]) : null, column: pos ? Number(pos[3]) : null,
        evalOrigin: undefined });
    }
    // From the outermost frame in: an eval's origin is known before the code it ran.
    let origin;
    for (let i = frames.length - 1; i >= 0; i--) {
      const f = frames[i];
      if (f.file !== '<input>') {
        origin = undefined;
        continue;
      }
      f.file = undefined;
      // new Function's body is named "anonymous"; V8 calls it eval too.
      if (f.name === 'anonymous') f.name = 'eval';
      if (f.name === 'eval' && i + 1 < frames.length) {
        const caller = frames[i + 1];
        origin = `eval at ${caller.name ?? '<anonymous>'} (${location(caller)})`;
      }
      f.evalOrigin = origin;
    }
    return frames.map((frame) => {
      const site = new CallSite();
      Object.defineProperty(site, kFrame, { value: frame });
      return site;
    });
  };
})())";

}  // namespace

JSValue new_call_sites(JSContext* ctx, const std::string& frames) {
  return guard(ctx, [&] {
    Primordials* p = primordials_of(ctx);
    Value local;
    if (!p || !JS_IsFunction(ctx, p->call_sites)) {
      local = take(ctx, JS_Eval(ctx, kMaker, sizeof kMaker - 1, "node:internal/call_sites", JS_EVAL_TYPE_GLOBAL));
      if (p) p->call_sites = local.dup();
    }
    JSValueConst maker = p ? p->call_sites : local.v;
    Value text = take(ctx, JS_NewStringLen(ctx, frames.data(), frames.size()));
    JSValueConst args[] = {text.v};
    return take(ctx, JS_Call(ctx, maker, JS_UNDEFINED, 1, args)).release();
  });
}

}  // namespace norv
