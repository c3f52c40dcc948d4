// process.getuid, getgid, geteuid and getegid: on POSIX systems only, as in Node.
#pragma once

#include "quickjs.h"

namespace norv {

struct Runtime;

void install_process_ids(Runtime& r, JSValueConst process);

}  // namespace norv
