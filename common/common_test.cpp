/*
 * Checks ends_with on empty text and suffixes, case and position, and the little-endian helpers
 * for byte order, sign and reads past a stream's end.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ends_with.h"
#include "little_endian.h"

namespace norv {
namespace {

TEST(EndsWith, CaseSensitiveByteWiseSuffix) {
  struct Case {
    const char* text;
    const char* suffix;
    bool expected;
  };
  const Case cases[] = {
      {"app.js", ".js", true},   {"app", ".js", false},    {".js", ".js", true},
      {"js", ".js", false},      {"app.JS", ".js", false}, {"", ".js", false},
      {"", "", true},            {"a.js.txt", ".js", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ends_with(c.text, c.suffix), c.expected) << c.text << " / " << c.suffix;
  }
}

TEST(LittleEndian, WritesLeastSignificantByteFirst) {
  std::ostringstream out;
  write_le32(out, 32261);
  write_le32(out, 1);
  // 32261 is 0x7E05, so it comes out as 05 7E 00 00, then 1 as 01 00 00 00.
  EXPECT_EQ(out.str(), std::string("\x05\x7E\x00\x00\x01\x00\x00\x00", 8));
}

TEST(LittleEndian, ReadsBackSignedAndZeroFillsPastTheEnd) {
  std::istringstream in(std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x80\x2A\x00", 10));
  EXPECT_EQ(read_le32(in), -1);
  // Only the top bit set: the lowest signed 32-bit value.
  EXPECT_EQ(read_le32(in), INT32_MIN);
  EXPECT_EQ(read_le32(in), 42);  // only two bytes left: the rest read as zero
  EXPECT_TRUE(in.fail());
  // The stream is already failed, so nothing is read and all four bytes stay zero.
  EXPECT_EQ(read_le32(in), 0);
}

}  // namespace
}  // namespace norv
