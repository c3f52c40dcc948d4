/*
 * Supplies the loader file name that the Windows wrapper falls back on.
 */
#include "default_loader.h"

namespace norv {

std::string default_loader_name() { return "norv_loader.exe"; }

}  // namespace norv
