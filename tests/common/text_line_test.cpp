/*
 * Checks how lines are cut from a byte stream with a size limit, and how the end is told apart
 * from an empty line: the end gives nullopt, an empty line gives empty text.
 */
#include "common/text_line.h"

#include <gtest/gtest.h>

namespace tb::app {
namespace {

TextStream From(std::string_view s) { return TextStream(std::vector<uint8_t>(s.begin(), s.end())); }

TEST(ReadTextLine, SplitsLongLinesDropsLeadingControlAndLineFeed) {
  std::string seventy(70, 'x');
  // Index 63 is the first character after the cut, because a limit of 64 yields 63 characters. The
  // mark shows a character lost or repeated there.
  seventy[63] = 'y';
  TextStream s = From(seventy + "\r\n" + "\tTabbed\r\n" + "\r\n" + "lone\rcr\n" + "last");
  EXPECT_EQ(ReadTextLine(s, 64), seventy.substr(0, 63));
  EXPECT_EQ(ReadTextLine(s, 64), seventy.substr(63));  // the remaining 7
  EXPECT_EQ(ReadTextLine(s, 64), "Tabbed");
  EXPECT_EQ(ReadTextLine(s, 64), "");  // an empty line is empty text, not the end
  EXPECT_EQ(ReadTextLine(s, 64), "lone\rcr");
  EXPECT_FALSE(s.atEnd());
  EXPECT_EQ(ReadTextLine(s, 64), "last");  // no line end: reading met the end
  EXPECT_TRUE(s.atEnd());
  EXPECT_EQ(ReadTextLine(s, 64), std::nullopt);
}

TEST(ReadTextLine, EndFlagIsSetOnlyByAReadThatMeetsTheEnd) {
  TextStream s = From("VOL1\r\nVOL2\r\n");
  EXPECT_EQ(ReadTextLine(s, 64), "VOL1");
  EXPECT_EQ(ReadTextLine(s, 64), "VOL2");
  EXPECT_FALSE(s.atEnd());
  EXPECT_EQ(ReadTextLine(s, 64), std::nullopt);
  EXPECT_TRUE(s.atEnd());
}

TEST(ReadTextLine, TextAfterAZeroByteIsNotPartOfTheLine) {
  // The length is given because the literal contains a zero byte, at which a plain conversion
  // would stop.
  TextStream s = From(std::string("ab\0cd\nnext\n", 11));
  EXPECT_EQ(ReadTextLine(s, 64), "ab");
  EXPECT_EQ(ReadTextLine(s, 64), "next");
}

}  // namespace
}  // namespace tb::app
