#include "process/process_ids.h"

namespace norv {

// Windows has no user and group numbers: Node leaves the functions out there.
void install_process_ids(Runtime&, JSValueConst) {}

}  // namespace norv
