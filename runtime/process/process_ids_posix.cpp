/*
 * Exposes the real and effective user and group ids of the running process as four functions on
 * process. Each returns its id as an unsigned 32-bit number.
 */
#include <unistd.h>

#include "core/runtime.h"
#include "engine/js_value.h"
#include "process/process_ids.h"

namespace norv {
namespace {

JSValue js_getuid(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_NewUint32(ctx, getuid()); }
JSValue js_geteuid(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_NewUint32(ctx, geteuid()); }
JSValue js_getgid(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_NewUint32(ctx, getgid()); }
JSValue js_getegid(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_NewUint32(ctx, getegid()); }

// Defined writable, configurable and enumerable, like the other process functions.
const JSCFunctionListEntry kFunctions[] = {
    function_entry("getuid", 0, guarded<js_getuid>, JS_PROP_C_W_E),
    function_entry("geteuid", 0, guarded<js_geteuid>, JS_PROP_C_W_E),
    function_entry("getgid", 0, guarded<js_getgid>, JS_PROP_C_W_E),
    function_entry("getegid", 0, guarded<js_getegid>, JS_PROP_C_W_E),
};

}  // namespace

void install_process_ids(Runtime& r, JSValueConst process) { set_function_list(r.context, process, kFunctions); }

}  // namespace norv
