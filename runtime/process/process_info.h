// What `process` tells about the running process and its host: hrtime,
// uptime, memoryUsage, pid, ppid, and kill for sending signals.
#pragma once

#include "quickjs.h"

namespace norv {

struct Runtime;

void install_process_info(Runtime& r, JSValueConst process);

}  // namespace norv
