/*
 * Records each error box's text in a process-wide list instead of showing anything.
 */
#include "message_box_fake.h"

#include "message_box.h"

namespace norv {

namespace testing {

std::vector<std::string>& shown_error_boxes() {
  // A function-local static, made on first use; it is cleared only by the tests themselves.
  static std::vector<std::string> boxes;
  return boxes;
}

}  // namespace testing

void show_error_box(const std::string& message) { testing::shown_error_boxes().push_back(message); }

}  // namespace norv
