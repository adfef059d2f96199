/*
 * Builds pictures in memory, writes them with the builder's encoders and checks what the layout
 * code reads back: pixels, image choice, display sizes, hot regions and behaviour on damaged
 * input. MakeDib draws from PatternIndex or PatternColour, and the round-trip test asks the same
 * functions what a decoded pixel should be, so drawing and checking cannot drift apart. The usual
 * path runs from MakeDib through an encoder and OneImage or WritePictureFile to DecodePicture,
 * with Caps describing the display that drives choice and scaling. The tests share no state.
 */
#include <gtest/gtest.h>

#include <functional>

#include "builder/picture_writer.h"
#include "layout/picture_file.h"

namespace tb::layout {
namespace {

using builder::PictureRegionSource;
using platform::Colour;
using platform::DeviceCaps;
using platform::Dib;

// A palette that is not black and white, so that 1-bit images stay in colour.
std::vector<Colour> Palette(int n) {
  std::vector<Colour> p;
  // The casts wrap past 255. Because 13 is odd, the red byte still differs for each i below 256,
  // so a wrong index shows up as a wrong colour even in a full 256-entry palette.
  for (int i = 0; i < n; ++i) p.push_back({uint8_t(40 + i * 13), uint8_t(200 - i * 11), uint8_t(i * 7)});
  return p;
}

// Runs of one value on the left half (packing has something to find), noise on the right.
unsigned PatternIndex(int x, int y, int n) {
  // In row 0, x = 0 to 8 give 0 and x = 9 gives 1. The remainder keeps the index below n, so it
  // fits the pixel's bits when n is 1 << bpp.
  return unsigned(x < 40 ? (x / 9 + y / 5) % n : (x * 7 + y * 3) % n);
}
Colour PatternColour(int x, int y) {
  // On the left the colour depends on y alone, so a row repeats one three-byte pixel (10, 90, 4y
  // in memory) and has no run of equal bytes there.
  return x < 40 ? Colour{uint8_t(y * 4), 90, 10} : Colour{uint8_t(x * 3), uint8_t(y * 5), uint8_t((x + y) * 7)};
}

// Sets the bits by hand, bottom row first, leftmost pixel in the high bits.
Dib MakeDib(int width, int height, uint16_t bpp, std::vector<Colour> colours) {
  Dib d;
  d.width = width;
  d.height = height;
  d.bitCount = bpp;
  d.colours = std::move(colours);
  const size_t row = Dib::rowBytes(width, bpp);
  // The zero fill matters: pixels of fewer than eight bits are OR-ed into their byte, and the
  // padding at the end of a row is never written.
  d.bits.assign(row * size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* r = d.bits.data() + size_t(height - 1 - y) * row;
    for (int x = 0; x < width; ++x) {
      if (bpp == 24) {
        const Colour c = PatternColour(x, y);
        r[x * 3] = c.b;
        r[x * 3 + 1] = c.g;
        r[x * 3 + 2] = c.r;
      } else {
        const unsigned bit = unsigned(x) * bpp;
        // The shift puts earlier pixels in higher bits. At 4 bits, x = 2 starts at bit 8 and
        // shifts by 4 into the high half of byte 1; x = 3 starts at bit 12 and shifts by 0 into
        // the low half.
        r[bit / 8] |= uint8_t(PatternIndex(x, y, 1 << bpp) << (8 - bpp - bit % 8));
      }
    }
  }
  return d;
}

// Colour depth is given as planes and bits per pixel separately, since the scores tell 4 x 1 from
// 1 x 4. Fields not set here keep their defaults.
DeviceCaps Caps(int dpiX, int dpiY, int planes, int bits) {
  DeviceCaps c;
  c.dpiX = dpiX;
  c.dpiY = dpiY;
  c.planes = planes;
  c.bitsPerPixel = bits;
  return c;
}

std::vector<uint8_t> OneImage(std::vector<uint8_t> image) {
  std::vector<std::vector<uint8_t>> images{std::move(image)};
  return builder::WritePictureFile(images);
}

TEST(pictureFile, BitmapsOfEachTypePackingAndDepthDecodeToTheSamePixels) {
  const int w = 83, h = 21;  // odd width: rows carry padding
  for (uint8_t type : {kPictureDeviceBitmap, kPictureDib}) {
    for (uint8_t packing : {0, 1, 2, 3}) {
      for (uint16_t bpp : {1, 4, 8, 24}) {
        SCOPED_TRACE(::testing::Message() << "type " << int(type) << " packing " << int(packing) << " bpp " << bpp);
        const auto colours = bpp <= 8 ? Palette(1 << bpp) : std::vector<Colour>{};
        const Dib dib = MakeDib(w, h, bpp, colours);
        const auto image = builder::EncodeBitmapImage(dib, type, packing);
        auto p = DecodePicture(OneImage(image), Caps(96, 96, 1, 24));
        ASSERT_TRUE(p);
        // Byte runs exist only below 24 bits; back-references find the 24-bit runs too.
        if ((packing == 1 && bpp <= 8) || packing == 2) {
          // Packing 3 is not held to a size, only to its header value and its pixels.
          EXPECT_LT(p->header.packedSize, dib.bits.size()) << "the packing packed nothing";
        }
        EXPECT_EQ(p->header.packing, packing);
        ASSERT_TRUE(p->bitmap);
        ASSERT_EQ(p->bitmap->width, w);
        ASSERT_EQ(p->bitmap->height, h);
        // A two-colour device bitmap has no colours of its own: it takes the text and background.
        const bool deviceMono = type == kPictureDeviceBitmap && bpp == 1;
        EXPECT_EQ(p->bitmap->monochrome, deviceMono);
        // Mismatches are counted, so a broken decoder gives one failure for each combination
        // instead of up to 83 x 21 = 1743.
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            Colour want = bpp == 24 ? PatternColour(x, y) : colours[PatternIndex(x, y, 1 << bpp)];
            // PixelColour below gets black as text and white as background, so index 0 must come
            // out black and index 1 white, whatever palette the Dib was made with.
            if (deviceMono) want = PatternIndex(x, y, 2) ? platform::kWhite : platform::kBlack;
            if (platform::PixelColour(*p->bitmap, x, y, platform::kBlack, platform::kWhite) != want) ++wrong;
          }
        }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

TEST(pictureFile, BlackAndWhiteBitmapTakesTheDisplayColours) {
  const Colour text{255, 255, 0}, background{0, 0, 64};
  auto bw = DecodePicture(OneImage(builder::EncodeBitmapImage(MakeDib(10, 3, 1, {platform::kBlack, platform::kWhite}),
                                                               kPictureDib, 0)),
                          Caps(96, 96, 1, 24));
  ASSERT_TRUE(bw && bw->bitmap);
  EXPECT_TRUE(bw->bitmap->monochrome);
  EXPECT_EQ(platform::PixelColour(*bw->bitmap, 0, 0, text, background), text);        // index 0: black
  // Pixel 9 is the first of row 0 with index 1 (9 / 9 + 0 / 5), so the bitmap has to be at least
  // 10 wide.
  EXPECT_EQ(platform::PixelColour(*bw->bitmap, 9, 0, text, background), background);  // index 1: white
  auto coloured = DecodePicture(OneImage(builder::EncodeBitmapImage(MakeDib(9, 3, 1, Palette(2)), kPictureDib, 0)),
                                Caps(96, 96, 1, 24));
  ASSERT_TRUE(coloured && coloured->bitmap);
  EXPECT_FALSE(coloured->bitmap->monochrome);
  // The text and background passed in must have no effect here: the pixel keeps its palette
  // colour.
  EXPECT_EQ(platform::PixelColour(*coloured->bitmap, 0, 0, text, background), Palette(2)[0]);
}

TEST(pictureFile, ImageChoiceByScore) {
  // One 16-colour bitmap and one metafile.
  std::vector<std::vector<uint8_t>> images{builder::EncodeBitmapImage(MakeDib(8, 8, 4, Palette(16)), kPictureDib, 0),
                                           builder::EncodeMetafileImage(std::vector<uint8_t>(18), 8, 254, 254, 0)};
  const auto file = builder::WritePictureFile(images);
  auto split = SplitPictureFile(file);
  ASSERT_TRUE(split);
  ASSERT_EQ(split->size(), 2u);
  const auto bitmap = *ReadImageHeader((*split)[0]);
  const auto metafile = *ReadImageHeader((*split)[1]);
  // The lower score wins. The metafile stays at 50 on all these devices, so the bitmap is chosen
  // at 0 or 25 and loses from 75 up.
  struct Case {
    DeviceCaps device;
    int bitmapScore;
    size_t chosen;
  };
  // The expected scores read as sums: equal resolutions other than 96 add 100 to the 25 for a
  // deeper device (125) or the 75 for a shallower one (175). Unequal resolutions give 200 even
  // where the depth matches.
  const Case cases[] = {
      {Caps(96, 96, 1, 8), 25, 0},     // a 256-colour screen: fewer colours than the device
      {Caps(96, 96, 1, 4), 0, 0},      // the bitmap's own depth
      {Caps(96, 96, 1, 1), 75, 1},     // more colours than a monochrome screen
      {Caps(96, 96, 4, 1), 75, 1},     // as many colours, in other planes and bits
      {Caps(120, 120, 1, 24), 125, 1}, // equal resolutions other than 96
      {Caps(600, 600, 1, 24), 125, 1}, // colour printer
      {Caps(600, 600, 1, 1), 175, 1},  // monochrome printer
      {Caps(96, 72, 1, 4), 200, 1},    // unequal resolutions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.device.dpiX << "x" << c.device.dpiY << " " << c.device.planes << "x"
                                      << c.device.bitsPerPixel);
    EXPECT_EQ(ImageScore(bitmap, c.device), c.bitmapScore);
    EXPECT_EQ(ImageScore(metafile, c.device), 50);
    EXPECT_EQ(ChooseImage(*split, c.device), c.chosen);
  }
  // Ties go to the first; an image that is not a picture is passed over.
  std::vector<std::vector<uint8_t>> two{builder::EncodeBitmapImage(MakeDib(8, 8, 8, Palette(256)), kPictureDib, 0),
                                        builder::EncodeBitmapImage(MakeDib(8, 8, 8, Palette(256)), kPictureDib, 1)};
  // The two images differ only in their packing, so nothing but their order can decide.
  const auto tie = builder::WritePictureFile(two);
  EXPECT_EQ(ChooseImage(*SplitPictureFile(tie), Caps(96, 96, 1, 24)), 0u);
  auto notPicture = builder::EncodeBitmapImage(MakeDib(8, 8, 8, Palette(256)), kPictureDib, 0);
  notPicture[0] = 7;
  // Splitting still succeeds, as the dereference requires; the image is turned down when choosing,
  // which then yields no index.
  EXPECT_EQ(ChooseImage(*SplitPictureFile(OneImage(notPicture)), Caps(96, 96, 1, 24)), std::nullopt);
  EXPECT_FALSE(DecodePicture(OneImage(notPicture), Caps(96, 96, 1, 24)));
  std::vector<std::vector<uint8_t>> mixed{notPicture, images[0]};
  // The bitmap scores 175 on this device, yet it is taken because nothing else qualifies. The
  // result 1 is its place in the file, with the rejected image counted.
  EXPECT_EQ(ChooseImage(*SplitPictureFile(builder::WritePictureFile(mixed)), Caps(600, 600, 1, 1)), 1u);
}

TEST(pictureFile, DisplaySizeRules) {
  ImageHeader bitmap;
  bitmap.type = kPictureDib;
  bitmap.width = 40;
  bitmap.height = 30;
  struct Case {
    int dpi;
    int32_t w, h;
  };
  // Bitmaps scale by whole factors: 300 / 96 = 3.125 gives 3, and 120 / 96 = 1.25 gives 1. Below
  // 96 they are divided the same way: 32 dpi divides by 3, so 40 becomes 13. At 1 dpi both sides
  // would reach 0 and are held at 1.
  for (const Case& c : {Case{96, 40, 30}, Case{120, 40, 30}, Case{192, 80, 60}, Case{300, 120, 90},
                        Case{600, 240, 180}, Case{72, 40, 30}, Case{48, 20, 15}, Case{32, 13, 10}, Case{1, 1, 1}}) {
    SCOPED_TRACE(c.dpi);
    const auto s = DisplaySize(bitmap, Caps(c.dpi, c.dpi, 1, 24));
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
  }
  ImageHeader metafile;
  metafile.type = kPictureMetafile;
  metafile.mapMode = 8;
  metafile.width = 2540;
  metafile.height = 1270;
  EXPECT_EQ(DisplaySize(metafile, Caps(96, 96, 1, 24)), (platform::Size{96, 48}));
  // Metafiles scale exactly, each axis by its own resolution: 25.4 mm is one inch, so 600 across,
  // and 12.7 mm at 300 dpi is 150 down.
  EXPECT_EQ(DisplaySize(metafile, Caps(600, 300, 1, 24)), (platform::Size{600, 150}));
  metafile.mapMode = 7;
  metafile.height = 0;
  // With a zero height in mode 7 the width of 2540 is not used either; a fixed 100 x 100 stands in
  // for both.
  EXPECT_EQ(DisplaySize(metafile, Caps(96, 96, 1, 24)), (platform::Size{100, 100}));
  metafile.mapMode = 6;  // twips
  metafile.width = 1440;
  // The sign of an extent is dropped: 720 twips are half an inch, so 48 pixels at 96 dpi.
  metafile.height = -720;
  EXPECT_EQ(DisplaySize(metafile, Caps(96, 96, 1, 24)), (platform::Size{96, 48}));
  metafile.mapMode = 1;  // device units
  metafile.width = 50;
  metafile.height = 20;
  // Device units are pixels already, so 600 dpi changes nothing.
  EXPECT_EQ(DisplaySize(metafile, Caps(600, 600, 1, 24)), (platform::Size{50, 20}));
}

TEST(pictureFile, HotRegionsAreScaledToTheDisplaySizeAndKeepTheirTargets) {
  // The fields run kind, x, y, width, height, target, text. At 192 dpi the 40 x 30 bitmap doubles,
  // and the regions must double with it.
  const std::vector<PictureRegionSource> regions{
      {0xE3, 10, 5, 20, 11, 0x12345678, ""},
      {0xC8, 0, 0, 3, 3, 0, "Macro(1)"},
      {0xEB, 1, 2, 3, 4, 0xCAFE, "other.m14>main"},
      {kRegionNotHot, 39, 29, 1, 1, 0, ""},
  };
  const auto file = OneImage(builder::EncodeBitmapImage(MakeDib(40, 30, 8, Palette(256)), kPictureDib, 2, regions));
  auto p = DecodePicture(file, Caps(192, 192, 1, 24));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->hot.regions.size(), 4u);
  const auto shown = p->displayRegions();
  EXPECT_EQ(shown[0].x, 20);
  EXPECT_EQ(shown[0].y, 10);
  EXPECT_EQ(shown[0].width, 40);
  EXPECT_EQ(shown[0].height, 22);
  EXPECT_EQ(shown[3].kind, kRegionNotHot);
  // Target and text are looked up in the picture's own hot data through the scaled region, so
  // scaling has to carry over whatever ties a region to its entry.
  EXPECT_EQ(RegionTarget(p->hot, shown[0]), 0x12345678u);
  EXPECT_EQ(RegionText(p->hot, shown[0]), "");
  EXPECT_EQ(RegionText(p->hot, shown[1]), "Macro(1)");
  EXPECT_EQ(RegionTarget(p->hot, shown[2]), 0xCAFEu);
  EXPECT_EQ(RegionText(p->hot, shown[2]), "other.m14>main");

  // A metafile's regions are in its own units: 0.01 mm for modes 7 and 8, truncated after multiplying.
  const std::vector<PictureRegionSource> mm{{0xE2, 1270, 635, 1000, 999, 7, ""}};
  auto m = DecodePicture(OneImage(builder::EncodeMetafileImage(std::vector<uint8_t>(18, 1), 8, 2540, 1270, 1, mm)),
                         Caps(96, 96, 1, 24));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->display, (platform::Size{96, 48}));
  EXPECT_EQ(m->metafile, std::vector<uint8_t>(18, 1));
  const auto r = m->displayRegions().at(0);
  // Each axis scales by display size over metafile size: 1270 * 96 / 2540 = 48 and 635 * 48 / 1270
  // = 24. Dividing first in integers would give 0.
  EXPECT_EQ(r.x, 48);
  EXPECT_EQ(r.y, 24);
  EXPECT_EQ(r.width, 37);   // 1000 * 96 / 2540 = 37.79
  EXPECT_EQ(r.height, 37);  // 999 * 48 / 1270 = 37.76
}

TEST(pictureFile, DamagedFilesYieldNothingOrLoseOnlyTheirRegions) {
  const std::vector<PictureRegionSource> regions{{0xE3, 1, 1, 2, 2, 9, ""}};
  const auto good = OneImage(builder::EncodeBitmapImage(MakeDib(20, 10, 4, Palette(16)), kPictureDib, 1, regions));
  ASSERT_TRUE(DecodePicture(good, Caps(96, 96, 1, 24)));
  // Every truncation either fails or decodes; none reads past the end (the sanitizers watch).
  for (size_t n = 0; n < good.size(); ++n) {
    // Each cut is a vector of its own, not a view into the good file, where a read past n would
    // land in valid memory and go unnoticed. The first cut is empty.
    std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(n));
    (void)DecodePicture(cut, Caps(96, 96, 1, 24));
  }
  auto badMagic = good;
  badMagic[1] = 'x';
  EXPECT_FALSE(DecodePicture(badMagic, Caps(96, 96, 1, 24)));
  auto pastEnd = good;
  pastEnd[4] = 0xFF;  // the image offset beyond the file
  EXPECT_FALSE(DecodePicture(pastEnd, Caps(96, 96, 1, 24)));

  // A bitmap far larger than anything a title holds is refused before it is allocated.
  Dib tiny = MakeDib(1, 1, 8, Palette(2));
  auto huge = builder::EncodeBitmapImage(tiny, kPictureDib, 1);
  // Only this copy of the header is enlarged; the data still holds one pixel. At 8 bits the
  // claimed size is 30000 x 30000 = 900,000,000 bytes, so the refusal must come from the size,
  // before unpacking.
  auto header = *ReadImageHeader(huge);
  header.width = header.height = 30000;
  EXPECT_FALSE(DecodeBitmapImage(header, huge));
  // The unpacking step must enforce the limit by itself, here one byte above it.
  EXPECT_FALSE(UnpackImageData(header, huge, kMaxPictureBytes + 1));

  // A region count beyond the hot-region data: the picture stays, without regions.
  auto image = builder::EncodeBitmapImage(MakeDib(20, 10, 4, Palette(16)), kPictureDib, 0, regions);
  const auto h = *ReadImageHeader(image);
  // The data holds one region, but the count now claims 200.
  image[h.hotOffset + 1] = 200;
  auto p = DecodePicture(OneImage(image), Caps(96, 96, 1, 24));
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->hot.regions.empty());
}

}  // namespace
}  // namespace tb::layout
