// The native half of the `os` built-in.
#pragma once

#include "quickjs.h"

namespace norv {

// The object internalBinding('os') returns: libuv's queries, `signals` and `errno`.
JSValue init_os_binding(JSContext* ctx);

// { SIGHUP: 1, ... } and { E2BIG: 7, ... } with the system's numbers, null prototype.
JSValue os_signal_constants(JSContext* ctx);
JSValue os_errno_constants(JSContext* ctx);

}  // namespace norv
