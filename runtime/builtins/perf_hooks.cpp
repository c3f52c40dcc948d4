// internalBinding('perf_hooks'): the clock behind performance.now() and timeOrigin.
#include <chrono>

#include "engine/js_value.h"

namespace norv {
namespace {

// Taken when the library is loaded, which is when the app starts.
const auto kOrigin = std::chrono::steady_clock::now();
const double kOriginEpochMs =
    std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();

JSValue js_now(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  auto elapsed = std::chrono::steady_clock::now() - kOrigin;
  return JS_NewFloat64(ctx, std::chrono::duration<double, std::milli>(elapsed).count());
}

const JSCFunctionListEntry kFunctions[] = {
    function_entry("now", 0, guarded<js_now>),
};

}  // namespace

JSValue init_perf_hooks_binding(JSContext* ctx) {
  return guard(ctx, [&] {
    Value binding = take(ctx, new_binding(ctx, kFunctions));
    check(JS_SetPropertyStr(ctx, binding.v, "timeOrigin", JS_NewFloat64(ctx, kOriginEpochMs)));
    return binding.release();
  });
}

}  // namespace norv
