/*
 * Checks the drawing device, its reference text measures, bitmap conversion and the fake window,
 * all without a real screen. RecordingDevice keeps its state and also writes calls as lines of
 * text, so the tests change a setting or draw and then read back the state or the last log line.
 * Saved states, mapping modes and pages depend on call order, and their tests also try calls that
 * must be refused at that point. FakeWindow's timers run only when a test fires them.
 */
#include <gtest/gtest.h>

#include "platform/fake_window.h"
#include "platform/recording_device.h"
#include "platform/reference_metrics.h"
#include "support/window_contract.h"

namespace tb::platform {
namespace {

// The last cases are the edges: the extra pixel for heavy type starts at weight 600 and not at
// 599, a space is still 1 px wide at height 1, and a negative height gives a positive width.
TEST(ReferenceMetrics, CharacterWidthsFollowTheTable) {
  struct Case {
    int height, weight;
    uint8_t c;
    int want;
  } cases[] = {
      {16, 400, 0x1F, 0}, {16, 400, ' ', 4}, {16, 400, 0xA0, 4}, {16, 400, 'i', 4}, {16, 400, ';', 4},
      {16, 400, 'm', 12}, {16, 400, 'W', 12}, {16, 400, 'A', 10}, {16, 400, 'a', 8}, {16, 400, 0xE9, 8},
      {16, 700, 'A', 11}, {16, 600, ' ', 5},  {16, 599, ' ', 4},  {1, 400, ' ', 1},  {-13, 400, 'A', 8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReferenceCharWidth(c.height, c.weight, c.c), c.want) << c.height << " " << int(c.c);
}

TEST(ReferenceMetrics, MetricsFromPixelHeight) {
  TextMetrics m = ReferenceTextMetrics(-23, 400, true);
  EXPECT_EQ(m.height, 23);
  EXPECT_EQ(m.ascent, 23 - 4);
  EXPECT_EQ(m.externalLeading, 2);
  EXPECT_EQ(m.overhang, 1);
  EXPECT_EQ(m.maxCharWidth, 23);
  // A height of 0 is raised to 1.
  EXPECT_EQ(ReferenceTextMetrics(0, 400, false).height, 1);
}

TEST(RecordingDevice, FontsMeasureWithReferenceMetrics) {
  RecordingDevice d;
  LogFont lf;
  lf.height = -16;
  lf.weight = 700;
  lf.faceName = "Arial";
  FontPtr old = d.selectFont(d.createFont(lf));
  EXPECT_EQ(old, nullptr);  // the system font
  EXPECT_EQ(d.textMetrics().ascent, 13);
  // Weight 700 adds one pixel to each character: 12, 8, 4 and 4 become 13, 9, 5 and 5.
  EXPECT_EQ(d.textExtent("Wa i").width, 13 + 9 + 5 + 5);
  EXPECT_EQ(d.charWidths()['m'], 13);
  EXPECT_TRUE(d.kerningPairs().empty());
  EXPECT_EQ(d.logLines("font"), std::vector<std::string>{"font \"Arial\" h=-16 w=700 i=0 u=0 s=0"});
  ASSERT_EQ(d.enumerateFaces("times new roman").size(), 1u);
  EXPECT_EQ(d.enumerateFaces("times new roman")[0].pitchAndFamily, 0x12);
  EXPECT_TRUE(d.enumerateFaces("Wingdings").empty());
}

TEST(RecordingDevice, TextIsLoggedWithWidthsAndColours) {
  RecordingDevice d;
  d.setBackgroundMode(BackgroundMode::Transparent);
  d.setTextColour({0, 0, 128});
  const int widths[] = {8, 8};
  d.textOut({10, 20}, "ab", widths);
  EXPECT_EQ(d.log().back(), "text 10,20 \"ab\" dx=[8,8] fg=#000080");
}

TEST(Device, SaveRestoreKeepsAndDropsLevels) {
  RecordingDevice d;
  d.setTextColour({1, 2, 3});
  {
    // The saver takes level 1, which is why the save inside the block returns 2.
    DeviceStateSaver outer(d);
    d.setTextColour({9, 9, 9});
    d.intersectClip({0, 0, 10, 10});
    int inner = d.save();
    d.setMapMode(MapMode::HiEnglish);
    EXPECT_EQ(inner, 2);
    // Restoring an outer level drops the inner one too.
    EXPECT_TRUE(d.restore(1));
    EXPECT_EQ(d.saveLevel(), 0);
    EXPECT_EQ(d.state().textColour, (Colour{1, 2, 3}));
    EXPECT_FALSE(d.state().clip);
    EXPECT_EQ(d.mapMode(), MapMode::Text);
    d.save();  // the saver still restores its own level, which exists again
  }
  EXPECT_EQ(d.saveLevel(), 0);
  // With no level left, both the plain restore and one to a level never saved report failure.
  EXPECT_FALSE(d.restore());
  EXPECT_FALSE(d.restore(5));
}

TEST(Device, MappingModesReachDevicePixels) {
  RecordingDevice d;
  d.setMapMode(MapMode::HiEnglish);  // 0.001 inch, y up
  // At 96 pixels to the inch 1000 units are 96 pixels. Logical y grows upwards and device y
  // downwards, so -500 becomes +48.
  EXPECT_EQ(d.toDevice({1000, -500}), (Point{96, 48}));
  d.rectangle({0, 0, 1000, -1000});
  // Only the corners are compared; the cut at 16 characters leaves out what follows the first
  // letter after them.
  EXPECT_EQ(d.log().back().substr(0, 16), "rect 0,0-96,96 p");
  d.setMapMode(MapMode::Anisotropic);
  // The extents can be set only after the switch to this mode, as the refusal in text mode below
  // shows.
  ASSERT_TRUE(d.setWindowExt({200, 100}));
  ASSERT_TRUE(d.setViewportExt({100, 100}));
  d.setViewportOrg({5, 5});
  // x is 200 * 100 / 200 + 5 and y is 100 * 100 / 100 + 5, both 105.
  EXPECT_EQ(d.toDevice({200, 100}), (Point{105, 105}));
  EXPECT_EQ(d.toLogical({105, 105}), (Point{200, 100}));
  // Fonts are asked for in logical units and created in pixels.
  LogFont lf;
  // The height follows the y scale of 100 / 100 and stays 40; the x scale would have made it 20.
  lf.height = -40;
  d.createFont(lf);
  EXPECT_NE(d.log().back().find("h=-40"), std::string::npos);
  d.setMapMode(MapMode::Text);
  EXPECT_FALSE(d.setWindowExt({2, 2}));  // fixed in the text mode
  EXPECT_FALSE(d.setMapMode(9));
}

TEST(Device, ClipIntersectsAndReportsInLogicalUnits) {
  RecordingDevice d(Size{100, 80});
  EXPECT_EQ(d.clipBox(), (Rect{0, 0, 100, 80}));
  d.intersectClip({10, 10, 200, 50});
  d.intersectClip({0, 20, 60, 60});
  // The 200 is first cut to the device's width of 100, then each edge takes the tighter of the two
  // clips: left 10, top 20, right 60, bottom 50.
  EXPECT_EQ(d.clipBox(), (Rect{10, 20, 60, 50}));
  d.resetClip();
  EXPECT_EQ(d.clipBox(), (Rect{0, 0, 100, 80}));
}

TEST(Device, PagesOnlyOnPrinters) {
  RecordingDevice screen;
  EXPECT_FALSE(screen.startPage());
  RecordingDevice printer(Size{816, 1056}, true);
  EXPECT_TRUE(printer.startPage());
  EXPECT_FALSE(printer.startPage());  // already in a page
  EXPECT_TRUE(printer.endPage());
  EXPECT_FALSE(printer.endPage());
  printer.failPages(true);
  EXPECT_FALSE(printer.startPage());
  // The document is started once, however often startPage is called.
  EXPECT_EQ(printer.logLines("startdoc").size(), 1u);
}

TEST(Bitmaps, DibConversionChecksSizesAndFindsMonochrome) {
  Dib mono;
  mono.width = 3;
  mono.height = 2;  // bottom-up
  mono.bitCount = 1;
  mono.colours = {kBlack, kWhite};
  // Rows are padded to four bytes, so three 1-bit pixels take four bytes and the two rows eight.
  // The first stored row, 101, is the bottom one.
  mono.bits = {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0};
  auto b = DibToBitmap(mono);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->monochrome);
  EXPECT_EQ(b->at(1, 0), 1u);  // top row is the last stored row
  EXPECT_EQ(b->at(0, 1), 1u);
  // In a monochrome bitmap a 1 bit takes the second colour given and a 0 bit the first.
  EXPECT_EQ(PixelColour(*b, 1, 0, {1, 2, 3}, {4, 5, 6}), (Colour{4, 5, 6}));
  EXPECT_EQ(PixelColour(*b, 0, 0, {1, 2, 3}, {4, 5, 6}), (Colour{1, 2, 3}));

  Dib bad = mono;
  // One byte short of the eight that two rows need.
  bad.bits.resize(7);
  EXPECT_FALSE(DibToBitmap(bad));
  bad = mono;
  // This height has no positive counterpart in 32 bits, so it cannot be turned into a row count.
  bad.height = INT32_MIN;
  EXPECT_FALSE(DibToBitmap(bad));
  bad = mono;
  bad.bitCount = 3;
  EXPECT_FALSE(DibToBitmap(bad));

  Dib colour;
  colour.width = 1;
  // A negative height means the rows are stored from the top down.
  colour.height = -1;
  colour.bitCount = 24;
  // The bytes are blue, green, red and one of padding, so the pixel reads 0x102030.
  colour.bits = {0x30, 0x20, 0x10, 0};
  auto c = DibToBitmap(colour);
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->monochrome);
  EXPECT_EQ(c->at(0, 0), 0x102030u);
}

TEST(FakeWindow, ChildrenMessagesAndTimers) {
  FakeWindow w;
  auto child = w.createChild();
  EXPECT_FALSE(child->isVisible());
  EXPECT_EQ(child->geometry().width(), 0);
  EXPECT_EQ(w.children().size(), 1u);
  // A child without a handler answers 0.
  EXPECT_EQ(child->sendMessage(0x706B), 0);
  child->setMessageHandler([](uint32_t msg, intptr_t wp, void*) { return msg == 0x706D ? wp + 1 : 0; });
  EXPECT_EQ(child->sendMessage(0x706D, 1), 2);
  // Destroying the child also takes it off its parent's list.
  child.reset();
  EXPECT_TRUE(w.children().empty());

  int ticks = 0;
  w.setTimer(7, 100, [&] { ++ticks; });
  EXPECT_TRUE(w.fireTimer(7));
  w.killTimer(7);
  EXPECT_FALSE(w.fireTimer(7));
  EXPECT_EQ(ticks, 1);
  w.refuseDevice(true);
  EXPECT_EQ(w.device(), nullptr);
}

TEST(FakeWindow, ChildrenGoWithTheirParent) {
  // The shared check sees only a Window, so this callback casts back to FakeWindow to fire the
  // timers by hand.
  tb::testing::ExpectChildrenGoWithTheirParent(std::make_unique<FakeWindow>(), [](Window& w) {
    auto& fake = static_cast<FakeWindow&>(w);
    fake.fireTimer(7);
    fake.fireTimer(8);
  });
}

}  // namespace
}  // namespace tb::platform
