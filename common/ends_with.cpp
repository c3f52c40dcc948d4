/*
 * Delegates the byte-wise suffix test to std::string_view::ends_with.
 */
#include "ends_with.h"

#include <string_view>

namespace norv {

bool ends_with(const std::string& text, const std::string& suffix) {
  return std::string_view(text).ends_with(suffix);
}

}  // namespace norv
