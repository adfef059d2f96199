// Pictures in topics: references written in a title source (named, embedded, inline, at a
// margin, on their own), laid out at their real size with their positions, painted by the
// topic view through the picture module, and their hot regions answering hit tests.

#include <gtest/gtest.h>

#include <functional>

#include "builder/title_source.h"
#include "builder/picture_writer.h"
#include "layout/layout.h"
#include "layout/picture_source.h"
#include "layout/topic_view.h"
#include "platform/fake_window.h"
#include "platform/recording_device.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "title/context_hash.h"
#include "title/font_loader.h"
#include "title/title_state.h"
#include "title/topic_title.h"
#include "title/topic_walk.h"
#include "tomebox/display.h"
#include "tomebox/navigation.h"
#include "tomebox/search.h"
#include "tomebox/title.h"

namespace tb::layout {
namespace {

using platform::Colour;
using platform::Point;

void Put16(std::string& s, uint32_t v) { s += char(v), s += char(v >> 8); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// A 24-bit BMP: the left half `left`, the right half `right`.
std::string Bmp(int w, int h, Colour left, Colour right) {
  const uint32_t row = (24u * uint32_t(w) + 31) / 32 * 4, bits = row * uint32_t(h);
  std::string s = "BM";
  Put32(s, 54 + bits), Put32(s, 0), Put32(s, 54);
  Put32(s, 40), Put32(s, uint32_t(w)), Put32(s, uint32_t(h)), Put16(s, 1), Put16(s, 24), Put32(s, 0);
  Put32(s, bits), Put32(s, 3780), Put32(s, 3780), Put32(s, 0), Put32(s, 0);
  for (int y = 0; y < h; ++y) {
    std::string r;
    for (int x = 0; x < w; ++x) {
      const Colour c = x < w / 2 ? left : right;
      r += char(c.b), r += char(c.g), r += char(c.r);
    }
    r.resize(row, '\0');
    s += r;
  }
  return s;
}

const Colour kBlue{0, 0, 255}, kGreen{0, 200, 0};

// Every picture comes after the topic that names it: references are resolved once the whole
// source is read.
const char* kSource =
    "font 0 \"Times New Roman\" 12 family=roman\n"
    "begin topic MAP \"Map\"\n"
    "para Before {picture 1} after {picture right 2}and {picture embedded 2} end.\n"
    "picture 1\n"
    "para Seven{picture 10}{picture 11}{picture 12}{picture 13}{picture 14}{picture 15}{picture 16}\n"
    "end\n"
    "begin topic NOTE \"Note\"\n"
    "para A note.\n"
    "end\n"
    "begin topic WINDOW \"An image window\"\n"
    "para Image {window MVIMAGE [FILENAME=!|bm1]} and {window Other x}.\n"
    "end\n"
    "begin picture 1\n"
    "image pic.bmp\n"
    "region jump 0 0 20 30 NOTE\n"
    "region macro 20 0 20 10 \"Exec(1)\"\n"
    "end\n"
    "begin picture 2\n"
    "image pic.bmp\n"
    "region popup 20 0 20 30 NOTE\n"
    "region plain 0 0 5 5\n"
    "end\n";

class PicturesInTopics : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("pic.bmp", Bmp(40, 30, kBlue, kGreen));
    std::string source = std::string(kSource) + "index\nbreaker 0 FBreakWords\n";
    for (int n = 10; n <= 16; ++n) source += "begin picture " + std::to_string(n) + "\nimage pic.bmp\nend\n";
    builder::TitleSetBuilder b("PICS.M14");
    builder::SourceContext ctx{b, dir_.path(), {}};
    const Status read = builder::ReadTitleSource(source, ctx);
    ASSERT_TRUE(read.ok()) << read.where;
    ASSERT_TRUE(b.build(dir_.path() / "out").ok());
    path_ = (dir_.path() / "out" / "PICS.M14").string();
    title_ = TitleOpen(path_);
    ASSERT_NE(title_, nullptr);
    fonts_ = TitleFontTable(title_);
    ASSERT_NE(fonts_, nullptr);
    pictures_ = std::make_unique<TitlePictureSource>(title_);
    ctx_ = std::make_unique<LayoutContext>(device_, fonts_, LayoutSettings{.width = 400});
    ctx_->setPictureSource(pictures_.get());
    // Topic 0's scrolling region, one item below the other.
    TopicStore* store = TitleTopicStore(title_);
    auto topics = ListTopics(*store);
    ASSERT_TRUE(topics);
    const TopicHeaderRecord& h = (*topics)[0].header;
    auto chain = RecordChain(*store, h.scrollingStart(), h.topicEnd());
    ASSERT_TRUE(chain);
    int y = 0;
    for (RecordAddress r : *chain) {
      auto fc = store->LoadFcObject(r);
      ASSERT_TRUE(fc);
      const int index = LayOutFC(*ctx_, std::move(*fc), false, false);
      ASSERT_GE(index, 0);
      ctx_->item(index)->y = y;
      y += ctx_->item(index)->height;
      items_.push_back(index);
    }
    ASSERT_EQ(items_.size(), 3u);
  }
  void TearDown() override {
    ctx_.reset();
    pictures_.reset();
    if (title_) TitleClose(title_);
  }
  const LayoutItem& Item(size_t i) { return *ctx_->item(items_[i]); }
  std::vector<const Frame*> Frames(size_t item, uint8_t type) {
    std::vector<const Frame*> out;
    for (const Frame& f : Item(item).frames)
      if (f.type == type) out.push_back(&f);
    return out;
  }

  tb::testing::TempDir dir_;
  std::string path_;
  Title* title_ = nullptr;
  const FontTable* fonts_ = nullptr;
  platform::RecordingDevice device_;
  std::unique_ptr<TitlePictureSource> pictures_;
  std::unique_ptr<LayoutContext> ctx_;
  std::vector<int> items_;
};

TEST_F(PicturesInTopics, ReferencesTakeTheirSizeRegionsAndPositions) {
  const auto pictures = Frames(0, FRAME_PICTURE);
  ASSERT_EQ(pictures.size(), 3u);  // named, at the right margin, embedded
  for (const Frame* p : pictures) {
    EXPECT_EQ(p->width, 40);
    EXPECT_EQ(p->height, 30);
    EXPECT_EQ(p->regionEnd - p->regionFirst, 2u);
  }
  EXPECT_EQ(pictures[1]->x, 400 - 40);  // the right margin
  EXPECT_EQ(Frames(0, FRAME_PICTURE_HOTSPOT).size(), 4u);
  EXPECT_EQ(Frames(0, FRAME_PICTURE_REGION).size(), 2u);  // the plain region of picture 2, twice
  // A picture of its own: one FC whose count is its positions.
  EXPECT_EQ(Item(1).fc.object.type, 0x22);
  EXPECT_EQ(Item(1).positions, 3);
  EXPECT_EQ(Frames(1, FRAME_PICTURE).size(), 1u);

  // Each picture takes 1 + its regions: the index, built from the source's counts, finds the
  // word after three pictures where layout puts it.
  const Frame* end = nullptr;
  for (const Frame& f : Item(0).frames)
    if (f.type == FRAME_TEXT && std::string_view(reinterpret_cast<const char*>(Item(0).fc.text().data()) + f.textOffset,
                                                 f.count) == " end.")
      end = &f;
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->charPos, int32_t(Item(0).positions) - 7);  // " end." then the paragraph end and the end
  fts::HitListHandle* hits = nullptr;
  QueryError error;
  TopicList* list = QueryRun(title_, 0, "end", nullptr, 8, &hits, &error);
  ASSERT_NE(list, nullptr) << error.code;
  HighlightList* highlights = HitsOfTopic(hits, 0);
  ASSERT_NE(highlights, nullptr);
  ASSERT_EQ(highlights->entries.size(), 1u);
  EXPECT_EQ(highlights->entries[0].address, Item(0).fc.firstCharAddress() + uint32_t(end->charPos + 1));
  HighlightListFree(highlights);
  TopicListFree(list);
}

TEST_F(PicturesInTopics, TheViewDrawsThemAndTheirRegionsAndAnswersHitTests) {
  TopicView view(*ctx_);
  ASSERT_EQ(view.paint({0, 0, 400, 400}), 0);
  // Eleven bitmaps (more pictures than the cache keeps) and no placeholder box (framed and
  // filled): every picture is drawn.
  EXPECT_EQ(device_.logLines("bitmap colour 40x30").size(), 11u) << ::testing::PrintToString(device_.logLines(""));
  for (const std::string& l : device_.logLines("rect ")) EXPECT_EQ(l.find("brush=solid"), std::string::npos) << l;
  const Frame& first = *Frames(0, FRAME_PICTURE)[0];
  const Point at{first.x, Item(0).y + first.y};
  // Visible regions outlined where they lie on their picture: jumps and macros solid, popups
  // dotted; plain regions not at all. Picture 1 stands twice (inline and on its own), picture 2
  // twice (at the margin and embedded).
  auto box = [](Point p, int l, int t, int r, int b, const char* pen) {
    return "rect " + std::to_string(p.x + l) + "," + std::to_string(p.y + t) + "-" + std::to_string(p.x + r) + "," +
           std::to_string(p.y + b) + " pen=" + pen + "/1/#000000 brush=null rop=13";
  };
  const Frame& margin = *Frames(0, FRAME_PICTURE)[1];
  const Point right{margin.x, Item(0).y + margin.y};
  EXPECT_EQ(device_.logLines(box(at, 0, 0, 20, 30, "solid")).size(), 1u) << ::testing::PrintToString(device_.log());
  EXPECT_EQ(device_.logLines(box(at, 20, 0, 40, 10, "solid")).size(), 1u);
  EXPECT_EQ(device_.logLines(box(right, 20, 0, 40, 30, "dot")).size(), 1u);
  size_t outlines = 0;
  for (const std::string& l : device_.logLines("rect "))
    outlines += l.ends_with("brush=null rop=13");
  EXPECT_EQ(outlines, 6u);

  struct Case {
    Point p;
    bool hot;
    HotspotKind kind;
    uint32_t target;
    std::string text;
  };
  const Case cases[] = {
      {{at.x + 5, at.y + 20}, true, HOTSPOT_JUMP_HASH, ContextHash("NOTE"), ""},
      {{at.x + 25, at.y + 5}, true, HOTSPOT_MACRO, 0, "Exec(1)"},
      {{at.x + 25, at.y + 20}, false, HOTSPOT_OTHER, 0, ""},  // on the picture, outside its regions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
    HitTestResult result;
    HotspotRecord record;
    EXPECT_EQ(view.hitTest(c.p, &result, &record), c.hot);
    EXPECT_EQ(result.what, HitWhat::OtherFrame);
    if (!c.hot) continue;
    EXPECT_EQ(record.kind, c.kind);
    EXPECT_EQ(record.target, c.target);
    EXPECT_EQ(record.text, c.text);
  }

  // Shown hotspots: every region's inside is inverted.
  device_.clearLog();
  view.showAllHotspots(true);
  ASSERT_EQ(view.paint({0, 0, 400, 400}), 0);
  auto inset = [&](int l, int t, int r, int b) {
    return "invert " + std::to_string(at.x + l + 1) + "," + std::to_string(at.y + t + 1) + "-" +
           std::to_string(at.x + r - 1) + "," + std::to_string(at.y + b - 1);
  };
  EXPECT_EQ(device_.logLines(inset(0, 0, 20, 30)).size(), 1u) << ::testing::PrintToString(device_.logLines("invert"));
  EXPECT_EQ(device_.logLines(inset(20, 0, 40, 10)).size(), 1u);
}

TEST_F(PicturesInTopics, RenderShowsTheirPixels) {
  const std::string png = (dir_.path() / "map.png").string();
  auto run = test::RunCli("render '" + path_ + "' MAP '" + png + "' --width 400 --device reference");
  ASSERT_EQ(run.status, 0) << run.out;
  std::string error;
  auto dib = builder::LoadImageFile(png, &error);
  ASSERT_TRUE(dib) << error;
  auto image = platform::DibToBitmap(*dib);
  ASSERT_TRUE(image);
  const Frame& first = *Frames(0, FRAME_PICTURE)[0];
  // Inside the left half, away from the outline of the jump region drawn over it.
  EXPECT_EQ(image->at(first.x + 10, Item(0).y + first.y + 15), kBlue.rgb());
  EXPECT_EQ(image->at(first.x + 30, Item(0).y + first.y + 20), kGreen.rgb());
}

// Copying a topic with an image window puts the window's bitmap into the rich text as a
// metafile picture of the bitmap's size in twips; plain text and other windows add nothing.
TEST_F(PicturesInTopics, RichTextCopiesImageWindowsAsPictures) {
  auto rtf = test::RunCli("rtf '" + path_ + "' WINDOW", false);
  ASSERT_EQ(rtf.status, 0) << rtf.out;
  const size_t pict = rtf.out.find("{\\pict\\wmetafile8\\picw600\\pich450\\picwgoal600\\pichgoal450 010009000003");
  ASSERT_NE(pict, std::string::npos) << rtf.out.substr(0, 400);
  EXPECT_EQ(rtf.out.find("\\pict", pict + 2), std::string::npos);  // one picture only
  auto text = test::RunCli("text '" + path_ + "' WINDOW", false);
  ASSERT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "Image  and .\r\n");
}

// A display object shows its topic's image windows and copies them: the viewer sees what
// render and rtf give.
TEST_F(PicturesInTopics, DisplaysDrawAndCopyTheirImageWindows) {
  uint16_t err = 0;
  DisplayPtr display = DisplayCreate(title_, &err);
  ASSERT_TRUE(display) << err;
  platform::FakeWindow window({300, 100});
  DisplayAttachWindow(display.get(), &window, &err);
  const int64_t a = TitleAddressOfContext(title_, "WINDOW");
  ASSERT_GE(a, 0);
  ASSERT_TRUE(DisplayShowAt(display.get(), uint32_t(a), 1, 0, &err)) << err;
  ASSERT_TRUE(DisplaySetRect(display.get(), nullptr, &err)) << err;
  platform::RecordingDevice device;
  ASSERT_TRUE(DisplayPaint(display.get(), device, {0, 0, 300, 100}, &err)) << err;
  const auto bitmaps = device.logLines("bitmap");
  ASSERT_EQ(bitmaps.size(), 1u) << ::testing::PrintToString(device.log());
  EXPECT_NE(bitmaps[0].find("40x30"), std::string::npos) << bitmaps[0];
  auto copied = DisplayCopy(display.get(), false, DISPLAY_COPY_RTF, &err);
  ASSERT_TRUE(copied) << err;
  EXPECT_NE(copied->rtf.find("{\\pict\\wmetafile8\\picw600\\pich450"), std::string::npos) << copied->rtf.substr(0, 300);
  // Printing lays the region out again on the printer, and the window is drawn on the page.
  platform::RecordingDevice printer;
  ASSERT_TRUE(DisplayPrint(display.get(), printer, false, {0, 0, 300, 400}, nullptr, nullptr,
                           [](bool, intptr_t) { return true; }, 0, &err))
      << err;
  EXPECT_EQ(printer.logLines("bitmap").size(), 1u) << ::testing::PrintToString(printer.log());
  display.reset();
}

}  // namespace
}  // namespace tb::layout

namespace tb::layout {
namespace {

// Regions into other files carry a byte before their target; the byte a title source gives
// reaches the caller of a hit test, from a picture in the text and from an image window
// showing the same picture file.
TEST(PictureRegionsIntoOtherFiles, HandTheirLeadingByteTargetAndTextToHitTests) {
  tb::testing::TempDir dir;
  dir.Write("pic.bmp", Bmp(40, 30, kBlue, kGreen));
  const char* source =
      "font 0 \"Times New Roman\" 12 family=roman\n"
      "begin topic EXT \"Into other files\"\n"
      "picture 3\n"
      "para {window MVIMAGE [FILENAME=!|bm3]}\n"
      "end\n"
      "begin picture 3\n"
      "image pic.bmp\n"
      "region jump-file 0 0 20 30 \"intro>main@other.m14\" 90\n"
      "region popup-file 20 0 20 30 \"note@other.m14\"\n"
      "end\n";
  builder::TitleSetBuilder b("EXT.M14");
  builder::SourceContext ctx{b, dir.path(), {}};
  const Status read = builder::ReadTitleSource(source, ctx);
  ASSERT_TRUE(read.ok()) << read.where;
  ASSERT_TRUE(b.build(dir.path() / "out").ok());
  Title* title = TitleOpen((dir.path() / "out" / "EXT.M14").string());
  ASSERT_NE(title, nullptr);
  uint16_t err = 0;
  DisplayPtr display = DisplayCreate(title, &err);
  ASSERT_TRUE(display) << err;
  platform::FakeWindow window({300, 200});
  DisplayAttachWindow(display.get(), &window, &err);
  const int64_t a = TitleAddressOfContext(title, "EXT");
  ASSERT_GE(a, 0);
  ASSERT_TRUE(DisplayShowAt(display.get(), uint32_t(a), 1, 0, &err)) << err;
  ASSERT_TRUE(DisplaySetRect(display.get(), nullptr, &err)) << err;
  platform::RecordingDevice device;
  ASSERT_TRUE(DisplayPaint(display.get(), device, {0, 0, 300, 200}, &err)) << err;

  // The picture stands first; the window's top is found below it.
  int windowTop = -1;
  for (int y = 30; y < 200 && windowTop < 0; ++y) {
    DisplayHitResult r;
    DisplayHitTest(display.get(), 5, y, &r, nullptr, &err);
    if (r.flags & 0x8) windowTop = y;
  }
  ASSERT_GE(windowTop, 0);
  struct Case {
    int top;
    const char* where;
  };
  for (const Case& c : {Case{0, "picture"}, Case{windowTop, "image window"}}) {
    SCOPED_TRACE(c.where);
    DisplayHotspot jump, popup;
    ASSERT_TRUE(DisplayHitTest(display.get(), 5, c.top + 5, nullptr, &jump, &err));
    EXPECT_EQ(jump.kind, DISPLAY_HOTSPOT_JUMP_FILE);
    EXPECT_EQ(jump.leadByte, 90);
    EXPECT_EQ(jump.target, ContextHash("intro"));
    EXPECT_EQ(jump.text, "intro>main@other.m14");
    ASSERT_TRUE(DisplayHitTest(display.get(), 25, c.top + 5, nullptr, &popup, &err));
    EXPECT_EQ(popup.kind, DISPLAY_HOTSPOT_POPUP_FILE);
    EXPECT_EQ(popup.leadByte, 0);
    EXPECT_EQ(popup.target, ContextHash("note@other.m14"));
    EXPECT_EQ(popup.text, "note@other.m14");
  }
  display.reset();
  TitleClose(title);
}

}  // namespace
}  // namespace tb::layout
