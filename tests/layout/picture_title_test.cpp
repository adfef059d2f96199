/*
 * Builds a small title out of hand-written bitmaps, a metafile and a damaged picture file, then
 * checks that its pictures survive the trip through builder, decoder, layout, command line and
 * drawing. The fixture writes the inputs to a temporary directory, compiles a source text into a
 * title file and opens it for the test body. Pixel formulas shared by the writer and the checks
 * let decoded images be compared pixel by pixel. Two further tests need no title: one parses image
 * window property text, the other feeds faulty picture blocks to the source reader.
 */
#include <gtest/gtest.h>

#include "builder/metafile_writer.h"
#include "builder/picture_writer.h"
#include "builder/title_source.h"
#include "layout/image_window.h"
#include "layout/picture_source.h"
#include "platform/recording_device.h"
#include "support/mini_json.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "title/context_hash.h"
#include "tomebox/title.h"

namespace tb::layout {
namespace {

using platform::Colour;

// Appends the low 16 bits of v, low byte first, as BMP fields are stored; higher bits are dropped.
void Put16(std::string& s, uint32_t v) { s += char(v), s += char(v >> 8); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// A BMP file written by hand: 24 bits, or 8 bits with a small palette.
std::string Bmp(int w, int h, uint16_t bpp, const std::vector<Colour>& palette,
                const std::function<uint32_t(int, int)>& pixel) {
  // Rows are padded to a multiple of four bytes: 21 pixels at 8 bits give (168 + 31) / 32 * 4 = 24
  // bytes, 13 pixels at 24 bits give 40 for 39 bytes of colour.
  const uint32_t row = (uint32_t(bpp) * uint32_t(w) + 31) / 32 * 4;
  const uint32_t table = uint32_t(palette.size()) * 4, bits = row * uint32_t(h);
  std::string s = "BM";
  // 54 is the 14-byte file header plus the 40-byte info header. The indexed picture has a 16-byte
  // palette and 24 * 9 = 216 bytes of pixels, so its file size is 286 and its pixels start at 70.
  Put32(s, 54 + table + bits);
  Put32(s, 0);
  Put32(s, 54 + table);
  Put32(s, 40), Put32(s, uint32_t(w)), Put32(s, uint32_t(h)), Put16(s, 1), Put16(s, bpp), Put32(s, 0);
  // 3780 pixels per metre is about 96 per inch (3780 * 0.0254 = 96.01), which fits the tests that
  // expect 21x9 at 96 dpi and 42x18 at 192.
  Put32(s, bits), Put32(s, 3780), Put32(s, 3780), Put32(s, uint32_t(palette.size())), Put32(s, 0);
  for (Colour c : palette) s += char(c.b), s += char(c.g), s += char(c.r), s += char(0);
  // A positive height in the header means the bottom row is stored first, so y runs downwards.
  for (int y = h - 1; y >= 0; --y) {
    std::string r;
    for (int x = 0; x < w; ++x) {
      const uint32_t v = pixel(x, y);
      // The value is 0xRRGGBB, so writing the low byte first gives the blue, green, red order of a
      // 24-bit BMP.
      if (bpp == 24) r += char(v), r += char(v >> 8), r += char(v >> 16);
      else r += char(v);
    }
    r.resize(row, '\0');
    s += r;
  }
  return s;
}

const std::vector<Colour> kPalette{{200, 0, 0}, {0, 150, 0}, {0, 0, 250}, {90, 90, 90}};
// Stripes four pixels wide that move on by one colour in each row, e.g. (5, 2) gives (1 + 2) % 4 =
// 3. A flipped or shifted image therefore shows up as wrong pixels.
uint32_t IndexAt(int x, int y) { return uint32_t((x / 4 + y) % 4); }
// Within 13x6 the channels reach at most 108, 55 and 60, so none spills into its neighbour, and x
// and y alone make every pixel different.
uint32_t RgbAt(int x, int y) { return uint32_t(x * 9) << 16 | uint32_t(y * 11) << 8 | uint32_t((x * y) & 0xFF); }

class TitlePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("indexed.bmp", Bmp(21, 9, 8, kPalette, IndexAt));
    dir_.Write("rgb.bmp", Bmp(13, 6, 24, {}, RgbAt));
    builder::MetafileWriter mf(2);
    // Metafile records list their parameters in reverse, y before x: the window is 200 wide and
    // 100 high, and the rectangle's values are bottom, right, top, left. Objects are numbered in
    // order of creation, so the pen is 0 and the brush 1.
    mf.record(0x020C, {100, 200})
        .record(0x02FA, {5, 0, 0, 0, 0})        // a null pen
        .record(0x02FC, {0, 0xFF00, 0, 0})      // a green brush
        .record(0x012D, {0})
        .record(0x012D, {1})
        .record(0x041B, {100, 200, 50, 0});     // the lower half
    const auto bits = mf.bytes();
    dir_.Write("shape.wmf", std::string(bits.begin(), bits.end()));
    // The explicit length is needed because the data contains zero bytes; without it the string
    // would end after three characters.
    dir_.Write("bad.bin", std::string("lp\x01\x00\x08\x00\x00\x00\x06\x02", 10));
    // Numbers matter to the tests: 1 is indexed with three regions, 2 is 24-bit without regions, 3
    // is a raw file that is present but cannot be decoded, 4 is the metafile, and 9 is left out on
    // purpose.
    std::string source =
        "begin picture 1\n"
        "image indexed.bmp type=6 packing=2\n"
        "region jump 2 3 10 4 intro\n"
        "region macro 0 0 5 5 \"Exec(x)\"\n"
        "region plain 20 8 1 1\n"
        "end\n"
        "begin picture 2\n"
        "image rgb.bmp type=5 packing=1\n"
        "end\n"
        "file |bm3 bad.bin\n"
        "begin picture 4\n"
        "metafile shape.wmf 8 2540 1270 packing=2\n"
        "region popup 1270 0 1270 1270 note\n"
        "end\n";
    // Six pictures, 10 to 15, one more than the cache holds.
    for (int n = 10; n < 16; ++n) source += "begin picture " + std::to_string(n) + "\nimage rgb.bmp\nend\n";
    builder::TitleSetBuilder b("PIC.M14");
    builder::SourceContext ctx{b, dir_.path(), {}};
    const Status read = builder::ReadTitleSource(source, ctx);
    ASSERT_TRUE(read.ok()) << read.code << " " << read.where;
    ASSERT_TRUE(b.build(dir_.path() / "out").ok());
    titlePath_ = (dir_.path() / "out" / "PIC.M14").string();
    title_ = TitleOpen(titlePath_);
    ASSERT_NE(title_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT stopped SetUp before the title was opened, so title_ may
    // still be null here.
    if (title_) TitleClose(title_);
  }
  tb::testing::TempDir dir_;
  std::string titlePath_;
  Title* title_ = nullptr;
};

TEST_F(TitlePictures, LayoutGetsRealSizesAndRegionsElseThePlaceholder) {
  platform::RecordingDevice device;
  TitlePictureSource source(title_);
  auto one = source.picture(device, 100, 0, 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->width, 21);
  EXPECT_EQ(one->height, 9);
  ASSERT_EQ(one->regions.size(), 3u);
  EXPECT_EQ(one->regions[0].kind, 0xE3);
  EXPECT_EQ(one->regions[0].x, 2);
  EXPECT_EQ(one->regions[0].width, 10);
  EXPECT_EQ(one->regions[2].kind, kRegionNotHot);
  auto decoded = source.decoded(one->handle);
  ASSERT_TRUE(decoded);
  // A jump region carries the hash of its context name, while a macro region keeps its text.
  EXPECT_EQ(RegionTarget(decoded->hot, decoded->hot.regions[0]), ContextHash("intro"));
  EXPECT_EQ(RegionText(decoded->hot, decoded->hot.regions[1]), "Exec(x)");

  struct Case {
    uint16_t kind, number;
  };
  // Damaged, missing, a negative number, and a storage kind that carries the file itself.
  for (const Case& c : {Case{0, 3}, Case{0, 9}, Case{0, 0xFFFF}, Case{1, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.kind << "/" << c.number);
    auto p = source.picture(device, 100, c.kind, c.number);
    // A failure still yields a picture, so layout has a size to work with. That no decoded picture
    // belongs to the handle is what tells the placeholder from a real one.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, kPlaceholderPictureSide);
    EXPECT_EQ(p->height, kPlaceholderPictureSide);
    EXPECT_TRUE(p->regions.empty());
    EXPECT_FALSE(source.decoded(p->handle));
  }
}

TEST_F(TitlePictures, CacheKeepsFiveAndReplacesTheLeastRecentlyUsed) {
  PictureCache cache;
  platform::DeviceCaps caps;
  for (int n = 10; n < 15; ++n) ASSERT_TRUE(cache.get(title_, n, caps));
  ASSERT_TRUE(cache.get(title_, 10, caps));  // 11 is now the oldest
  ASSERT_TRUE(cache.get(title_, 15, caps));
  // find takes no title, so it cannot load the picture again and hide the eviction.
  EXPECT_FALSE(cache.find(11));
  for (int n : {10, 12, 13, 14, 15}) EXPECT_TRUE(cache.find(n)) << n;
  EXPECT_FALSE(cache.get(title_, 3, caps));  // a damaged file is not cached
  EXPECT_TRUE(cache.find(10));
}

TEST_F(TitlePictures, CliWritesTheDecodedPixelsAndDescribesThePicture) {
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    const std::string png = (dir_.path() / ("p" + std::to_string(n) + ".png")).string();
    auto run = test::RunCli("picture '" + titlePath_ + "' " + std::to_string(n) + " '" + png + "' --json", false);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto json = test::JsonReader(run.out).parse();
    EXPECT_EQ(json["image"].integer(), 0);
    EXPECT_EQ(json["type"].integer(), n == 1 ? 6 : 5);
    const int w = n == 1 ? 21 : 13, h = n == 1 ? 9 : 6;
    EXPECT_EQ(json["width"].integer(), w);
    EXPECT_EQ(json["display_width"].integer(), w);
    EXPECT_EQ(json["display_height"].integer(), h);
    // The BMP had 8 bits per pixel, but its four colours fit in 4, and that is the depth expected
    // back.
    EXPECT_EQ(json["bits_per_pixel"].integer(), n == 1 ? 4 : 24);
    EXPECT_EQ(json["regions"].size(), n == 1 ? 3u : 0u);
    if (n == 1) {
      EXPECT_EQ(json["regions"][1]["text"].str, "Exec(x)");
      EXPECT_EQ(json["colours_used"].integer(), 4);
    }
    std::string error;
    auto out = builder::LoadImageFile(png, &error);
    ASSERT_TRUE(out) << error;
    auto bitmap = platform::DibToBitmap(*out);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->width, w);
    ASSERT_EQ(bitmap->height, h);
    // Mismatches are counted so that a bad decode reports one number and not up to 189 separate
    // failures.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t want = n == 1 ? kPalette[IndexAt(x, y)].rgb() : RgbAt(x, y);
        if (bitmap->at(x, y) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
  auto missing = test::RunCli("picture '" + titlePath_ + "' 9 '" + (dir_.path() / "x.png").string() + "'");
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.out.find("no picture file 9"), std::string::npos);
}

TEST_F(TitlePictures, CliPlaysMetafilesAtTheDisplaySize) {
  const std::string png = (dir_.path() / "m.png").string();
  auto run = test::RunCli("picture '" + titlePath_ + "' 4 '" + png + "' --json", false);
  ASSERT_EQ(run.status, 0) << run.out;
  const auto json = test::JsonReader(run.out).parse();
  EXPECT_EQ(json["type"].integer(), 8);
  EXPECT_EQ(json["width"].integer(), 2540);
  // The size is in hundredths of a millimetre: 2540 is one inch, or 96 pixels at 96 dpi, and 1270
  // is 48. The region is scaled in the same way, while "width" above stays in the stored unit.
  EXPECT_EQ(json["display_width"].integer(), 96);
  EXPECT_EQ(json["display_height"].integer(), 48);
  ASSERT_EQ(json["regions"].size(), 1u);
  EXPECT_EQ(json["regions"][0]["x"].integer(), 48);
  EXPECT_EQ(json["regions"][0]["width"].integer(), 48);
  EXPECT_EQ(json["regions"][0]["height"].integer(), 48);
  EXPECT_EQ(uint32_t(json["regions"][0]["target"].integer()), ContextHash("note"));
  std::string error;
  auto out = builder::LoadImageFile(png, &error);
  ASSERT_TRUE(out) << error;
  auto bitmap = platform::DibToBitmap(*out);
  ASSERT_TRUE(bitmap);
  ASSERT_EQ(bitmap->width, 96);
  ASSERT_EQ(bitmap->height, 48);
  // The rectangle begins at half the height, y = 24, so rows 10 and 40 lie well clear of its edge.
  EXPECT_EQ(bitmap->at(48, 10), 0xFFFFFFu);  // the upper half stays white
  EXPECT_EQ(bitmap->at(48, 40), 0x00FF00u);  // the lower half is the green rectangle
}

TEST_F(TitlePictures, ImageWindowTakesTheSizeOfItsPictureFile) {
  platform::DeviceCaps caps;
  EXPECT_EQ(ImageWindowSize(title_, "[FILENAME=!|bm4]", caps), (platform::Size{96, 48}));
  EXPECT_EQ(ImageWindowSize(title_, "!|bm1", caps), (platform::Size{21, 9}));  // the text is the file name
  // Twice the default density doubles the window, from 21x9 to 42x18. It is set back below because
  // the same caps serve the cases that follow.
  caps.dpiX = caps.dpiY = 192;
  EXPECT_EQ(ImageWindowSize(title_, "[CAPTION=\"x\"] [FILENAME=!|bm1]", caps), (platform::Size{42, 18}));
  caps.dpiX = caps.dpiY = 96;
  // Not a picture file, not in the title, or not baggage: "MVIMAGE:NOT FOUND".
  for (const char* data : {"[FILENAME=!|bm3]", "[FILENAME=!nothere]", "[FILENAME=|bm1]", "", "[FILENAME=!]"})
    EXPECT_EQ(ImageWindowSize(title_, data, caps), (platform::Size{100, 50})) << data;
  platform::RecordingDevice device;
  TitleWindowSource windows(title_);
  // The window class decides, in any letter case as "mvimage" suggests: with the same data,
  // "Other" gets the placeholder width.
  EXPECT_EQ(windows.window(device, 0, 0, "", "mvimage", "!|bm1").width, 21);
  EXPECT_EQ(windows.window(device, 0, 1, "", "Other", "!|bm1").width, kPlaceholderWindowWidth);
}

TEST_F(TitlePictures, DrawsBitmapsMetafilesAndThePlaceholder) {
  platform::RecordingDevice device;
  TitlePictureSource source(title_);
  const auto one = *source.picture(device, 100, 0, 1);
  const auto four = *source.picture(device, 100, 0, 4);
  const Colour text{0, 0, 128}, background{255, 255, 224};
  // The flag asks for the picture to be shown inverted; the area runs from 5,6 to 5 + 21, 6 + 9,
  // which is the 26,15 looked for in the log.
  source.draw(device, one.handle, {5, 6}, true, text, background);
  source.draw(device, four.handle, {0, 0}, false, text, background);
  // Handle 0 belongs to no picture, so the placeholder is drawn, with the text colour as pen and
  // the background as brush.
  source.draw(device, 0, {1, 2}, false, text, background);
  const auto log = device.logLines("");
  // Compares only the start of a log line, so details after the part of interest may change
  // without breaking the test.
  auto has = [&](std::string_view start) {
    for (const auto& l : log)
      if (l.rfind(start, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("bitmap colour 21x9")) << ::testing::PrintToString(log);
  EXPECT_TRUE(has("invert 5,6-26,15"));
  EXPECT_TRUE(has("rect 0,24-96,48 pen=null"));                            // the metafile's lower half
  EXPECT_TRUE(has("rect 1,2-101,102 pen=solid/1/#000080 brush=solid/#ffffe0"));  // the placeholder
}

TEST(ImageWindow, PropertiesOfTheDataText) {
  // Names match in any letter case and unknown ones are skipped. Inside quotes a doubled quote
  // stands for one and "]" is ordinary text; outside them "]" ends the value, and trailing spaces
  // stay, as FORCETYPE shows.
  auto p = ParseImageWindowProperties(
      "  [filename=!map.lp] [Caption=\"The \"\"old\"\" harbour [1871]\"][HOTMACRO=JumpId(`x')]"
      "[16color=map16.bmp][NOINVERT=1][MAC=ignored][copyright=(c) Office][HotSpots=map.ply][FORCETYPE=BM  ]");
  EXPECT_EQ(p.fileName, "!map.lp");
  EXPECT_EQ(p.caption, "The \"old\" harbour [1871]");
  EXPECT_EQ(p.hotMacro, "JumpId(`x')");
  EXPECT_EQ(p.file16Colour, "map16.bmp");
  EXPECT_EQ(p.copyright, "(c) Office");
  EXPECT_EQ(p.hotSpots, "map.ply");
  EXPECT_EQ(p.forceType, "BM  ");
  EXPECT_TRUE(p.noInvert);
  EXPECT_FALSE(p.noPrint);
  // Text without brackets is taken whole as the file name, spaces included.
  EXPECT_EQ(ParseImageWindowProperties("plain name.bmp").fileName, "plain name.bmp");
  EXPECT_EQ(ParseImageWindowProperties("[FILENAME=\"a\"\"b.bmp\"]").fileName, "a\"b.bmp");
  // A value whose bracket is never closed runs to the end of the text.
  EXPECT_EQ(ParseImageWindowProperties("[NOPRINT=][FILENAME=unclosed").fileName, "unclosed");
}

TEST(PictureSource, BadPictureBlocksNameTheLine) {
  tb::testing::TempDir dir;
  dir.Write("a.bmp", Bmp(2, 2, 24, {}, RgbAt));
  // One fault per text: no image, a packing that is not a number, an unaccepted type, an absent
  // file, an unknown region kind, and a number too large for a signed 16-bit value.
  for (const char* text : {"begin picture 1\nend\n", "begin picture 1\nimage a.bmp packing=x\nend\n",
                           "begin picture 1\nimage a.bmp type=7\nend\n", "begin picture 1\nimage nothere.bmp\nend\n",
                           "begin picture 1\nimage a.bmp\nregion star 0 0 1 1\nend\n", "begin picture 40000\nend\n"}) {
    // A fresh builder for every text keeps anything left by one failed read out of the next.
    builder::TitleSetBuilder b("X.M14");
    builder::SourceContext ctx{b, dir.path(), {}};
    const Status s = builder::ReadTitleSource(text, ctx);
    EXPECT_FALSE(s.ok()) << text;
    EXPECT_NE(s.where.find("line "), std::string::npos) << s.where;
  }
}

}  // namespace
}  // namespace tb::layout
