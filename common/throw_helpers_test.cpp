// With our std::__throw_* helpers linked in, the standard library's range and
// length errors arrive as norv::Failure with the library's own texts, and the
// allocation errors keep their standard types.
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failure.h"

namespace norv {
namespace {

// Returns the text of a Failure; any other exception leaves this function and fails the test, and
// no exception gives a text that matches no expected message.
std::string failure_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const Failure& e) {
    return e.what();
  }
  return "(no norv::Failure)";
}

TEST(ThrowHelpers, LibraryErrorsBecomeFailuresWithTheLibraryText) {
  struct Case {
    std::function<void()> body;
    const char* message;
  };
  // Three elements, so at(5) reports n 5 against size 3.
  const std::vector<int> three(3);
  // The last case asks for a length of -16 cast to size_type, close to the maximum, which the
  // library rejects in _M_create with that name as its text.
  const Case cases[] = {
      {[] { (void)std::string().substr(1); },
       "basic_string::substr: __pos (which is 1) > this->size() (which is 0)"},
      {[&] { (void)three.at(5); }, "vector::_M_range_check: __n (which is 5) >= this->size() (which is 3)"},
      {[] { (void)std::string("abc").compare(7, 1, "x"); },
       "basic_string::compare: __pos (which is 7) > this->size() (which is 3)"},
      {[] { (void)std::stoul("zz"); }, "stoul"},
      {[] { std::string s(static_cast<std::string::size_type>(std::int32_t{-16}), '\0'); },
       "basic_string::_M_create"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_of(c.body), c.message);
}

// A Failure must still reach handlers for std::exception, with what() giving the library's
// formatted text.
TEST(ThrowHelpers, CaughtAsStdException) {
  try {
    (void)std::string().at(0);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "basic_string::at: __n (which is 0) >= this->size() (which is 0)");
  }
}

// Calls the helpers directly and expects the exact standard types, not Failure.
TEST(ThrowHelpers, AllocationFailureStaysBadAlloc) {
  EXPECT_THROW(std::__throw_bad_alloc(), std::bad_alloc);
  EXPECT_THROW(std::__throw_bad_array_new_length(), std::bad_array_new_length);
}

}  // namespace
}  // namespace norv
