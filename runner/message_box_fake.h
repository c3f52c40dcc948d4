// Test seam: linked instead of a real message box layer, it records the boxes
// the runner shows.
#pragma once

#include <string>
#include <vector>

namespace norv::testing {

// The text of every box shown since the last clear, in order.
std::vector<std::string>& shown_error_boxes();

}  // namespace norv::testing
