#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "builder/ply2_writer.h"
#include "builder/title_source.h"
#include "builder/topic_model.h"
#include "common/byte_writer.h"
#include "layout/image_window.h"
#include "layout/layout.h"
#include "layout/topic_view.h"
#include "platform/recording_device.h"
#include "support/temp_dir.h"
#include "tomebox/title.h"

namespace tb::layout {
namespace {

using platform::Colour;
using platform::Rect;

void Put16(std::string& s, uint32_t v) { s += char(v), s += char(v >> 8); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// An 8-bit BMP of w x h in two palette colours: left half red, right half green.
std::string Bmp8(int w, int h) {
  const uint32_t row = (8u * uint32_t(w) + 31) / 32 * 4;
  std::string s = "BM";
  Put32(s, 54 + 8 + row * uint32_t(h)), Put32(s, 0), Put32(s, 54 + 8);
  Put32(s, 40), Put32(s, uint32_t(w)), Put32(s, uint32_t(h)), Put16(s, 1), Put16(s, 8), Put32(s, 0);
  Put32(s, row * uint32_t(h)), Put32(s, 3780), Put32(s, 3780), Put32(s, 2), Put32(s, 0);
  s += std::string("\0\0\xC8\0\0\x96\0\0", 8);  // red, green
  for (int y = 0; y < h; ++y) {
    std::string r;
    for (int x = 0; x < w; ++x) r += char(x < w / 2 ? 0 : 1);
    r.resize(row, '\0');
    s += r;
  }
  return s;
}

class ImageWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("photo.bmp", Bmp8(40, 20));
    const std::string source =
        "begin picture 1\n"
        "image photo.bmp type=6 packing=2\n"
        "region jump 2 3 10 4 intro\n"
        "region macro 30 10 5 5 \"Exec(x)\"\n"
        "region plain 20 8 1 1\n"
        "end\n"
        "file PHOTO.BMP photo.bmp\n";
    builder::TitleSetBuilder b("PIC.M14");
    builder::SourceContext ctx{b, dir_.path(), {}};
    ASSERT_TRUE(builder::ReadTitleSource(source, ctx).ok());
    ASSERT_TRUE(b.build(dir_.path() / "out").ok());
    out_ = dir_.path() / "out";
    titlePath_ = (out_ / "PIC.M14").string();
    title_ = TitleOpen(titlePath_);
    ASSERT_NE(title_, nullptr);
    dir_.Write("out/PICS/Photo.BMP", Bmp8(40, 20));
    // Layer value v > 0 is layer v + 2, v <= 0 layer 1: a circle and a triangle in layer 3, a
    // rectangle behind them in layer 4, a layer-1 rectangle.
    std::vector<builder::Ply2Region> regions(4);
    regions[0] = {1, 1, 0, {0, 0, 20, 20}, "circle", 10, 10, 10, {}};
    regions[1] = {2, 1, 1, {20, 0, 40, 20}, "triangle", 0, 0, 0, {{20, 0}, {40, 0}, {20, 20}}};
    regions[2] = {0, 2, 2, {0, 0, 40, 20}, "back", 0, 0, 0, {}};
    regions[3] = {0, 0, 3, {5, 5, 8, 8}, "dim", 0, 0, 0, {}};
    const auto ply = builder::WriteHotRegionFile(40, 20, 2, regions);
    dir_.Write("out/map.ply", std::string(ply.begin(), ply.end()));
  }
  void TearDown() override {
    if (title_) TitleClose(title_);
  }
  std::unique_ptr<ImageWindow> Make(const std::string& text, bool printer = false) {
    EwCreate c;
    c.title = title_;
    c.titlePath = titlePath_;
    c.text = text;
    c.printer = printer;
    c.device = &device_;
    return ImageWindow::create(c);
  }
  tb::testing::TempDir dir_;
  std::filesystem::path out_;
  std::string titlePath_;
  Title* title_ = nullptr;
  platform::RecordingDevice device_;
};

TEST_F(ImageWindows, FilesComeFromTheTitleSetOnly) {
  std::filesystem::create_symlink(dir_.path() / "photo.bmp", out_ / "out-link.bmp");
  std::filesystem::create_directory(out_ / "dir.bmp");
  struct Case {
    std::string file;
    bool found;
  };
  for (const Case& c : {Case{"pics/photo.bmp", true}, Case{"!|bm1", true}, Case{"../photo.bmp", false},
                        Case{(dir_.path() / "photo.bmp").string(), false}, Case{"out-link.bmp", false},
                        Case{"dir.bmp", false}, Case{"+1", false}, Case{"missing.bmp", false},
                        // A title of the set, "+" and a baggage name: that title's baggage.
                        Case{"PIC.M14+PHOTO.BMP", true}, Case{"pic.m14+photo.bmp", true}, Case{"Pic.M14+|bm1", true},
                        Case{"PIC.M14+", false}, Case{"PIC.M14+none.bmp", false}, Case{"GONE.M14+PHOTO.BMP", false},
                        Case{"../out/PIC.M14+PHOTO.BMP", false}, Case{titlePath_ + "+PHOTO.BMP", false}}) {
    SCOPED_TRACE(c.file);
    auto w = Make("[FILENAME=" + c.file + "]");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->found(), c.found);
    EXPECT_EQ(w->totalSize(), c.found ? (platform::Size{40, 20}) : (platform::Size{100, 50}));
  }
  // "16COLOR" stands in on screens of fewer than 8 bits per pixel.
  EwCreate c;
  c.title = title_;
  c.titlePath = titlePath_;
  c.text = "[FILENAME=missing.bmp][16COLOR=pics/photo.bmp]";
  EXPECT_FALSE(ImageWindow::create(c)->found());
  c.caps.bitsPerPixel = 4;
  EXPECT_TRUE(ImageWindow::create(c)->found());
  // A type a host registers for this thread, found by its code at the file's start.
  dir_.Write("out/odd.bin", "XXdata");
  ASSERT_TRUE(RegisterImageType(false, {"XX", 0, [](std::span<const uint8_t>, intptr_t) {
                                          platform::Dib d;
                                          d.width = d.height = 2;
                                          d.bitCount = 24;
                                          d.bits.assign(platform::Dib::rowBytes(2, 24) * 2, 0x40);
                                          return std::optional<platform::Dib>(d);
                                        }, 0}));
  EXPECT_EQ(Make("[FILENAME=odd.bin]")->totalSize(), (platform::Size{2, 2}));
  EXPECT_FALSE(RegisterImageType(false, {"TOOLONG", 0, nullptr, 0}));
    // NOPRINT windows are not made for printers; FORCETYPE overrides detection.
  EXPECT_FALSE(Make("[FILENAME=pics/photo.bmp][NOPRINT=1]", true));
  EXPECT_FALSE(Make("[FILENAME=pics/photo.bmp][FORCETYPE=lp  ]")->found());
}

// "MVIMAGE:NOT FOUND" is wider than its 100 x 50 box in the system font: it breaks at its
// blank and both lines stay inside the box, centred.
TEST_F(ImageWindows, NotFoundTextStaysInsideItsBox) {
  auto w = Make("[FILENAME=missing.bmp]");
  ASSERT_TRUE(w && !w->found());
  device_.selectFont(nullptr);
  ASSERT_GT(device_.textExtent(ImageWindow::kNotFound).width, 100);  // else this shows nothing
  device_.clearLog();
  w->paint(device_, {0, 0, 100, 50});
  const auto lines = device_.logLines("text ");
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(device_.log());
  // The lines are measured in the font they were drawn in: the last one created, else the
  // system font.
  platform::FontPtr drawnIn;
  if (const auto fonts = device_.logLines("font "); !fonts.empty()) {
    platform::LogFont lf;
    ASSERT_EQ(std::sscanf(fonts.back().c_str() + fonts.back().find(" h=") + 1, "h=%d", &lf.height), 1);
    drawnIn = device_.createFont(lf);
  }
  device_.selectFont(drawnIn);
  std::string joined;
  int lastY = -1;
  for (const std::string& line : lines) {
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "text %d,%d", &x, &y), 2) << line;
    const size_t open = line.find('"'), close = line.find('"', open + 1);
    const std::string text = line.substr(open + 1, close - open - 1);
    const int width = device_.textExtent(text).width;
    EXPECT_GE(x, 0) << line;
    EXPECT_LE(x + width, 100) << line;
    EXPECT_LE(std::abs(x - (100 - x - width)), 1) << line;  // centred
    EXPECT_GT(y, lastY);
    lastY = y;
    joined += (joined.empty() ? "" : " ") + text;
  }
  EXPECT_EQ(joined, "MVIMAGE:NOT FOUND");
}

TEST_F(ImageWindows, AnswerTheirMessages) {
  auto w = Make("[FILENAME=!|bm1][CAPTION=\"A red and green picture\"][COPYRIGHT=notice]");
  ASSERT_TRUE(w && w->found());
  EwSize size{&device_, {}};
  ASSERT_EQ(w->message(EW_SIZE, 0, &size), 1);
  EXPECT_GE(size.size.width, 40);  // as wide as the widest of image and caption lines
  EXPECT_GT(size.size.height, 20);  // the caption's lines below the image (notice only on printers)

  EwHotspot jump, macro, plain, focused;
  jump.rect = {5, 5, 0, 0};
  jump.bufferSize = 100;
  macro.rect = {31, 11, 0, 0};
  macro.bufferSize = 3;  // too small: only the needed size
  plain.rect = {20, 8, 0, 0};
  struct Case {
    uint32_t message;
    intptr_t wParam;
    void* lParam;
    intptr_t answer;
  };
  Rect highlight{1, 1, 1, 1}, missing{1, 1, 1, 1};
  EwCopyData all, palette, other;
  const Case table[] = {
      {EW_REGION_COUNT, 0, nullptr, 2},
      {EW_HIT_TEST, -1, &jump, 1},
      {EW_HIT_TEST, -1, &macro, 1},
      {EW_HIT_TEST, -1, &plain, 0},  // layer 1 never answers
      {EW_HIT_TEST, -2, &focused, 0},
      {EW_FOCUS, 1, nullptr, 1},      // region 0
      {EW_FOCUS, 1, nullptr, 1},      // region 1
      {EW_FOCUS, 1, nullptr, 0},      // none further
      {EW_FOCUS, 0, nullptr, 1},      // from none backwards: the last
      {EW_HIGHLIGHT, 0, &highlight, 1},
      {EW_HIGHLIGHT, 4, &missing, 1},
      {EW_COPY_DATA, 0, &all, 1},
      {EW_COPY_DATA, CLIP_PALETTE, &palette, 1},
      {EW_COPY_DATA, 3, &other, 1},
      {EW_FOCUS, 2, nullptr, 0},
      {EW_CLEAR_HIGHLIGHTS, 0, nullptr, 0},
  };
  for (const Case& c : table)
    EXPECT_EQ(w->message(c.message, c.wParam, c.lParam), c.answer) << std::hex << c.message << " " << c.wParam;
  EXPECT_EQ(jump.kind, 1);
  EXPECT_EQ(jump.rect, (Rect{2, 3, 12, 7}));
  EXPECT_EQ(jump.needed, 5u);  // the 4-byte target and its terminator
  EXPECT_NE(jump.target, 0u);
  EXPECT_EQ(macro.kind, 0);
  EXPECT_EQ(macro.needed, 8u);
  EXPECT_TRUE(macro.text.empty());
  EXPECT_EQ(highlight, (Rect{20, 8, 21, 9}));
  EXPECT_EQ(missing, Rect{});
  EXPECT_EQ(w->focusedRegion(), -1);  // show-all clears the focus
  ASSERT_EQ(all.items.size(), 3u);
  EXPECT_EQ(all.items[0].format, CLIP_PALETTE);
  EXPECT_EQ(all.items[1].format, CLIP_DIB);
  ASSERT_GE(all.items[1].data.size(), 40u + 2 * 4);  // the header, then 2 colours
  EXPECT_LE(all.items[1].data[14], 8);                 // at most 8 bits per pixel
  EXPECT_EQ(all.items[2].format, CLIP_BITMAP);
  EXPECT_EQ(all.items[2].bitmap.width, size.size.width);
  EXPECT_GT(all.items[2].bitmap.height, 20 + 1);  // caption and notice line below
  EXPECT_EQ(all.items[2].bitmap.at(5, 5), 0xC80000u);
  EXPECT_EQ(all.items[2].bitmap.at(35, 5), 0x009600u);
  ASSERT_EQ(palette.items.size(), 1u);
  EXPECT_EQ(palette.items[0].data.size(), 4u + 2 * 4);
  EXPECT_TRUE(other.items.empty());
}

TEST_F(ImageWindows, HotRegionFilesAnswerByShapeAndLayer) {
  auto w = Make("[FILENAME=pics/photo.bmp][HOTSPOTS=map.ply]");
  ASSERT_TRUE(w && w->regions());
  struct Case {
    int x, y;
    const char* text;  // nullptr: no region
  };
  for (const Case& c : {Case{10, 10, "circle"}, Case{1, 1, "back"},  // the circle's corner is outside it
                        Case{22, 2, "triangle"}, Case{38, 18, "back"}, Case{6, 6, "circle"},
                        Case{45, 5, nullptr}}) {
    EwHotspot h;
    h.rect = {c.x, c.y, 0, 0};
    h.bufferSize = 64;
    EXPECT_EQ(w->message(EW_HIT_TEST, -1, &h), c.text ? 1 : 0) << c.x << "," << c.y;
    if (c.text) {
      EXPECT_EQ(h.text, c.text);
      EXPECT_EQ(h.kind, 125);
    }
  }
  EXPECT_EQ(w->message(EW_REGION_COUNT, 0, nullptr), 3);
  // HOTMACRO and a file: layer 2 (the macro) is searched before the file's layers.
  auto both = Make("[FILENAME=pics/photo.bmp][HOTMACRO=Go()][HOTSPOTS=map.ply]");
  EwHotspot h;
  h.rect = {10, 10, 0, 0};
  h.bufferSize = 64;
  ASSERT_EQ(both->message(EW_HIT_TEST, -1, &h), 1);
  EXPECT_EQ(h.text, "Go()");
  EXPECT_EQ(h.kind, 0);
}

TEST_F(ImageWindows, ATopicShowsItsImageWindowAndHitTestsAskIt) {
  // A window object alone in an FC: six bytes, then "library,class,data".
  ByteWriter data;
  for (int i = 0; i < 6; ++i) data.u8(0);
  const std::string text = ",MVIMAGE,[FILENAME=!|bm1]";
  for (char ch : text) data.u8(uint8_t(ch));
  data.u8(0);
  const auto bytes = data.take();
  FC fc;
  fc.address = 100;
  fc.bytes = builder::EncodeObjectHeader(0x24, int32_t(bytes.size()), 1);
  fc.bytes.insert(fc.bytes.end(), bytes.begin(), bytes.end());
  fc.part2Offset = uint32_t(fc.bytes.size());
  fc.object = {0x24, int32_t(bytes.size()), 1};

  FontTable fonts;
  fonts.faces = {"Arial,0"};
  fonts.faceNames = {"Arial"};
  fonts.faceMaps = {0};
  FontDescriptor d;
  d.height = 12;
  d.weight = 400;
  fonts.descriptors = {d};
  LayoutSettings settings;
  settings.width = 300;
  LayoutContext ctx(device_, &fonts, settings);
  TitleWindowSource windows(title_);
  ctx.setWindowSource(&windows);
  const FC stored = fc;
  const int index = LayOutFC(ctx, std::move(fc), false, false);
  ASSERT_GE(index, 0);
  const LayoutItem& item = *ctx.item(index);
  const Frame* frame = nullptr;
  for (const Frame& f : item.frames)
    if (f.type == FRAME_WINDOW) frame = &f;
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 40);
  EXPECT_EQ(frame->height, 20);
  ASSERT_TRUE(windows.get(frame->handle));
  EXPECT_FALSE(windows.get(frame->handle + 1));

  TopicView view(ctx);
  view.windows = &windows;
  device_.clearLog();
  ASSERT_EQ(view.paint({0, 0, 300, 300}), 0);
  const auto log = device_.logLines("bitmap");
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(device_.log());
  EXPECT_NE(log[0].find("40x20"), std::string::npos) << log[0];
  EXPECT_TRUE(windows.get(frame->handle)->visible);

  HitTestResult result;
  HotspotRecord record;
  const int x = frame->x + 5, y = item.y + frame->y + 5;
  ASSERT_TRUE(view.hitTest({x, y}, &result, &record));
  EXPECT_TRUE(result.flags & HIT_WINDOW);
  EXPECT_EQ(record.kind, HOTSPOT_JUMP_HASH);
  EXPECT_EQ(record.rect, (Rect{frame->x + 2, item.y + frame->y + 3, frame->x + 12, item.y + frame->y + 7}));
  EXPECT_FALSE(view.hitTest({frame->x + 15, item.y + frame->y + 15}, &result, &record));  // no region there

  // Keyboard focus steps into the window and through its two hot regions, then leaves it.
  auto* image = static_cast<ImageWindow*>(windows.get(frame->handle));
  ASSERT_TRUE(view.focusNext(true));
  EXPECT_EQ(view.focusedHotspot(), frame->hotspot);
  EXPECT_EQ(image->focusedRegion(), 0);
  ASSERT_TRUE(view.focusNext(true));
  EXPECT_EQ(image->focusedRegion(), 1);
  uint16_t error = 0;
  EXPECT_FALSE(view.focusNext(true, &error));
  EXPECT_EQ(error, VIEW_ERR_NO_HOTSPOT);
  EXPECT_EQ(image->focusedRegion(), -1);
  ASSERT_TRUE(view.focusNext(false));  // backwards from nothing: the window's last region
  EXPECT_EQ(image->focusedRegion(), 1);

    // A search hit on the window is the window's own first layer-1 region.
  view.setHighlights({HighlightEntry{uint32_t(frame->charPos), 0, 0, 1}});
  const auto lit = view.highlightRect(0);
  ASSERT_TRUE(lit);
  EXPECT_EQ(*lit, (Rect{frame->x + 20, item.y + frame->y + 8, frame->x + 21, item.y + frame->y + 9}));

    // Copying the topic asks the window for its data: a palette, a device-independent bitmap and
  // a bitmap; none of it is text.
  CopySource src{[&](RecordAddress) -> Result<FC> { return stored; }, &fonts, 100, kNoAddress, &windows};
  auto copied = CopyRange(ctx, src, std::nullopt, CopyFormat::Both);
  ASSERT_TRUE(copied);
  std::vector<uint32_t> formats;
  for (const EwClipItem& c : copied->windowData) formats.push_back(c.format);
  EXPECT_EQ(formats, (std::vector<uint32_t>{CLIP_PALETTE, CLIP_DIB, CLIP_BITMAP}));
  // The bitmap also stands in the rich text, as a metafile picture of the bitmap's size.
  const auto& dibItem = copied->windowData[1];
  const std::string pict = RtfMetafile(DibMetafile(dibItem.data), 40 * 15, 20 * 15);
  EXPECT_NE(copied->rtfBody.find(pict), std::string::npos) << copied->rtfBody.substr(0, 200);
  src.windows = nullptr;
  EXPECT_TRUE(CopyRange(ctx, src, std::nullopt, CopyFormat::Both)->windowData.empty());
}

}  // namespace
}  // namespace tb::layout

namespace tb::layout {
namespace {

TEST(ImageWindowSource, DrawingsAndHotRegionFilesComeFromTheTitleSource) {
  tb::testing::TempDir dir;
  const std::string source =
      "begin picture 5\n"
      "drawing 160 100 packing=2\n"
      "brush 255 200 0\n"
      "ellipse 10 10 70 70\n"
      "line 10 90 80 80 150 -5\n"
      "pen none\n"
      "polygon 90 90 150 90 120 20\n"
      "text 20 75 \"Sun\"\n"
      "end\n"
      "begin hotspots map.ply 160 100\n"
      "circle 1 0 40 40 30 \"Sun\"\n"
      "polygon 1 1 90 90 150 90 120 20 \"Hill\"\n"
      "rect -1 2 0 0 10 10 \"dim\"\n"
      "end\n";
  builder::TitleSetBuilder b("D.M14");
  builder::SourceContext ctx{b, dir.path(), {}};
  const Status read = builder::ReadTitleSource(source, ctx);
  ASSERT_TRUE(read.ok()) << read.where;
  ASSERT_TRUE(b.build(dir.path() / "out").ok());
  const std::string path = (dir.path() / "out" / "D.M14").string();
  Title* title = TitleOpen(path);
  ASSERT_NE(title, nullptr);
  platform::RecordingDevice device;
  EwCreate c;
  c.title = title;
  c.titlePath = path;
  c.text = "[FILENAME=!|bm5][HOTSPOTS=!map.ply]";
  c.device = &device;
  auto w = ImageWindow::create(c);
  ASSERT_TRUE(w && w->found());
  EXPECT_EQ(w->imageSize(), (platform::Size{160, 100}));
  device.clearLog();
  w->paint(device, {0, 0, 160, 100});
  EXPECT_EQ(device.logLines("ellipse 10,10-70,70").size(), 1u) << ::testing::PrintToString(device.log());
  EXPECT_EQ(device.logLines("polygon").size(), 1u);
  EXPECT_EQ(device.logLines("line 10,90 80,80 150,-5").size(), 1u);
  struct Case {
    int x, y;
    const char* text;
  };
  for (const Case& k : {Case{40, 40, "Sun"}, Case{120, 80, "Hill"}, Case{91, 25, nullptr}, Case{5, 5, nullptr}}) {
    EwHotspot h;
    h.rect = {k.x, k.y, 0, 0};
    h.bufferSize = 16;
    EXPECT_EQ(w->message(EW_HIT_TEST, -1, &h), k.text ? 1 : 0) << k.x << "," << k.y;
    if (k.text) {
      EXPECT_EQ(h.text, k.text);
    }
  }
  w.reset();
  TitleClose(title);
  // Errors name their line.
  for (const char* bad : {"begin picture 6\ndrawing 0 5\nend\n", "begin picture 6\ndrawing 5 5\nrect 1 2 3\nend\n",
                          "begin hotspots x.ply 10 10\ncircle 1 0 5 5 \"no radius\"\nend\n"}) {
    builder::TitleSetBuilder b2("E.M14");
    builder::SourceContext ctx2{b2, dir.path(), {}};
    const Status s = builder::ReadTitleSource(bad, ctx2);
    EXPECT_FALSE(s.ok()) << bad;
    EXPECT_NE(s.where.find("line"), std::string::npos) << s.where;
  }
}

}  // namespace
}  // namespace tb::layout

namespace tb::layout {
namespace {

// Where and how an image window draws its hot regions: the focused one, every one with
// show-all (highest number first), highlighted layer-1 regions in dark red, outlines only with
// NOINVERT, nothing on printers; offset with the window in the topic.
TEST_F(ImageWindows, DrawTheirRegionsWhereTheyLie) {
  // Regions of map.ply: 0 circle (0,0)-(20,20), 1 triangle (20,0) (40,0) (20,20), 2 rectangle
  // (0,0)-(40,20), and the layer-1 rectangle (5,5)-(8,8).
  const std::string invertBlue = " pen=solid/3/#0000ff brush=solid/#ffffff rop=6";
  const std::string outline = " pen=solid/1/#000000 brush=null rop=13";
  const std::string triangle = "polygon 20,0 40,0 20,20";
  auto figures = [&](ImageWindow& w) {
    device_.clearLog();
    w.paint(device_, {0, 0, 40, 20});
    std::vector<std::string> out;
    for (const std::string& l : device_.log())
      if (l.starts_with("rect ") || l.starts_with("polygon ") || l.starts_with("ellipse ")) out.push_back(l);
    return out;
  };
  auto w = Make("[FILENAME=pics/photo.bmp][HOTSPOTS=map.ply]");
  ASSERT_TRUE(w && w->regions());
  EXPECT_TRUE(figures(*w).empty());  // nothing focused, shown or highlighted
  ASSERT_EQ(w->message(EW_FOCUS, 1, nullptr), 1);
  EXPECT_EQ(figures(*w), (std::vector<std::string>{"rect -1,-1-21,21" + invertBlue, "rect -1,-1-21,21" + outline}));
  ASSERT_EQ(w->message(EW_FOCUS, 1, nullptr), 1);
  EXPECT_EQ(figures(*w), (std::vector<std::string>{triangle + invertBlue, triangle + outline}));
  w->message(EW_FOCUS, 2, nullptr);
  Rect lit;
  w->message(EW_HIGHLIGHT, 0, &lit);
  EXPECT_EQ(figures(*w), (std::vector<std::string>{
                             "rect -1,-1-41,21" + invertBlue, "rect -1,-1-41,21" + outline,  // region 2
                             triangle + invertBlue, triangle + outline,                      // region 1
                             "rect -1,-1-21,21" + invertBlue, "rect -1,-1-21,21" + outline,  // region 0
                             "rect 4,4-9,9 pen=solid/3/#800000 brush=solid/#ffffff rop=6",   // highlighted
                             "rect 4,4-9,9" + outline}));
  w->message(EW_FOCUS, 3, nullptr);
  w->message(EW_CLEAR_HIGHLIGHTS, 0, nullptr);
  EXPECT_TRUE(figures(*w).empty());

  // NOINVERT: the coloured pen, no fill, plain copy.
  auto plain = Make("[FILENAME=pics/photo.bmp][HOTSPOTS=map.ply][NOINVERT=1]");
  plain->message(EW_HIGHLIGHT, 0, &lit);
  EXPECT_EQ(figures(*plain), (std::vector<std::string>{"rect 4,4-9,9 pen=solid/3/#800000 brush=null rop=13",
                                                       "rect 4,4-9,9" + outline}));
  // Printers never see them.
  auto printed = Make("[FILENAME=pics/photo.bmp][HOTSPOTS=map.ply]", true);
  printed->message(EW_FOCUS, 2, nullptr);
  EXPECT_TRUE(figures(*printed).empty());

  // Shown in a topic at (50, 30), the figures move with it.
  TitleWindowSource windows(title_);
  const WindowInfo info = windows.window(device_, 100, 0, "", "MVIMAGE", "[FILENAME=pics/photo.bmp][HOTSPOTS=map.ply]");
  ASSERT_TRUE(windows.get(info.handle));
  ASSERT_EQ(windows.send(info.handle, EW_FOCUS, 1), 1);
  device_.clearLog();
  windows.show(info.handle, device_, {50, 30, 50 + info.width, 30 + info.height});
  EXPECT_EQ(device_.logLines("rect ").size(), 2u);
  EXPECT_EQ(device_.logLines("rect 49,29-71,51" + invertBlue).size(), 1u) << ::testing::PrintToString(device_.log());
}

}  // namespace
}  // namespace tb::layout
