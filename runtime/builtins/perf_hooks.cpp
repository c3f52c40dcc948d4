// internalBinding('perf_hooks'): the clock behind performance.now() and timeOrigin,
// and loopTimes() -> [ms since the loop first ran, ms of it idle], or undefined
// before the loop runs, for eventLoopUtilization.
#include <chrono>

#include "core/runtime.h"
#include "engine/js_value.h"
#include "loop/event_loop.h"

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

JSValue js_loop_times(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  uint64_t since_start = 0, idle = 0;
  if (!loop_times(runtime_of(ctx), since_start, idle)) return JS_UNDEFINED;
  Value times = take(ctx, JS_NewArray(ctx));
  check(JS_SetPropertyUint32(ctx, times.v, 0, JS_NewFloat64(ctx, static_cast<double>(since_start) / 1e6)));
  check(JS_SetPropertyUint32(ctx, times.v, 1, JS_NewFloat64(ctx, static_cast<double>(idle) / 1e6)));
  return times.release();
}

const JSCFunctionListEntry kFunctions[] = {
    function_entry("now", 0, guarded<js_now>),
    function_entry("loopTimes", 0, guarded<js_loop_times>),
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
