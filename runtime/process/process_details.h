// What process tells and changes about the running program besides its
// arguments and events: working directory, file mode mask, CPU time, versions,
// warnings, and the standard streams (made on first use).
#pragma once

#include "quickjs.h"

namespace norv {

struct Runtime;

void install_process_details(Runtime& r, JSValueConst process);

}  // namespace norv
