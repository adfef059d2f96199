/*
 * Checks reading numbers, strings and variable-width integers from a byte buffer through a cursor
 * that records failure instead of throwing. A failed read returns zero or empty text, so callers
 * have to ask ok() to tell it from real data. The integer tests first decode fixed bytes, then
 * feed what ByteWriter wrote back through the cursor. Most of them also require the cursor to
 * stand at the end, which shows that the width was read correctly too.
 */
#include "common/byte_cursor.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/byte_writer.h"

namespace tb {
namespace {

TEST(ByteCursor, ReadsLittleEndianAndStopsAtTheEnd) {
  const std::vector<uint8_t> data = {0x3F, 0x5F, 0x03, 0x10, 0x00, 0x00, 0x80, 0xFF};
  ByteCursor c(data);
  EXPECT_EQ(c.u16(), 0x5F3F);
  EXPECT_EQ(c.u8(), 3);
  EXPECT_EQ(c.u32(), 0x80000010u);
  EXPECT_TRUE(c.ok());
  EXPECT_EQ(c.remaining(), 1u);
  // A read that would pass the end reads nothing and sticks.
  EXPECT_EQ(c.u16(), 0);
  EXPECT_FALSE(c.ok());
  EXPECT_EQ(c.position(), 7u);
  // One byte is still unread, so this 0 comes from the earlier failure and not from a lack of
  // data.
  EXPECT_EQ(c.u8(), 0);
  EXPECT_FALSE(c.ok());
}

TEST(ByteCursor, LengthsNearSizeMaxDoNotWrap) {
  const std::vector<uint8_t> data(4, 0);
  ByteCursor c(data);
  c.skip(2);
  // From position 2, adding SIZE_MAX would wrap round to 1 and look as if it were inside the 4
  // bytes.
  EXPECT_TRUE(c.bytes(SIZE_MAX).empty());
  EXPECT_FALSE(c.ok());
  ByteCursor d(data);
  EXPECT_FALSE(d.seek(5));
  EXPECT_FALSE(d.ok());
}

TEST(ByteCursor, CStringNeedsItsTerminator) {
  const std::vector<uint8_t> data = {'a', 'b', 0, 'c'};
  ByteCursor c(data);
  EXPECT_EQ(c.cstring(), "ab");
  EXPECT_TRUE(c.ok());
  EXPECT_EQ(c.cstring(), "");
  EXPECT_FALSE(c.ok());
}

struct CompressedCase {
  std::vector<uint8_t> bytes;
  char kind;  // L signed long, S signed short, U unsigned short, W unsigned long
  int64_t value;
};

TEST(ByteCursor, CompressedIntegersDecodeAndRoundTrip) {
  // The lowest bit selects the wider form and the rest is the value: 03 01 is 0x0103, shifted
  // right once gives 129. Signed forms then subtract a bias: 7E gives 63 - 64 = -1.
  const std::vector<CompressedCase> cases = {
      {{0x80}, 'S', 0},          {{0x00}, 'S', -64},        {{0x7E}, 'S', -1},
      {{0x01, 0x80}, 'S', 0},    {{0x00, 0x80}, 'L', 0},    {{0x01, 0x00, 0x00, 0x80}, 'L', 0},
      {{0x08}, 'U', 4},          {{0x03, 0x01}, 'U', 129},  {{0x10, 0x00}, 'W', 8},
      {{0x03, 0x00, 0x01, 0x00}, 'W', 0x8001},
  };
  for (const auto& tc : cases) {
    ByteCursor c(tc.bytes);
    int64_t got = 0;
    switch (tc.kind) {
      case 'L': got = c.compressedSignedLong(); break;
      case 'S': got = c.compressedSignedShort(); break;
      case 'U': got = c.compressedUnsignedShort(); break;
      default: got = c.compressedUnsignedLong(); break;
    }
    EXPECT_EQ(got, tc.value) << tc.kind;
    EXPECT_TRUE(c.atEnd()) << tc.kind << " " << tc.value;
  }
  // Writer and reader agree across each encoding's width switch.
  for (int32_t v : {-0x40000000, -0x4001, -0x4000, -1, 0, 0x3FFF, 0x4000, 0x3FFFFFFF}) {
    ByteWriter w;
    w.compressedSignedLong(v);
    ByteCursor c(w.buffer());
    EXPECT_EQ(c.compressedSignedLong(), v);
    EXPECT_TRUE(c.atEnd());
  }
  // One byte holds -64 to 63, so -65 and 64 are the first values that need two.
  for (int v : {-0x4000, -65, -64, 63, 64, 0x3FFF}) {
    ByteWriter w;
    w.compressedSignedShort(int16_t(v));
    ByteCursor c(w.buffer());
    EXPECT_EQ(c.compressedSignedShort(), v);
    EXPECT_TRUE(c.atEnd());
  }
  for (uint32_t v : {0u, 127u, 128u, 0x7FFFu}) {
    ByteWriter w;
    w.compressedUnsignedShort(uint16_t(v));
    ByteCursor c(w.buffer());
    EXPECT_EQ(c.compressedUnsignedShort(), v);
  }
}

TEST(ByteCursor, Varint) {
  for (uint32_t v : {0u, 127u, 128u, 300u, 0xFFFFFFFFu}) {
    ByteWriter w;
    w.varint32(v);
    ByteCursor c(w.buffer());
    EXPECT_EQ(c.varint32(), v);
    EXPECT_TRUE(c.atEnd());
  }
  // Five bytes of 7 bits carry 35 bits, and the last byte here sets bits above the 32nd. The cut
  // input below instead ends while a further byte is still announced, which is a failed read but
  // no overflow.
  const std::vector<uint8_t> too_long = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  ByteCursor c(too_long);
  c.varint32();
  EXPECT_TRUE(c.overflowed());
  const std::vector<uint8_t> cut = {0x80, 0x80};
  ByteCursor d(cut);
  d.varint32();
  EXPECT_FALSE(d.ok());
  EXPECT_FALSE(d.overflowed());
}

}  // namespace
}  // namespace tb
