#include <gtest/gtest.h>

#include "layout/bmp_file.h"

namespace tb::layout {
namespace {

void Put16(std::vector<uint8_t>& s, uint32_t v) { s.push_back(uint8_t(v)), s.push_back(uint8_t(v >> 8)); }
void Put32(std::vector<uint8_t>& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

std::vector<uint8_t> Bmp(int w, int h, uint16_t bpp, uint32_t compression, int colours, std::vector<uint8_t> bits) {
  std::vector<uint8_t> s{'B', 'M'};
  const uint32_t offset = 54 + uint32_t(colours) * 4;
  Put32(s, offset + uint32_t(bits.size()));
  Put32(s, 0);
  Put32(s, offset);
  Put32(s, 40), Put32(s, uint32_t(w)), Put32(s, uint32_t(h)), Put16(s, 1), Put16(s, bpp), Put32(s, compression);
  Put32(s, uint32_t(bits.size())), Put32(s, 0), Put32(s, 0), Put32(s, uint32_t(colours)), Put32(s, 0);
  for (int i = 0; i < colours; ++i) s.insert(s.end(), {uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), 0});
  s.insert(s.end(), bits.begin(), bits.end());
  return s;
}

// Pixel index at (x, row from the bottom).
unsigned At(const platform::Dib& d, int x, int row) {
  const size_t r = platform::Dib::rowBytes(d.width, d.bitCount) * size_t(row);
  if (d.bitCount == 8) return d.bits[r + size_t(x)];
  return (d.bits[r + size_t(x) / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
}

TEST(BmpFile, RunLengthCodingsExpandToPlainBits) {
  // RLE8, 6 x 3: a run, a literal run (odd, padded), end of line, a move, end of bitmap.
  auto rle8 = DecodeBmpFile(Bmp(6, 3, 8, 1, 16,
                                {3, 7, 0, 3, 1, 2, 3, 0, 0, 0,  // row 0: 7 7 7 1 2 3
                                 2, 9, 0, 2, 2, 1, 1, 5,         // row 1: 9 9, move (2,1) -> row 2 x 4: 5
                                 0, 1}));
  ASSERT_TRUE(rle8);
  const unsigned row0[] = {7, 7, 7, 1, 2, 3};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(At(*rle8, x, 0), row0[x]) << x;
  EXPECT_EQ(At(*rle8, 1, 1), 9u);
  EXPECT_EQ(At(*rle8, 2, 1), 0u);
  EXPECT_EQ(At(*rle8, 4, 2), 5u);
  EXPECT_EQ(rle8->colours.size(), 16u);

  // RLE4, 5 x 2: a run of alternating nibbles, a literal of three, end of line, a run.
  auto rle4 = DecodeBmpFile(Bmp(5, 2, 4, 2, 16, {2, 0x12, 0, 3, 0x45, 0x60, 0, 0, 5, 0xAB, 0, 1}));
  ASSERT_TRUE(rle4);
  const unsigned r0[] = {1, 2, 4, 5, 6};
  const unsigned r1[] = {10, 11, 10, 11, 10};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(At(*rle4, x, 0), r0[x]) << x;
    EXPECT_EQ(At(*rle4, x, 1), r1[x]) << x;
  }
  // Uncompressed stays as it is.
  auto plain = DecodeBmpFile(Bmp(2, 1, 24, 0, 0, {1, 2, 3, 4, 5, 6, 0, 0}));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->bits, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST(BmpFile, DamagedOrOversizedFilesAreRefused) {
  EXPECT_FALSE(DecodeBmpFile(std::vector<uint8_t>{'B', 'M', 0}));
  EXPECT_FALSE(DecodeBmpFile(Bmp(30000, 30000, 8, 1, 2, {0, 1})));  // far too large to expand
  EXPECT_FALSE(DecodeBmpFile(Bmp(4, 4, 24, 1, 0, {0, 1})));        // RLE8 needs 8 bits
  EXPECT_FALSE(DecodeBmpFile(Bmp(4, -4, 8, 1, 2, {0, 1})));        // run-length bitmaps are bottom-up
  // A literal run past the data ends decoding as damaged; runs past the row are cut.
  EXPECT_FALSE(DecodeBmpFile(Bmp(4, 1, 8, 1, 2, {0, 9, 1})));
  auto cut = DecodeBmpFile(Bmp(2, 1, 8, 1, 2, {200, 1, 0, 1}));
  ASSERT_TRUE(cut);
  EXPECT_EQ(At(*cut, 1, 0), 1u);
}

}  // namespace
}  // namespace tb::layout
