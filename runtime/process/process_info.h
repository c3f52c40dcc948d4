// What `process` tells about the running process and its host: hrtime,
// uptime, memoryUsage, pid, ppid, and kill for sending signals.
#pragma once

#include "core/runtime.h"

namespace norv {

void install_process_info(Runtime& r, JSValueConst process);

}  // namespace norv
