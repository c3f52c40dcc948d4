// Objects shown by a text of their own rather than by their entries: functions and
// classes, boxed primitives, dates; and a promise's state.
#include <cmath>
#include <string>

#include "console/inspector.h"

namespace norv::inspect_detail {
namespace {

// The source text comes from the bytecode-function class's toString. It counts as a class when it
// is longer than six characters, starts with "class" followed by a space or "{", and ends with
// "}". For example, "class A {}" passes.
bool is_class_source(JSContext* ctx, JSValueConst fn) {
  Value source = call_builtin(ctx, class_ids(ctx).bytecode_function, "toString", fn);
  std::string s = to_text(ctx, source.v);
  return s.size() > 6 && s.compare(0, 5, "class") == 0 && (s[5] == ' ' || s[5] == '{') && s.back() == '}';
}

}  // namespace

// A class reads as "[class Name [Ctor] [tag] extends Super]". Other functions read as "[Type:
// name] Ctor [tag]". A missing constructor means no constructor was found on the prototype chain.
std::string function_base(JSContext* ctx, const Subject& s) {
  JSValueConst fn = s.obj;
  JSClassID class_id = s.class_id;
  const std::optional<std::string>& constructor = s.constructor;
  const std::string& tag = s.tag;
  const ClassIds& ids = class_ids(ctx);
  std::string name = function_name(ctx, fn);
  if (class_id == ids.bytecode_function && is_class_source(ctx, fn)) {
    std::string base = "class " + (name.empty() ? std::string("(anonymous)") : name);
    if (constructor && *constructor != "Function") base += " [" + *constructor + "]";
    if (!tag.empty() && (!constructor || *constructor != tag)) base += " [" + tag + "]";
    // A class's prototype is its parent class, whose name is appended when it has one. With no
    // constructor on the chain, the text says "extends [null prototype]" instead.
    if (constructor) {
      Value super_class = take(ctx, JS_GetPrototype(ctx, fn));
      if (JS_IsObject(super_class.v)) {
        std::string super_name = function_name(ctx, super_class.v);
        if (!super_name.empty()) base += " extends " + super_name;
      }
    } else {
      base += " extends [null prototype]";
    }
    return "[" + base + "]";
  }
  std::string type = "Function";
  // The class ids differ, so at most one of these checks replaces "Function".
  if (class_id == ids.generator_function) type = "GeneratorFunction";
  if (class_id == ids.async_function) type = "AsyncFunction";
  if (class_id == ids.async_generator_function) type = "AsyncGeneratorFunction";
  std::string base = "[" + type;
  if (!constructor) base += " (null prototype)";
  base += name.empty() ? std::string(" (anonymous)") : ": " + name;
  base += "]";
  // For example, an async function f with its usual prototype has constructor "AsyncFunction",
  // equal to the type. It reads just "[AsyncFunction: f]".
  if (constructor && *constructor != type) base += " " + *constructor;
  if (!tag.empty() && (!constructor || *constructor != tag)) base += " [" + tag + "]";
  return base;
}

// A NaN time is reported directly, because toISOString throws a RangeError on an invalid date.
std::string date_text(JSContext* ctx, JSValueConst date) {
  Value time = call_builtin(ctx, class_ids(ctx).date, "getTime", date);
  double t = 0;
  check(JS_ToFloat64(ctx, &t, time.v));
  if (std::isnan(t)) return "Invalid Date";
  return to_text(ctx, call_builtin(ctx, class_ids(ctx).date, "toISOString", date).v);
}

// Any class id other than number, string, boolean or symbol is named BigInt.
std::string boxed_base(Inspector& in, const Subject& s) {
  JSContext* ctx = in.ctx;
  JSValueConst obj = s.obj;
  JSClassID class_id = s.class_id;
  const std::optional<std::string>& constructor = s.constructor;
  const std::string& tag = s.tag;
  const ClassIds& ids = class_ids(ctx);
  const char* type = class_id == ids.number    ? "Number"
                     : class_id == ids.string  ? "String"
                     : class_id == ids.boolean ? "Boolean"
                     : class_id == ids.symbol  ? "Symbol"
                                               : "BigInt";
  // The primitive is formatted like any primitive, so a boxed string shows quoted, as in "[String:
  // 'a']".
  Value primitive = call_builtin(ctx, class_id, "valueOf", obj);
  std::string base = std::string("[") + type;
  if (!constructor) {
    base += " (null prototype)";
  } else if (*constructor != type) {
    base += " (" + *constructor + ")";
  }
  base += ": " + format_primitive(in, primitive.v) + "]";
  if (!tag.empty() && (!constructor || *constructor != tag)) base += " [" + tag + "]";
  return base;
}

// Only a settled promise shows its result. It is formatted two spaces deeper so its inner lines
// sit under the entry, and the indentation is restored afterwards. A rejected promise is marked
// "<rejected> ".
void format_promise_state(Inspector& in, JSValueConst promise, int recurse, std::vector<std::string>& output) {
  JSContext* ctx = in.ctx;
  JSPromiseStateEnum state = JS_PromiseState(ctx, promise);
  if (state == JS_PROMISE_PENDING) {
    output.push_back("<pending>");
    return;
  }
  Value result(ctx, JS_PromiseResult(ctx, promise));
  in.indentation += 2;
  std::string text = format_value(in, result.v, recurse);
  in.indentation -= 2;
  output.push_back(state == JS_PROMISE_REJECTED ? "<rejected> " + text : text);
}

}  // namespace norv::inspect_detail
