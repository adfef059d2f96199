#include "common/cp1252.h"

#include <gtest/gtest.h>

namespace tb {
namespace {

TEST(Cp1252, ConvertsBothWays) {
  const std::string cp = "Don\x92t \xe9\xf6\xdf\xf1\xc6\x8c \x80";
  const std::string utf8 = "Don\u2019t \u00e9\u00f6\u00df\u00f1\u00c6\u0152 \u20ac";
  EXPECT_EQ(Cp1252ToUtf8(cp), utf8);
  EXPECT_EQ(Utf8ToCp1252(utf8), cp);
  // Undefined bytes survive a round trip; characters outside the set become '?'.
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8("\x81\x9d")), "\x81\x9d");
  EXPECT_EQ(Utf8ToCp1252("\u4e2d x"), "? x");
  EXPECT_EQ(Utf8ToCp1252("\xc3"), "?");
}

}  // namespace
}  // namespace tb
