// Layout of what the golden title sets do not hold: tables, side, inline and inserted
// objects, the layout shape and the frame limit, each against rectangles worked out by hand
// from the reference metrics (layout_fixture.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "layout_fixture.h"
#include "title/context_hash.h"

namespace tb::layout::testing {
namespace {

using builder::TextObject;

TextObject Para(std::string_view text) { return TextObject().font(0).addText(text).paraEnd().end(); }

constexpr uint8_t T = FRAME_TEXT, P = FRAME_PICTURE;

struct TableCase {
  const char* name;
  uint8_t flags;
  uint16_t minimumWidth;
  std::vector<TableColumn> columns;
  std::vector<uint16_t> cellColumns;  // one cell per entry, texts "ab", "cd", "ef", ...
  int available;
  std::vector<Box> boxes;
  int width, height;
};

// Columns in 1/144 inch: 144 is 96 px. Relative values are fractions of 32767 of the table
// width (the larger of the available and the minimum width): 8192 of 200 px is 50 px.
TEST(TableLayout, ColumnsOfAbsoluteAndRelativeWidths) {
  const std::vector<TableCase> cases = {
      {"absolute, a gap before the second column", 1, 0, {{144, 0}, {72, 36}}, {0, 1, 0}, 600,
       {{T, 0, 0, 16, 18}, {T, 120, 0, 16, 18}, {T, 0, 18, 16, 18}}, 168, 36},
      {"absolute in 1/1440 inch", 3, 0, {{1440, 0}, {720, 360}}, {1, 1, 0}, 600,
       {{T, 120, 0, 16, 18}, {T, 120, 18, 16, 18}, {T, 0, 0, 16, 18}}, 168, 36},
      {"relative to the available width", 0, 0, {{8192, 8192}, {16383, 0}}, {0, 1}, 200,
       {{T, 50, 0, 16, 18}, {T, 100, 0, 16, 18}}, 200, 18},
      {"relative to a larger minimum width", 0, 432, {{8192, 8192}, {16383, 0}}, {0, 1}, 200,
       {{T, 72, 0, 16, 18}, {T, 144, 0, 16, 18}}, 288, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(c.available);
    std::vector<TableCell> cells;
    for (size_t i = 0; i < c.cellColumns.size(); ++i) {
      const std::string text{char('a' + 2 * i), char('b' + 2 * i)};
      cells.push_back({c.cellColumns[i], AsRaw(Para(text))});
    }
    const LayoutItem* item = fx.LayOut(TableObject(c.flags, c.minimumWidth, c.columns, cells));
    ASSERT_TRUE(item);
    EXPECT_EQ(Boxes(*item), c.boxes);
    EXPECT_EQ(item->width, c.width);
    EXPECT_EQ(item->height, c.height);
  }
}

TEST(TableLayout, CellsTakeTheirTextAndPositionsInTurn) {
  Fixture fx(600);
  const auto table = TableObject(1, 0, {{144, 0}, {144, 0}}, {{0, AsRaw(Para("ab"))}, {1, AsRaw(Para("cd"))}});
  const LayoutItem* item = fx.LayOut(table);
  ASSERT_TRUE(item);
  // Each cell is font, two letters, paragraph end and end: five positions.
  std::vector<std::pair<int32_t, uint32_t>> text;
  for (const Frame& f : item->frames)
    if (f.type == FRAME_TEXT) text.push_back({f.charPos, f.textOffset});
  EXPECT_EQ(text, (std::vector<std::pair<int32_t, uint32_t>>{{1, 1}, {6, 6}}));
  EXPECT_EQ(item->positions, 10);
}

TEST(TableLayout, ExtractionMarksCellEndsBetweenColumnsAndTheEnd) {
  Fixture fx(600);
  const auto table = TableObject(1, 0, {{144, 0}, {144, 0}},
                                 {{0, AsRaw(Para("ab"))}, {0, AsRaw(Para("cd"))}, {1, AsRaw(Para("ef"))}});
  const LayoutItem* item = fx.LayOut(table, true);
  ASSERT_TRUE(item);
  const std::vector<int> cell = {T, FRAME_MARK_PARA_END, FRAME_COPY_PARA_END, FRAME_MARK_END, FRAME_COPY_TOPIC_END};
  std::vector<int> want;
  for (int i = 0; i < 3; ++i) {
    want.insert(want.end(), cell.begin(), cell.end());
    if (i == 1) want.push_back(FRAME_COPY_CELL_END);  // only where the next cell is in another column
  }
  want.push_back(FRAME_COPY_ROW_END);
  EXPECT_EQ(Types(*item), want);
}

// The offset of a jump to `context` in the FC's bytes.
size_t JumpOffset(const FC& fc, std::string_view context) {
  const uint32_t h = ContextHash(context);
  const uint8_t pattern[5] = {0xE3, uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16), uint8_t(h >> 24)};
  auto it = std::search(fc.bytes.begin(), fc.bytes.end(), std::begin(pattern), std::end(pattern));
  return size_t(it - fc.bytes.begin());
}

TEST(TableLayout, HotCellsNumberTheirHotspotsAndMeasureCommandsToTheTextBlock) {
  Fixture fx(600);
  auto hot = [](const char* context, const char* text) {
    return AsRaw(TextObject().font(0).jump(context).addText(text).hotspotEnd().paraEnd().end());
  };
  const auto table = TableObject(1, 0, {{144, 0}, {144, 0}}, {{0, hot("FIRST", "ab")}, {1, hot("SECOND", "cd")}});
  const FC fc = MakeFc(table);
  const LayoutItem* item = fx.LayOut(table);
  ASSERT_TRUE(item);
  std::vector<Frame> text;
  for (const Frame& f : item->frames)
    if (f.type == FRAME_TEXT) text.push_back(f);
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0].hotspot, 1u);
  EXPECT_EQ(text[1].hotspot, 2u);
  EXPECT_TRUE(text[0].flags & FRAME_FLAG_HOT);
  EXPECT_EQ(text[0].hotspotCmd, int32_t(fc.part2Offset - JumpOffset(fc, "FIRST")));
  EXPECT_EQ(text[1].hotspotCmd, int32_t(fc.part2Offset - JumpOffset(fc, "SECOND")));
  EXPECT_EQ(item->hotspotsEnd, 2u);
}

struct SideCase {
  const char* name;
  uint8_t command;
  uint16_t picture;
  std::vector<Box> boxes;
  int height;
};

// At 120 px: the command's own line is empty (18 px); the object goes to the next line start
// and text runs beside it until a line starts below its bottom (48).
TEST(SideObjects, TextFlowsBesideThem) {
  const std::vector<SideCase> cases = {
      // Right: at 120 - 40 = 80, text limited to 80 - 10 = 70.
      {"right", builder::CMD_RIGHT_OBJECT, 1,
       {{P, 80, 18, 40, 30}, {T, 0, 18, 36, 18}, {T, 0, 36, 36, 18}, {T, 0, 54, 68, 18}}, 72},
      // Left: text starts right of it.
      {"left", builder::CMD_LEFT_OBJECT, 1, {{P, 0, 18, 40, 30}, {T, 40, 18, 72, 18}, {T, 40, 36, 68, 18}}, 54},
      // A right object with less than 10 px left of it goes left; nothing fits beside it, so
      // its lines are empty until it ends.
      {"right, too wide", builder::CMD_RIGHT_OBJECT, 2,
       {{P, 0, 18, 115, 30}, {T, 0, 54, 108, 18}, {T, 0, 72, 32, 18}}, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(120);
    fx.pictures().pictures[1] = {0, 40, 30, {}};
    fx.pictures().pictures[2] = {0, 115, 30, {}};
    const auto text = TextObject()
                          .font(0)
                          .embeddedObject(c.command, PictureObject(c.picture))
                          .addText("aaaa bbbb cccc dddd")
                          .paraEnd()
                          .end();
    const LayoutItem* item = fx.LayOut(text);
    ASSERT_TRUE(item);
    EXPECT_EQ(Boxes(*item), c.boxes);
    EXPECT_EQ(item->height, c.height);
    EXPECT_TRUE(item->frames[0].side);
  }
}

TEST(InlineObjects, SitOnTheBaselineAndKeepTheirLineHeightUnderExactSpacing) {
  Fixture fx(200);
  fx.pictures().pictures[3] = {0, 20, 30, {}};
  builder::ParagraphInfo info;
  info.lineSpacing = -14;  // exactly 9 px
  const auto text = TextObject(info)
                        .font(0)
                        .addText("ab")
                        .embeddedObject(builder::CMD_INLINE_OBJECT, PictureObject(3))
                        .addText("cd")
                        .lineBreak()
                        .addText("ef")
                        .paraEnd()
                        .end();
  const LayoutItem* item = fx.LayOut(text);
  ASSERT_TRUE(item);
  // Baseline at 30 (the picture's ascent); the line is 30 + 5 high although spacing is exact.
  EXPECT_EQ(Boxes(*item), (std::vector<Box>{{T, 0, 17, 16, 18}, {P, 16, 0, 20, 30}, {T, 36, 17, 16, 18},
                                            {T, 0, 35, 16, 18}}));
  EXPECT_EQ(item->endY, 44);
  // The picture takes one position and the command's NUL none: "cd" follows at 4.
  EXPECT_EQ(item->frames[1].charPos, 3);
  EXPECT_EQ(item->frames[2].charPos, 4);
}

TEST(InlineObjects, NestedTextTakesItsTextAfterTheCommand) {
  Fixture fx(600);
  const auto inner = AsRaw(TextObject().font(1).addText("XY").paraEnd().end());
  auto outer = TextObject().font(0).addText("ab").embeddedObject(builder::CMD_INLINE_OBJECT, inner);
  outer.addText(inner.text).addText("cd").paraEnd().end();
  const LayoutItem* item = fx.LayOut(outer);
  ASSERT_TRUE(item);
  std::vector<Box> text;
  for (const Frame& f : item->frames)
    if (f.type == FRAME_TEXT) text.push_back({f.type, f.x, f.y, f.width, f.height});
  // The inner object is 36 high with its baseline 26 down: its bottom sits on the line's
  // baseline, 36 below the top; the outer letters hang from the same baseline.
  EXPECT_EQ(text, (std::vector<Box>{{T, 0, 23, 16, 18}, {T, 16, 0, 40, 36}, {T, 56, 23, 16, 18}}));
}

TEST(InsertedObjects, AppearAtTheirPositionWithoutAHotspotCommand) {
  Fixture fx(600);
  fx.pictures().pictures[3] = {0, 20, 30, {}};
  const auto picture = PictureObject(3);
  InsertedObject o;
  o.fc = 100;
  o.position = 4;  // font 0, jump 1, a 2, b 3, c 4
  o.object = builder::EncodeObjectHeader(picture.type, int32_t(picture.data.size()), picture.count);
  o.object.insert(o.object.end(), picture.data.begin(), picture.data.end());
  fx.ctx().inserted.push_back(o);
  const auto text = TextObject().font(0).jump("HERE").addText("abcdef").hotspotEnd().paraEnd().end();
  const LayoutItem* item = fx.LayOut(text);
  ASSERT_TRUE(item);
  EXPECT_EQ(Boxes(*item), (std::vector<Box>{{T, 0, 17, 16, 18, 1}, {P, 16, 0, 20, 30}, {T, 36, 17, 32, 18, 1}}));
  EXPECT_EQ(item->frames[1].hotspotCmd, -1);
  EXPECT_EQ(item->frames[2].charPos, 4);  // the FC's own positions go on unchanged
}

TEST(LayoutShape, NarrowsLinesAndStopsBelowItsLastVertex) {
  struct Case {
    const char* name;
    LayoutShape shape;
    std::vector<Box> boxes;
  };
  const std::vector<Case> cases = {
      // 20..60: one word a line; the third line would reach below 40.
      {"straight", {{{20, 0}, {20, 40}}, {{60, 0}, {60, 40}}}, {{T, 20, 0, 36, 18}, {T, 20, 18, 36, 18}}},
      // The right edge runs from 100 to 40 over 60 px: 82 at the first line's bottom, 64 at
      // the second's.
      {"slanted", {{{0, 0}, {0, 60}}, {{100, 0}, {40, 60}}}, {{T, 0, 0, 72, 18}, {T, 0, 18, 32, 18}}},
      // The object starts at the shape's top.
      {"below the top", {{{0, 10}, {0, 200}}, {{600, 10}, {600, 200}}}, {{T, 0, 10, 104, 18}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(600);
    fx.ctx().shape = c.shape;
    const LayoutItem* item = fx.LayOut(Para("aaaa bbbb cccc"));
    ASSERT_TRUE(item);
    EXPECT_EQ(Boxes(*item), c.boxes);
  }
}

TEST(FrameLimit, The917thFrameFailsTheFc) {
  for (int breaks : {914, 915}) {
    SCOPED_TRACE(breaks);
    Fixture fx(600);
    TextObject t;
    t.font(0).jump("X");
    for (int i = 0; i < breaks; ++i) t.lineBreak();
    t.paraEnd().end();  // two more markers
    const LayoutItem* item = fx.LayOut(t);
    if (breaks == 914) {
      ASSERT_TRUE(item);
      EXPECT_EQ(item->frames.size(), kMaxFrames);
    } else {
      EXPECT_FALSE(item);
      EXPECT_EQ(fx.ctx().itemCount(), 0u);
      EXPECT_EQ(fx.ctx().hotspotCounter, 0u);  // a failed FC counts no hotspots
    }
  }
}

// A hotspot start interpreted again after its line was re-broken keeps its number.
TEST(Hotspots, StayConsecutiveWhenALineBreaksBeforeTheirStart) {
  Fixture fx(60);
  const auto text = TextObject().font(0).addText("aaaa ").jump("X").addText("bbbb").hotspotEnd().paraEnd().end();
  const LayoutItem* item = fx.LayOut(text);
  ASSERT_TRUE(item);
  EXPECT_EQ(Boxes(*item), (std::vector<Box>{{T, 0, 0, 36, 18}, {T, 0, 18, 32, 18, 1}}));
  EXPECT_EQ(item->hotspotsEnd, 1u);
}

// The object's height reaches its final y, so an empty spacer paragraph keeps its line.
TEST(ObjectSize, AnEmptyParagraphKeepsTheHeightOfFontZero) {
  Fixture fx(600);
  const LayoutItem* item = fx.LayOut(TextObject::spacer());
  ASSERT_TRUE(item);
  EXPECT_TRUE(Boxes(*item).empty());
  EXPECT_EQ(item->endY, 18);
  EXPECT_EQ(item->height, 18);
}

TEST(ObjectSize, AnUnknownTypeGivesAnEmptyItem) {
  Fixture fx(600);
  const LayoutItem* item = fx.LayOut(builder::RawObject{0x30, {1, 2, 3}, 0, {}});
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->frames.empty());
  EXPECT_EQ(item->height, 0);
}

}  // namespace
}  // namespace tb::layout::testing

namespace tb::layout::testing {
namespace {

struct BreakCase {
  const char* name;
  int width;
  builder::ParagraphInfo info;
  std::function<void(TextObject&)> body;
  std::vector<Box> boxes;
};

// Tabs: 1/144-inch values (144 is 96 px); the default stop is half an inch (72 or 710 units).
TEST(LineBreaking, TabStopsAndLongWords) {
  auto tabbed = [](TextObject& t) { t.addText("ab").tab().addText("cd"); };
  auto info = [](std::optional<int32_t> unit, std::vector<builder::TabStop> tabs, uint32_t flags = 0) {
    builder::ParagraphInfo p;
    p.unitSelector = unit;
    p.tabs = std::move(tabs);
    p.flags = flags;
    return p;
  };
  const std::vector<BreakCase> cases = {
      {"default stop, 1/144 inch", 200, info({}, {}), tabbed, {{T, 0, 0, 16, 18}, {T, 48, 0, 16, 18}}},
      {"default stop, 1/1440 inch", 200, info(1, {}), tabbed, {{T, 0, 0, 16, 18}, {T, 47, 0, 16, 18}}},
      {"right stop", 200, info({}, {{144, 1}}), tabbed, {{T, 0, 0, 16, 18}, {T, 80, 0, 16, 18}}},
      {"centred stop", 200, info({}, {{144, 2}}), tabbed, {{T, 0, 0, 16, 18}, {T, 88, 0, 16, 18}}},
      {"stop past the limit ends the line", 60, info({}, {{144, {}}}), tabbed,
       {{T, 0, 0, 16, 18}, {T, 0, 18, 16, 18}}},
      {"stop past the limit, no wrap", 60, info({}, {{144, {}}}, 1u << 28), tabbed,
       {{T, 0, 0, 16, 18}, {T, 96, 0, 16, 18}}},
      {"a long first word stays whole", 50, {}, [](TextObject& t) { t.addText("abcdefghij ab"); },
       {{T, 0, 0, 76, 18}, {T, 0, 18, 16, 18}}},  // i and j are narrow
      {"a long word after another wraps", 50, {}, [](TextObject& t) { t.addText("ab abcdefghij"); },
       {{T, 0, 0, 20, 18}, {T, 0, 18, 72, 18}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(c.width);
    TextObject t(c.info);
    t.font(0);
    c.body(t);
    t.paraEnd().end();
    const LayoutItem* item = fx.LayOut(t);
    ASSERT_TRUE(item);
    EXPECT_EQ(Boxes(*item), c.boxes);
  }
}

TEST(Fonts, TheDefaultColourMarkAndAnInvisibleTextColourTakeTheWindowsColours) {
  platform::RecordingDevice device;
  FontTable fonts = TestFonts();
  fonts.descriptors[0].textColour = kDefaultColourMark;
  fonts.descriptors[0].backgroundColour = {10, 20, 30};
  fonts.descriptors[1].textColour = {0, 0, 255};  // the window's background
  LayoutSettings s;
  s.textColour = {200, 0, 0};
  s.backgroundColour = {0, 0, 255};
  LayoutContext ctx(device, &fonts, s);
  EXPECT_EQ(ctx.SelectFont(0).textColour, s.textColour);
  EXPECT_EQ(ctx.SelectFont(0).backgroundColour, (platform::Colour{10, 20, 30}));
  EXPECT_EQ(ctx.SelectFont(1).textColour, s.textColour);
  EXPECT_EQ(ctx.SelectFont(1).backgroundColour, s.backgroundColour);
}

}  // namespace
}  // namespace tb::layout::testing
