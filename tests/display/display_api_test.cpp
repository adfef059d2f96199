// The display object's programming interface on the golden titles: its errors as tables, the
// region rules of DisplayShowAt, scrolling (round trips through the position estimate, line
// and page steps without a new layout), copy, selection, highlights, hit testing and printing.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/cp1252.h"
#include "display/display_state.h"
#include "platform/fake_window.h"
#include "platform/recording_device.h"
#include "support/mini_json.h"
#include "title/display_object.h"
#include "title/title_state.h"
#include "title/topic_title.h"
#include "tomebox/display.h"
#include "tomebox/navigation.h"
#include "tomebox/search.h"

namespace tb {
namespace {

using platform::Rect;
using test::JsonValue;

const JsonValue& Expected() {
  // Loaded once and held until the program ends; the tests keep references to parts of it while
  // they loop.
  static const JsonValue v = test::LoadJsonFile(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json");
  return v;
}

std::string GoldenTitle(const std::string& set) {
  return std::string(TOMEBOX_GOLDEN_DIR) + "/" + set + "/" + Expected()["title_sets"][set]["title_file"].str;
}

// Owns all that a test needs to show a topic. The destructor body drops the display first, then
// closes the title; the window, a member, is destroyed after the body has run. The display
// therefore never outlives the window attached to it or the title it was made from.
struct Shown {
  Title* title = nullptr;
  DisplayPtr display;
  std::unique_ptr<platform::FakeWindow> window;
  ~Shown() {
    display.reset();
    if (title) TitleClose(title);
  }
};

// A display of `set`'s topic `topic`, region `region`, laid out in a window of `size`.
std::unique_ptr<Shown> Show(const std::string& set, int topic, int region, platform::Size size = {320, 120},
                            bool layOut = true) {
  auto s = std::make_unique<Shown>();
  s->title = TitleOpen(GoldenTitle(set));
  // EXPECT is used here because the ASSERT macros return without a value and so compile only in
  // void functions. A failed step is recorded and the helper carries on.
  EXPECT_NE(s->title, nullptr);
  // A value that is not success, so the check for 0 below proves that DisplayCreate writes the
  // error on success too.
  uint16_t err = 99;
  s->display = DisplayCreate(s->title, &err);
  EXPECT_TRUE(s->display);
  EXPECT_EQ(err, 0);
  s->window = std::make_unique<platform::FakeWindow>(size);
  DisplayAttachWindow(s->display.get(), s->window.get(), &err);
  // Wide and signed, since -1 means that there is no such topic; it is narrowed to an address
  // after that has been checked.
  const int64_t a = TitleAddressOfTopic(s->title, topic);
  EXPECT_GE(a, 0);
  EXPECT_TRUE(DisplayShowAt(s->display.get(), uint32_t(a), region, 0, &err)) << err;
  // Without this step the display has a title, a window and a topic but no layout, which is the
  // state some of the error tests need. A null rectangle stands for the whole window.
  if (layOut) {
    EXPECT_TRUE(DisplaySetRect(s->display.get(), nullptr, &err)) << err;
  }
  return s;
}

TopicInfo InfoOf(Title* title, int topic) {
  TopicInfo info;
  EXPECT_TRUE(FindTopic(title, uint32_t(TitleAddressOfTopic(title, topic)), &info).ok());
  return info;
}

TEST(DisplayNavigation, LookupsGiveTheGoldenRecordAddresses) {
  for (const auto& [name, set] : Expected()["title_sets"].members) {
    SCOPED_TRACE(name);
    Title* t = TitleOpen(GoldenTitle(name));
    ASSERT_NE(t, nullptr);
    // Topic number, topic address, context string and context hash are four ways to the same
    // topic, so all four lookups must end at one record address.
    for (const JsonValue& topic : set["topics"].items) {
      const int number = int(topic["number"].integer());
      EXPECT_EQ(TitleAddressOfTopic(t, number), topic["record_of_topic_address"].integer()) << number;
      EXPECT_EQ(TitleRecordOfAddress(t, uint32_t(topic["topic_address"].integer())),
                topic["record_of_topic_address"].integer());
      EXPECT_EQ(TitleAddressOfContext(t, topic["context"].str), topic["record_of_topic_address"].integer());
      EXPECT_EQ(TitleAddressOfHash(t, uint32_t(topic["context_hash"].integer())),
                topic["record_of_topic_address"].integer());
    }
    EXPECT_EQ(TitleContentsAddress(t), set["system"]["contents_record_address"].integer());
    // Topics are numbered from 0, so the count itself is the first number that does not exist:
    // with 12 topics, 11 is the last and 12 gives -1.
    const int64_t count = set["system"]["topic_count"].integer();
    EXPECT_EQ(TitleAddressOfTopic(t, int32_t(count)), -1);
    EXPECT_EQ(TitleAddressOfTopic(t, -1), -1);
    EXPECT_EQ(TitleAddressOfContext(t, ""), -1);
    EXPECT_EQ(TitleAddressOfContext(t, "no such context"), -1);
    TitleClose(t);
  }
  // The unary plus turns each lambda into a plain function pointer. Without it the lambdas would
  // have different types and the list could not be looped over.
  for (auto* f : {+[] { return TitleContentsAddress(nullptr); }, +[] { return TitleAddressOfTopic(nullptr, 0); },
                  +[] { return TitleAddressOfHash(nullptr, 1); }, +[] { return TitleRecordOfAddress(nullptr, 0); }})
    EXPECT_EQ(f(), -1);
}

// Every operation on something that is not a live display object.
TEST(DisplayErrors, BadHandlesAreRefused) {
  // A real object marked as freed by its stamp. Its memory stays readable, so the refusal can be
  // tested without touching memory that has been given back.
  DisplayObject freed;
  freed.stamp = DISPLAY_STAMP_FREED;
  platform::RecordingDevice dev;
  for (DisplayObject* d : {static_cast<DisplayObject*>(nullptr), &freed}) {
    uint16_t e = 0;
    // An arbitrary point handed to both scroll calls; it must still be 7, 7 at the end, as a
    // refused scroll does not write its output.
    platform::Point moved{7, 7};
    // Each call is made while the table is being built. Braced initialisers run from left to
    // right, so a row reads e straight after its own call and before the next row writes to it.
    // Functions that return nothing are joined to their check by the comma operator.
    const struct {
      const char* op;
      bool refused;
    } cases[] = {
        {"AttachWindow", (DisplayAttachWindow(d, nullptr, &e), e == TITLE_ERR_BAD_ARGUMENT)},
        {"GetWindow", DisplayGetWindow(d) == nullptr},
        {"SetZoom", !DisplaySetZoom(d, 150, &e) && e == TITLE_ERR_BAD_ARGUMENT},
        {"GetZoom", DisplayGetZoom(d) == -1},
        {"ShowAt", !DisplayShowAt(d, 0, 1, 0, &e) && e == TITLE_ERR_BAD_ARGUMENT},
        {"GetPosition", !DisplayGetPosition(d, nullptr, nullptr, nullptr)},
        {"SetRect", !DisplaySetRect(d, nullptr, &e) && e == TITLE_ERR_BAD_ARGUMENT},
        {"GetExtent", DisplayGetExtent(d) == platform::Size{}},
        {"EstimatedExtent", DisplayEstimatedExtent(d) == platform::Size{}},
        {"PrevTopic", DisplayPrevTopic(d) == -1},
        {"NextTopic", DisplayNextTopic(d) == -1},
        {"TopicNumber", DisplayTopicNumber(d) == -1},
        {"GetTitle", !DisplayGetTitle(d)},
        {"GetContextString", !DisplayGetContextString(d)},
        {"ScrollRange", DisplayScrollRange(d) == DisplayScrollRanges{}},
        {"VScroll", DisplayVScroll(d, &moved, nullptr, nullptr, 1, 0, &e) == -1 && e == TITLE_ERR_BAD_ARGUMENT},
        {"VPosition", DisplayVPosition(d) == -1},
        {"HScroll", DisplayHScroll(d, &moved, 1, 0, &e) == -1 && e == TITLE_ERR_BAD_ARGUMENT},
        {"HPosition", DisplayHPosition(d) == -1},
        {"SelectAt", !DisplaySelectAt(d, 1, 0, 0, false, &e) && e == TITLE_ERR_BAD_ARGUMENT},
        {"ClearSelection", (DisplayClearSelection(d, &e), e == TITLE_ERR_BAD_ARGUMENT)},
        {"HasSelection", !DisplayHasSelection(d)},
        {"GetSelectedText", !DisplayGetSelectedText(d, &e) && e == TITLE_ERR_BAD_ARGUMENT},
        {"Copy", !DisplayCopy(d, false, 0, &e) && e == TITLE_ERR_BAD_ARGUMENT},
        {"SetHighlights", !DisplaySetHighlights(d, nullptr, false, &e) && e == TITLE_ERR_BAD_ARGUMENT},
        {"GetHighlights", DisplayGetHighlights(d) == nullptr},
        {"ScrollToHit", !DisplayScrollToHit(d, 0, &e) && e == TITLE_ERR_BAD_ARGUMENT},
        {"Paint", !DisplayPaint(d, dev, {0, 0, 10, 10}, &e) && e == TITLE_ERR_BAD_ARGUMENT},
        {"Print", !DisplayPrint(d, dev, false, {0, 0, 10, 10}, nullptr, nullptr, {}, 0, &e) && e == TITLE_ERR_BAD_ARGUMENT},
        {"HitTest", !DisplayHitTest(d, 0, 0, nullptr, nullptr, &e) && e == TITLE_ERR_BAD_ARGUMENT},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.refused) << c.op << (d ? " (freed)" : " (null)");
    EXPECT_EQ(moved, (platform::Point{7, 7}));
    // A destroy that went ahead would try to delete freed, which lives on the stack.
    DisplayDestroy(d);  // ignored
  }
  freed.stamp = DISPLAY_STAMP;  // its own destructor runs normally
}

// Before a layout: the operations that need one give 1005 and change nothing.
TEST(DisplayErrors, WithoutALayoutOperationsGiveNoLayout) {
  auto s = Show("letters1", 2, 1, {320, 120}, /*layOut=*/false);
  DisplayObject* d = s->display.get();
  platform::RecordingDevice dev;
  uint16_t e = 0;
  // As above, the calls happen while the table is built, and each row looks at e before the next
  // one runs. The two position getters have no error argument and show the lack of a layout by -1;
  // the extent and the scroll ranges come back as default values.
  const struct {
    const char* op;
    bool ok;
  } cases[] = {
      {"VScroll", DisplayVScroll(d, nullptr, nullptr, nullptr, 1, 0, &e) == -1 && e == TITLE_ERR_NO_LAYOUT},
      {"HScroll", DisplayHScroll(d, nullptr, 1, 0, &e) == -1 && e == TITLE_ERR_NO_LAYOUT},
      {"VPosition", DisplayVPosition(d) == -1},
      {"HPosition", DisplayHPosition(d) == -1},
      {"SelectAt", !DisplaySelectAt(d, 2, 5, 5, false, &e) && e == TITLE_ERR_NO_LAYOUT},
      {"ScrollToHit", !DisplayScrollToHit(d, 0, &e) && e == TITLE_ERR_NO_LAYOUT},
      {"Paint", !DisplayPaint(d, dev, {0, 0, 10, 10}, &e) && e == TITLE_ERR_NO_LAYOUT},
      {"HitTest", !DisplayHitTest(d, 5, 5, nullptr, nullptr, &e) && e == TITLE_ERR_NO_LAYOUT},
      {"GetExtent", DisplayGetExtent(d) == platform::Size{}},
      {"ScrollRange", DisplayScrollRange(d) == DisplayScrollRanges{}},
      {"GetSelectedText", !DisplayGetSelectedText(d, &e) && e == TITLE_ERR_NO_SELECTION},
      {"Print selection", !DisplayPrint(d, dev, true, {0, 0, 10, 10}, nullptr, nullptr, {}, 0, &e) &&
                              e == TITLE_ERR_NO_SELECTION},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.ok) << c.op << " error " << e;
  EXPECT_TRUE(s->window->scrolls().empty());
  // The topic's own values need no layout.
  EXPECT_EQ(DisplayTopicNumber(d), 2);
  EXPECT_EQ(DisplayPrevTopic(d), 1458);
  EXPECT_EQ(DisplayNextTopic(d), 33556);
  EXPECT_EQ(DisplayGetContextString(d), "VOL1_tp_2");

  // No topic chosen, no window, no device.
  auto bare = DisplayCreate(s->title, &e);
  EXPECT_FALSE(DisplaySetRect(bare.get(), nullptr, &e));
  EXPECT_EQ(e, TITLE_ERR_NO_LAYOUT);
  EXPECT_FALSE(DisplayGetTitle(bare.get()));
  EXPECT_EQ(DisplayTopicNumber(bare.get()), -1);
  EXPECT_FALSE(DisplayCopy(bare.get(), false, 0, &e));
  EXPECT_EQ(e, TITLE_ERR_NO_LAYOUT);
  ASSERT_TRUE(DisplayShowAt(bare.get(), uint32_t(TitleAddressOfTopic(s->title, 2)), 1, 0, &e));
  EXPECT_FALSE(DisplaySetRect(bare.get(), nullptr, &e));
  EXPECT_EQ(e, TITLE_ERR_NO_WINDOW);
  // Printing reports a missing window with a code of its own, even though it has a device to draw
  // on.
  EXPECT_FALSE(DisplayPrint(bare.get(), dev, false, {0, 0, 10, 10}, nullptr, nullptr, {}, 0, &e));
  EXPECT_EQ(e, TITLE_ERR_PRINT_NO_WINDOW);
  platform::FakeWindow refusing;
  refusing.refuseDevice(true);
  DisplayAttachWindow(bare.get(), &refusing, &e);
  // Attaching succeeds although the window refuses its device; the refusal shows when a layout
  // asks for one.
  EXPECT_EQ(DisplayGetWindow(bare.get()), &refusing);
  EXPECT_FALSE(DisplaySetRect(bare.get(), nullptr, &e));
  EXPECT_EQ(e, TITLE_ERR_NO_WINDOW);
}

// While another operation holds the busy flag, layout, scrolling and painting return 1041 at
// once and leave the flag as it was.
TEST(DisplayErrors, BusyOperationsReturnAtOnce) {
  auto s = Show("letters1", 2, 1);
  DisplayObject* d = s->display.get();
  // before starts at 0 and after, further down, at 1, so two position calls that wrote nothing
  // could not pass as equal.
  RecordAddress before = 0;
  DisplayGetPosition(d, &before, nullptr, nullptr);
  platform::RecordingDevice dev;
  HighlightList hl;
  // Hit 0 has to exist, so that ScrollToHit is refused because of the flag and not because of an
  // unknown hit number.
  hl.entries = {{33362, 0, 0, 7}};
  DisplaySetHighlights(d, &hl, false, nullptr);
  // Set by hand to stand for an operation in progress, which spares the test a second thread.
  d->busy = true;
  uint16_t e = 0;
  const struct {
    const char* op;
    bool busy;
  } cases[] = {
      {"SetRect", !DisplaySetRect(d, nullptr, &e) && e == TITLE_ERR_BUSY},
      {"VScroll", DisplayVScroll(d, nullptr, nullptr, nullptr, 1, 0, &e) == -1 && e == TITLE_ERR_BUSY},
      {"HScroll", DisplayHScroll(d, nullptr, 1, 0, &e) == -1 && e == TITLE_ERR_BUSY},
      {"ScrollToHit", !DisplayScrollToHit(d, 0, &e) && e == TITLE_ERR_BUSY},
      {"Paint", !DisplayPaint(d, dev, {0, 0, 10, 10}, &e) && e == TITLE_ERR_BUSY},
      {"Print", !DisplayPrint(d, dev, false, {0, 0, 300, 300}, nullptr, nullptr, {}, 0, &e) && e == TITLE_ERR_BUSY},
      {"SetZoom", !DisplaySetZoom(d, 150, &e) && e == TITLE_ERR_BUSY && DisplayGetZoom(d) == 100},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.busy) << c.op << " error " << e;
  EXPECT_TRUE(d->busy.load());
  d->busy = false;
  RecordAddress after = 1;
  DisplayGetPosition(d, &after, nullptr, nullptr);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(s->window->scrolls().empty());
  // With the flag cleared the same kind of call works again, and it must hand the flag back when
  // it is done.
  EXPECT_TRUE(DisplayPaint(d, dev, {0, 0, 320, 120}, &e)) << e;
  EXPECT_FALSE(d->busy.load());
  // The display refers to the caller's list. hl is declared after s and is destroyed before it, so
  // it is detached here first.
  DisplaySetHighlights(d, nullptr, false, nullptr);
}

TEST(DisplayShowAt, RegionRules) {
  auto s = Show("letters1", 2, 1, {320, 120}, false);
  DisplayObject* d = s->display.get();
  const TopicInfo info = InfoOf(s->title, 2);
  // The cases need a topic with both regions: n is where the non-scrolling one starts and sr where
  // the scrolling one starts.
  const RecordAddress n = info.header.nonScrollingStart(), sr = info.header.scrollingStart();
  ASSERT_NE(n, kNoAddress);
  ASSERT_NE(sr, kNoAddress);
  // An address inside the scrolling region: the record after its start.
  auto inside = LoadFcObject(s->title, sr);
  ASSERT_TRUE(inside.ok());
  const RecordAddress later = inside->next;
  // The region asked for wins over the address. If the address is the start of either region, the
  // offset is kept: sr with region 0 and 0x8000 becomes n with 0x8000. If it lies further inside
  // the other region, the display goes to the start of the requested one and the offset is
  // dropped: later with region 0 and 0x8000 becomes n with 0. An address within the requested
  // region is taken as it is.
  const struct {
    RecordAddress address;
    int region;
    int32_t offset;
    RecordAddress start;
    int32_t wantOffset;
  } cases[] = {
      {sr, 0, 0x8000, n, 0x8000},    // the scrolling start asked for region 0: that region from its start
      {n, 1, 0x4000, sr, 0x4000},    // and the other way round
      {sr, 1, 0x100, sr, 0x100},
      {later, 0, 0x8000, n, 0},      // region 0 with an address in the scrolling region
      {n + 1, 1, 0x8000, sr, 0},     // region 1 with an address in the non-scrolling region
      {later, 1, 0x2000, later, 0x2000},
  };
  // The cases share one display, and the last one leaves it at later; the check after the failures
  // relies on that.
  for (const auto& c : cases) {
    uint16_t e = 99;
    ASSERT_TRUE(DisplayShowAt(d, c.address, c.region, c.offset, &e)) << c.address;
    EXPECT_EQ(e, 0);
    RecordAddress start = 0;
    int region = -1;
    int32_t offset = -1;
    ASSERT_TRUE(DisplayGetPosition(d, &start, &region, &offset));
    EXPECT_EQ(start, c.start) << c.address << "/" << c.region;
    EXPECT_EQ(region, c.region);
    EXPECT_EQ(offset, c.wantOffset) << c.address << "/" << c.region;
  }
  // Failures change nothing.
  uint16_t e = 0;
  // An address that belongs to no topic gives NO_LAYOUT, while a region other than 0 or 1 is a bad
  // argument. Neither may move the position.
  EXPECT_FALSE(DisplayShowAt(d, 0x7FFFFFF0, 1, 0, &e));
  EXPECT_EQ(e, TITLE_ERR_NO_LAYOUT);
  EXPECT_FALSE(DisplayShowAt(d, sr, 2, 0, &e));
  EXPECT_EQ(e, TITLE_ERR_BAD_ARGUMENT);
  RecordAddress start = 0;
  DisplayGetPosition(d, &start, nullptr, nullptr);
  EXPECT_EQ(start, later);
}

TEST(DisplayZoom, LimitsAndUnchangedValue) {
  auto s = Show("letters1", 1, 1);
  DisplayObject* d = s->display.get();
  uint16_t e = 0;
  // Both limits, 20 and 500, are allowed, and the values just outside them are refused. The rows
  // build on each other: 100 is unchanged because a new display starts there, and the second 500
  // because the row before has set it.
  const struct {
    int zoom;
    bool changed;
    uint16_t error;
  } cases[] = {{19, false, TITLE_ERR_BAD_ARGUMENT}, {501, false, TITLE_ERR_BAD_ARGUMENT}, {100, false, TITLE_ERR_UNCHANGED},
               {20, true, 0}, {500, true, 0}, {500, false, TITLE_ERR_UNCHANGED}};
  for (const auto& c : cases) {
    EXPECT_EQ(DisplaySetZoom(d, c.zoom, &e), c.changed) << c.zoom;
    EXPECT_EQ(e, c.error) << c.zoom;
  }
  EXPECT_EQ(DisplayGetZoom(d), 500);
  // Laid out again at the new zoom: five times as tall as at 100.
  const int tall = DisplayEstimatedExtent(d).height;
  DisplaySetZoom(d, 100, &e);
  const int normal = DisplayEstimatedExtent(d).height;
  // The heights are estimates, so the check asks for more than three times the height and not for
  // exactly five.
  EXPECT_GT(tall, 3 * normal);
  EXPECT_FALSE(s->window->invalidated().empty());
}

TEST(DisplayScroll, RequestsStepsAndErrors) {
  auto s = Show("letters2", 14, 1, {200, 300});
  DisplayObject* d = s->display.get();
  uint16_t e = 0;
  platform::Point moved;
  // 5 and 8 are not scroll requests. The answer is -1, unlike a scroll that has nowhere to go,
  // which still returns the position.
  EXPECT_EQ(DisplayVScroll(d, &moved, nullptr, nullptr, 5, 0, &e), -1);
  EXPECT_EQ(e, TITLE_ERR_BAD_ARGUMENT);
  EXPECT_EQ(DisplayVScroll(d, &moved, nullptr, nullptr, 8, 0, &e), -1);
  EXPECT_EQ(DisplayScrollRange(d).vertical, DISPLAY_SCROLL_MAX);
  EXPECT_EQ(DisplayVPosition(d), 0);
  // At the top nothing moves up: 1033, and the position still comes back.
  EXPECT_EQ(DisplayVScroll(d, &moved, nullptr, nullptr, DISPLAY_SCROLL_LINE_UP, 0, &e), 0);
  EXPECT_EQ(e, TITLE_ERR_CANNOT_SCROLL);
  EXPECT_EQ(moved, (platform::Point{0, 0}));
  // A page of a 300-pixel window is 280 pixels; a line 16; the window scrolls with them.
  const int page = DisplayVScroll(d, &moved, nullptr, nullptr, DISPLAY_SCROLL_PAGE_DOWN, 0, &e);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(moved.y, 280);
  EXPECT_GT(page, 0);
  DisplayVScroll(d, &moved, nullptr, nullptr, DISPLAY_SCROLL_LINE_DOWN, 0, &e);
  EXPECT_EQ(moved.y, 16);
  const int line = DisplayVPosition(d);
  EXPECT_GE(line, page);  // the estimate moves by whole bytes of the first record
  EXPECT_TRUE(s->window->scrolls().empty());  // the caller moves the pixels
  // moved is signed, with up negative. One line down and one line up cancel out, so the position
  // is again the one reported after the page step.
  DisplayVScroll(d, &moved, nullptr, nullptr, DISPLAY_SCROLL_LINE_UP, 0, &e);
  EXPECT_EQ(moved.y, -16);
  EXPECT_EQ(DisplayVPosition(d), page);
  // Bottom and top.
  EXPECT_EQ(DisplayVScroll(d, &moved, nullptr, nullptr, DISPLAY_SCROLL_BOTTOM, 0, &e), DISPLAY_SCROLL_MAX);
  EXPECT_EQ(e, 0);
  EXPECT_GE(moved.y, 300);  // far down: all of the window is new
  EXPECT_EQ(DisplayVScroll(d, &moved, nullptr, nullptr, DISPLAY_SCROLL_LINE_DOWN, 0, &e), DISPLAY_SCROLL_MAX);
  EXPECT_EQ(e, TITLE_ERR_CANNOT_SCROLL);
  // From the bottom the way up is also longer than the window, so moved.y is at most -300 and none
  // of the old pixels can be used again.
  EXPECT_EQ(DisplayVScroll(d, &moved, nullptr, nullptr, DISPLAY_SCROLL_TOP, 0, &e), 0);
  EXPECT_EQ(e, 0);
  EXPECT_LE(moved.y, -300);
  // A jump reports the distance from a record seen before and after (a jump lands on the top
  // of the record holding the position's address).
  for (int i = 0; i < 12; ++i) DisplayVScroll(d, &moved, nullptr, nullptr, DISPLAY_SCROLL_LINE_DOWN, 0, &e);
  RecordAddress first = 0;
  DisplayGetPosition(d, &first, nullptr, nullptr);
  // Read before the jump to the top, as it is the position asked for again afterwards.
  const int there = DisplayVPosition(d);
  DisplayVScroll(d, &moved, nullptr, nullptr, DISPLAY_SCROLL_TOP, 0, &e);
  EXPECT_EQ(moved.y, -12 * 16);
  DisplayVScroll(d, &moved, nullptr, nullptr, DISPLAY_SCROLL_TO, there, &e);
  RecordAddress again = 0;
  DisplayGetPosition(d, &again, nullptr, nullptr);
  EXPECT_EQ(again, first);
  EXPECT_GT(moved.y, 0);
  // The jump back lands on the top of the record and not on the line inside it, so it may fall
  // short of the 192 pixels but never go beyond them.
  EXPECT_LE(moved.y, 12 * 16);
  // Back to the top first, so that the 0 expected below is the real position while vertical
  // scrolling is off.
  DisplayVScroll(d, &moved, nullptr, nullptr, DISPLAY_SCROLL_TOP, 0, &e);
  // Not scrollable vertically: nothing moves.
  DisplaySetScrollable(d, true, false);
  EXPECT_EQ(DisplayVScroll(d, &moved, nullptr, nullptr, DISPLAY_SCROLL_LINE_DOWN, 0, &e), 0);
  EXPECT_EQ(e, TITLE_ERR_CANNOT_SCROLL);
  EXPECT_EQ(DisplayScrollRange(d).vertical, 0);
}

// Scrolling by lines and pages adds the FCs that come into view without laying the region out
// again, and going back the same way returns to the same place.
TEST(DisplayScroll, LineStepsDoNotLayOutAgainAndComeBack) {
  auto s = Show("letters1", 2, 1, {320, 120});
  DisplayObject* d = s->display.get();
  // The internal view counts its layouts. The count is taken after the first layout and must be
  // the same after fifty line steps.
  display::DisplayView* v = display::ViewOf(*d);
  const uint64_t passes = v->layoutPasses;
  RecordAddress a0 = 0;
  int32_t o0 = 0;
  DisplayGetPosition(d, &a0, nullptr, &o0);
  uint16_t e = 0;
  // At 16 pixels a line this is 400 pixels, more than three heights of the 120-pixel window, so
  // records that were not in view at first have to be brought in.
  for (int i = 0; i < 25; ++i) {
    DisplayVScroll(d, nullptr, nullptr, nullptr, DISPLAY_SCROLL_LINE_DOWN, 0, &e);
    ASSERT_EQ(e, 0) << i;
  }
  RecordAddress a1 = 0;
  DisplayGetPosition(d, &a1, nullptr, nullptr);
  // Shows that the steps really passed into a later record; otherwise finding the old address
  // again at the end would prove nothing.
  EXPECT_GT(a1, a0);
  for (int i = 0; i < 25; ++i) DisplayVScroll(d, nullptr, nullptr, nullptr, DISPLAY_SCROLL_LINE_UP, 0, &e);
  EXPECT_EQ(v->layoutPasses, passes);
  RecordAddress a2 = 0;
  int32_t o2 = -1;
  DisplayGetPosition(d, &a2, nullptr, &o2);
  EXPECT_EQ(a2, a0);
  EXPECT_EQ(o2, o0);
}

// Position -> address -> position on every golden topic's scrolling region: positions grow with
// the request, the ends come back exactly, and a reported position asked for again shows the
// same record and reports the same position.
TEST(DisplayScroll, PositionRoundTripsOnTheGoldenTitles) {
  for (const auto& [name, set] : Expected()["title_sets"].members) {
    for (const JsonValue& topic : set["topics"].items) {
      const int number = int(topic["number"].integer());
      SCOPED_TRACE(name + " topic " + std::to_string(number));
      // The window is just 60 pixels high, so that many regions are taller than it and can scroll
      // at all.
      auto s = Show(name, number, 1, {300, 60});
      DisplayObject* d = s->display.get();
      if (DisplayScrollRange(d).vertical == 0) continue;  // it fits
      uint16_t e = 0;
      int last = -1;
      // The requests rise, so the reported positions may stay equal but must not fall. The last
      // three lie around the limit: 32766 and 32767 both have to report the maximum, while 32765
      // is held only to the general rules.
      for (int p : {0, 1, 2000, 8000, 16000, 24000, 30000, 32765, 32766, 32767}) {
        // q is the position of the place reached and can differ from the request p, because a jump
        // goes to the top of a record.
        const int q = DisplayVScroll(d, nullptr, nullptr, nullptr, DISPLAY_SCROLL_TO, p, &e);
        ASSERT_GE(q, 0) << p;
        EXPECT_GE(q, last) << p;
        last = q;
        if (p == 0) {
          EXPECT_EQ(q, 0);
        }
        if (p >= 32766) {
          EXPECT_EQ(q, DISPLAY_SCROLL_MAX) << p;
        }
        RecordAddress a1 = 0;
        DisplayGetPosition(d, &a1, nullptr, nullptr);
        // Asking for the reported position must change nothing. Otherwise a scroll bar set to the
        // reported value and read back would drift away from the text.
        const int again = DisplayVScroll(d, nullptr, nullptr, nullptr, DISPLAY_SCROLL_TO, q, &e);
        RecordAddress a2 = 0;
        DisplayGetPosition(d, &a2, nullptr, nullptr);
        EXPECT_EQ(a2, a1) << p << " -> " << q;
        EXPECT_EQ(again, q) << p;
        EXPECT_EQ(DisplayVPosition(d), q);
      }
    }
  }
}

TEST(DisplayScroll, EstimatesFollowTheirFormulas) {
  // One block: B = 0, L = Z - A.
  display::RegionEstimate one = display::EstimateRegion(100, 1100, 5000);
  EXPECT_EQ(one.bytesPerBlock, 0);
  EXPECT_EQ(one.length, 1000);
  // The two flags say that the view is at the top or at the bottom. They decide the result alone:
  // the same address gives 0 with one and the maximum with the other.
  EXPECT_EQ(display::AddressToPosition(one, true, false, {600, 10, 50, 0}), 0);
  EXPECT_EQ(display::AddressToPosition(one, false, true, {600, 10, 50, 0}), DISPLAY_SCROLL_MAX);
  // p = 500 + 5 * 50 / 10 = 525; q = 32767 * 525 / 1000 = 17202; reported q + 1.
  EXPECT_EQ(display::AddressToPosition(one, false, false, {600, 10, 50, 5}), 17203);
  EXPECT_EQ(display::AddressToPosition(one, false, false, {100, 10, 50, 0}), 2);  // q 0 becomes 1
  // 16384 * 1000 / 32767 is 500 in whole numbers, so the middle of the range leads to address 600.
  EXPECT_EQ(display::PositionToAddress(one, 16384), 100u + 16384u * 1000u / 32767u);
  EXPECT_EQ(display::PositionToAddress(one, 32766), 1099u);  // past 32765: the end's last byte
  // Two blocks: h = 1, B = 3000 + 100 - 50 = 3050, L = 50 + 3050 - 100 = 3000.
  display::RegionEstimate two = display::EstimateRegion(100, 16384 + 50, 3000);
  EXPECT_EQ(two.bytesPerBlock, 3050);
  EXPECT_EQ(two.length, 3000);
  // f = 20000 * 3000 / 32767 = 1831; block 0 + (100 + 1831) / 3050 = 0, offset 1931.
  EXPECT_EQ(display::PositionToAddress(two, 20000), 1931u);
  // f = 32000 * 3000 / 32767 = 2929: block 1, offset 3029 - 3050... (100 + 2929) = 3029 < 3050.
  EXPECT_EQ(display::PositionToAddress(two, 32000), 3029u);
  // An end that opens its block: offset 0x1000 of the block before.
  display::RegionEstimate opens = display::EstimateRegion(100, 2 * 16384, 9000);
  // The end, 32768, is the first byte of the third block, and the result stays in the second:
  // 16384 + 4096 = 20480.
  EXPECT_EQ(display::PositionToAddress(opens, 32767), 16384u + 0x1000u);
  // In the second block: p = 200 - 100 + 1 * 3050 = 3150, limited to 3000: the bottom's 32766 + 1.
  EXPECT_EQ(display::AddressToPosition(two, false, false, {16384 + 200, 10, 10, 0}), 32767);
}

TEST(DisplayExtent, LayoutExtentAndEstimate) {
  auto s = Show("letters1", 2, 1, {320, 120});
  DisplayObject* d = s->display.get();
  const platform::Size e = DisplayGetExtent(d);
  EXPECT_GT(e.width, 0);
  EXPECT_LE(e.width, 320);
  EXPECT_GE(e.height, 120);  // the window is covered
  const platform::Size est = DisplayEstimatedExtent(d);
  // The estimate concerns the height alone; the width is the one measured by the layout.
  EXPECT_EQ(est.width, e.width);
  EXPECT_GT(est.height, 3 * 120);  // a long letter
  // The non-scrolling region of the same topic fits: the estimate is the extent.
  auto nsr = Show("letters1", 2, 0, {320, 400});
  EXPECT_EQ(DisplayEstimatedExtent(nsr->display.get()), DisplayGetExtent(nsr->display.get()));
  EXPECT_EQ(DisplayScrollRange(nsr->display.get()), DisplayScrollRanges{});
}

TEST(DisplayHorizontal, NarrowWindowsScrollSideways) {
  // A window narrower than the shortest word lays text out past its right edge.
  auto s = Show("letters1", 1, 0, {40, 200});
  DisplayObject* d = s->display.get();
  const int wide = DisplayGetExtent(d).width;
  uint16_t e = 0;
  platform::Point moved;
  // How wide the words are depends on the window's fonts. Past this line the text is known to be
  // wider than 40 pixels, which the checks below need.
  if (wide <= 40) GTEST_SKIP() << "nothing wider than the window";
  EXPECT_EQ(DisplayScrollRange(d).horizontal, DISPLAY_SCROLL_MAX);
  EXPECT_EQ(DisplayHPosition(d), 0);
  // Horizontal scrolling uses the codes of the vertical one: LINE_DOWN is a step to the right and
  // BOTTOM the right-hand end.
  DisplayHScroll(d, &moved, DISPLAY_SCROLL_LINE_DOWN, 0, &e);
  // A step is 16 pixels or whatever is left: text 50 pixels wide can move by 10.
  EXPECT_EQ(moved.x, std::min(16, wide - 40));
  EXPECT_EQ(DisplayHScroll(d, &moved, DISPLAY_SCROLL_BOTTOM, 0, &e), DISPLAY_SCROLL_MAX);
  EXPECT_EQ(DisplayHScroll(d, &moved, DISPLAY_SCROLL_LINE_DOWN, 0, &e), DISPLAY_SCROLL_MAX);
  EXPECT_EQ(e, TITLE_ERR_CANNOT_SCROLL);
  EXPECT_EQ(DisplayHScroll(d, &moved, DISPLAY_SCROLL_TO, 0, &e), 0);
  // From the right-hand end back to 0 is the whole overhang. Text 100 pixels wide in this window
  // gives -(100 - 40) = -60.
  EXPECT_EQ(moved.x, -(wide - 40));
  EXPECT_EQ(DisplayHScroll(d, &moved, 5, 0, &e), -1);
  EXPECT_EQ(e, TITLE_ERR_BAD_ARGUMENT);
}

// The display returns its text in code page 1252 while expected.json is in UTF-8, so text is
// converted before the two are compared.
std::string Utf8(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

TEST(DisplayCopy, RegionsCopyAsTheGoldenTextAndSelectionsAsTheirPart) {
  const JsonValue& topics = Expected()["title_sets"]["letters1"]["topics"];
  for (int number : {0, 2, 5}) {
    for (int region : {0, 1}) {
      SCOPED_TRACE("topic " + std::to_string(number) + " region " + std::to_string(region));
      auto s = Show("letters1", number, region);
      DisplayObject* d = s->display.get();
      uint16_t e = 99;
      auto all = DisplayCopy(d, false, DISPLAY_COPY_BOTH, &e);
      ASSERT_TRUE(all) << e;
      EXPECT_EQ(e, 0);
      // The topic number is used as the index in the golden list, and the region chooses which of
      // its two texts is compared.
      EXPECT_EQ(Utf8(all->plain), topics[size_t(number)][region ? "plain_text_sr" : "plain_text_nsr"].str);
      // rfind with position 0 looks at the start of the string alone, which makes this a test for
      // the prefix.
      EXPECT_EQ(all->rtf.rfind("{\\rtf\\ansi {\\fonttbl", 0), 0u);
      auto text = DisplayCopy(d, false, DISPLAY_COPY_TEXT, &e);
      ASSERT_TRUE(text);
      EXPECT_EQ(text->plain, all->plain);
      EXPECT_TRUE(text->rtf.empty());
      auto rtf = DisplayCopy(d, false, DISPLAY_COPY_RTF, &e);
      ASSERT_TRUE(rtf);
      EXPECT_TRUE(rtf->plain.empty());
      EXPECT_EQ(rtf->rtf, all->rtf);

      EXPECT_FALSE(DisplayCopy(d, true, 0, &e));
      EXPECT_EQ(e, TITLE_ERR_NO_SELECTION);
      EXPECT_FALSE(DisplayHasSelection(d));
      // The count of invalidated areas is kept because earlier calls may have added some already;
      // the selection must add at least one more.
      const size_t invalidated = s->window->invalidated().size();
      ASSERT_TRUE(DisplaySelectAt(d, DISPLAY_SELECT_ALL, 5, 5, false, &e)) << e;
      EXPECT_TRUE(DisplayHasSelection(d));
      EXPECT_GT(s->window->invalidated().size(), invalidated);  // the next paint shows it
      EXPECT_EQ(DisplayGetSelectedText(d, &e), all->plain);
      ASSERT_TRUE(DisplaySelectAt(d, DISPLAY_SELECT_WORD, 5, 5, false, &e)) << e;
      auto word = DisplayGetSelectedText(d, &e);
      ASSERT_TRUE(word) << e;
      EXPECT_FALSE(word->empty());
      // The word under the point is not fixed here, since it depends on the layout. It has to be a
      // part of the region's text, and copying the selection must give the same word.
      EXPECT_NE(all->plain.find(*word), std::string::npos);
      EXPECT_EQ(DisplayCopy(d, true, DISPLAY_COPY_TEXT, &e)->plain, *word);
      DisplayClearSelection(d, &e);
      EXPECT_FALSE(DisplayHasSelection(d));
      // 6 is not a kind of selection, which is a bad argument. The next call has a valid kind but
      // a point far below the text, and that gives NO_MORE.
      EXPECT_FALSE(DisplaySelectAt(d, 6, 5, 5, false, &e));
      EXPECT_EQ(e, TITLE_ERR_BAD_ARGUMENT);
      EXPECT_FALSE(DisplaySelectAt(d, DISPLAY_SELECT_WORD, 5, 5000, false, &e));
      EXPECT_EQ(e, TITLE_ERR_NO_MORE);
    }
  }
}

// The selection is held in positions: a new layout of the same region (zoom, width) keeps it,
// anchor and all, and paints it again; showing another topic drops it.
TEST(DisplaySelection, KeptAcrossNewLayoutsOfTheRegionAndDroppedForAnotherTopic) {
  auto s = Show("letters1", 2, 1, {320, 200});
  DisplayObject* d = s->display.get();
  uint16_t e = 99;
  // The first call sets the anchor; the second, with extend true, leaves it there and moves the
  // other end to 150, 40.
  ASSERT_TRUE(DisplaySelectAt(d, DISPLAY_SELECT_CHAR, 5, 5, false, &e)) << e;
  ASSERT_TRUE(DisplaySelectAt(d, DISPLAY_SELECT_CHAR, 150, 40, true, &e)) << e;
  const auto selected = DisplayGetSelectedText(d, &e);
  ASSERT_TRUE(selected) << e;
  // The check on the extended selection compares the first four characters, so there must be more
  // than four to start with.
  ASSERT_GT(selected->size(), 4u);
  // Paints the display on a fresh device and counts the inverted areas, which is how the selection
  // appears on it. A new device for each call keeps earlier paints out of the count.
  auto invertsWhenPainted = [&] {
    platform::RecordingDevice screen({320, 200});
    EXPECT_TRUE(DisplayPaint(d, screen, {0, 0, 320, 200}, &e)) << e;
    return screen.logLines("invert").size();
  };
  EXPECT_GT(invertsWhenPainted(), 0u);

  // The changes are applied in this order to one display, each on top of the one before: zoomed to
  // 150, then narrowed to 200 pixels at that zoom, then back to 100 and the whole window, and at
  // last the same topic shown anew.
  const struct {
    const char* change;
    bool invalidates;  // zooming redraws at once; a new rectangle is painted by its caller
    std::function<bool()> apply;
  } relayouts[] = {
      {"zoom 150", true, [&] { return DisplaySetZoom(d, 150, &e); }},
      {"narrower window", false, [&] {
         const Rect narrow{0, 0, 200, 200};
         return DisplaySetRect(d, &narrow, &e);
       }},
      {"zoom back, whole window", true, [&] { return DisplaySetZoom(d, 100, &e) && DisplaySetRect(d, nullptr, &e); }},
      {"the same topic shown again", false, [&] {
         return DisplayShowAt(d, uint32_t(TitleAddressOfTopic(s->title, 2)), 1, 0, &e) && DisplaySetRect(d, nullptr, &e);
       }},
  };
  for (const auto& r : relayouts) {
    SCOPED_TRACE(r.change);
    const size_t invalidated = s->window->invalidated().size();
    ASSERT_TRUE(r.apply()) << e;
    EXPECT_TRUE(DisplayHasSelection(d));
    EXPECT_EQ(DisplayGetSelectedText(d, &e), selected);
    EXPECT_GT(invertsWhenPainted(), 0u);
    // Checks both directions: a change marked true must add an invalidated area, and one marked
    // false must add none.
    EXPECT_EQ(s->window->invalidated().size() > invalidated, r.invalidates);
  }
  // The anchor came through too: extending keeps the start and moves only the end.
  ASSERT_TRUE(DisplaySelectAt(d, DISPLAY_SELECT_CHAR, 300, 120, true, &e)) << e;
  const auto extended = DisplayGetSelectedText(d, &e);
  ASSERT_TRUE(extended) << e;
  // The text still starts with the same four characters, so the beginning of the selection has not
  // moved although its end has.
  EXPECT_EQ(extended->rfind(selected->substr(0, 4), 0), 0u) << *extended;
  EXPECT_GT(extended->size(), selected->size());

  ASSERT_TRUE(DisplayShowAt(d, uint32_t(TitleAddressOfTopic(s->title, 5)), 1, 0, &e)) << e;
  // Looked at before and after the layout: showing another topic drops the selection at once, and
  // laying that topic out must not bring it back.
  EXPECT_FALSE(DisplayHasSelection(d));
  ASSERT_TRUE(DisplaySetRect(d, nullptr, &e)) << e;
  EXPECT_FALSE(DisplayHasSelection(d));
  EXPECT_FALSE(DisplayGetSelectedText(d, &e));
  EXPECT_EQ(e, TITLE_ERR_NO_SELECTION);
  EXPECT_EQ(invertsWhenPainted(), 0u);
}

TEST(DisplayTopic, TitlesContextsAndBrowseLinksOfTheGoldenTopics) {
  for (const auto& [name, set] : Expected()["title_sets"].members) {
    for (const JsonValue& topic : set["topics"].items) {
      const int number = int(topic["number"].integer());
      SCOPED_TRACE(name + " topic " + std::to_string(number));
      auto s = Show(name, number, 1, {300, 60}, false);
      DisplayObject* d = s->display.get();
      EXPECT_EQ(DisplayTopicNumber(d), number);
      // A missing title or context string turns into a text that shows up as a mismatch in the
      // test's output, instead of an empty optional being read.
      EXPECT_EQ(Utf8(DisplayGetTitle(d).value_or("<none>")), topic["title"].str);
      EXPECT_EQ(DisplayGetContextString(d).value_or("<none>"), topic["context"].str);
      EXPECT_EQ(DisplayPrevTopic(d), topic["browse_prev"].integer());
      EXPECT_EQ(DisplayNextTopic(d), topic["browse_next"].integer());
    }
  }
}

TEST(DisplayHighlights, QueryHitsAttachScrollIntoViewAndPaint) {
  auto s = Show("letters1", 11, 1, {300, 60});
  DisplayObject* d = s->display.get();
  fts::HitListHandle* hits = nullptr;
  QueryError qe;
  TopicList* result = QueryRun(s->title, 0, "harbour", nullptr, 8, &hits, &qe);
  ASSERT_TRUE(result);
  // The query collects hits for the whole title; this takes out those of one topic, and the test
  // frees that list itself at the end.
  HighlightList* list = HitsOfTopic(hits, 11);
  ASSERT_TRUE(list);
  ASSERT_EQ(HighlightCount(list), 2u);
  uint16_t e = 99;
  // Returns the list that was attached before: null here, and this very list when it is detached
  // at the end.
  EXPECT_EQ(DisplaySetHighlights(d, list, true, &e), nullptr);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(DisplayGetHighlights(d), list);
  // Hits are numbered from 0, so with two of them 2 is the first number that does not exist.
  EXPECT_FALSE(DisplayScrollToHit(d, 2, &e));
  EXPECT_EQ(e, TITLE_ERR_HIGHLIGHT_NOT_FOUND);
  // The later hit comes first, so that the second round cannot succeed merely by scrolling further
  // down.
  for (uint32_t n : {1u, 0u}) {
    ASSERT_TRUE(DisplayScrollToHit(d, n, &e)) << n << " error " << e;
    display::DisplayView* v = display::ViewOf(*d);
    auto r = v->view->highlightRect(n);
    ASSERT_TRUE(r) << n;
    // Centred, unless the region's edge stopped the scroll.
    const int centre = (r->top + r->bottom) / 2;
    const int pos = DisplayVPosition(d);
    if (pos != 0 && pos != DISPLAY_SCROLL_MAX) {
      // Half of the 60-pixel window is 30; one pixel either way allows for rounding.
      EXPECT_NEAR(centre, 30, 1) << n;
    }
    EXPECT_TRUE(r->intersects({0, 0, 300, 60})) << n;
  }
  platform::RecordingDevice dev({300, 60});
  EXPECT_TRUE(DisplayPaint(d, dev, {0, 0, 300, 60}, &e)) << e;
  // Any one of the three kinds of drawing is enough, so the test does not depend on how a
  // highlight is drawn.
  EXPECT_FALSE(dev.logLines("fill").empty() && dev.logLines("patblt").empty() && dev.logLines("rect").empty());
  // Detached before it is freed, or the display would be left pointing at a list that no longer
  // exists.
  EXPECT_EQ(DisplaySetHighlights(d, nullptr, false, &e), list);
  HighlightListFree(list);
  TopicListFree(result);
}

TEST(DisplayPaint, DrawsTheLaidOutTextOnAnyDevice) {
  auto s = Show("letters1", 2, 0, {320, 200});
  DisplayObject* d = s->display.get();
  // Not the device of the window the text was laid out for: the finished layout is drawn on
  // whatever device is passed in.
  platform::RecordingDevice other({320, 200});
  uint16_t e = 99;
  ASSERT_TRUE(DisplayPaint(d, other, {0, 0, 320, 200}, &e));
  EXPECT_EQ(e, 0);
  // The text arrives in several drawing calls, so their log lines are joined before the search.
  std::string drawn;
  for (const std::string& line : other.logLines("text")) drawn += line;
  EXPECT_NE(drawn.find("Delacourt"), std::string::npos);
  // Painting must restore the device as often as it saved it, leaving the caller's state as it
  // was.
  EXPECT_EQ(other.saveLevel(), 0);
  // Nothing in the update area: nothing drawn.
  platform::RecordingDevice none({320, 200});
  ASSERT_TRUE(DisplayPaint(d, none, {0, 500, 320, 600}, &e));
  EXPECT_TRUE(none.logLines("text").empty());
}

TEST(DisplayHitTest, TextUnderAPointAndNothingBelow) {
  auto s = Show("letters1", 0, 1, {400, 400});
  DisplayObject* d = s->display.get();
  uint16_t e = 99;
  DisplayHitResult r;
  DisplayHotspot h;
  // Points are tried every 8 pixels across and 4 down, so a hotspot at least that large inside the
  // scanned area cannot be missed. Both loops stop at the first hit, which also leaves e as that
  // successful call set it.
  bool anyHotspot = false;
  // The contents topic lists its letters as jumps: some point on it is over a hotspot.
  for (int y = 2; y < 400 && !anyHotspot; y += 4)
    for (int x = 2; x < 400 && !anyHotspot; x += 8)
      if (DisplayHitTest(d, x, y, &r, &h, &e)) {
        anyHotspot = true;
        EXPECT_TRUE(r.flags & DISPLAY_HIT_HOTSPOT);
        // The rectangle reported must hold the very point that was asked about.
        EXPECT_TRUE(h.rect.contains({x, y}));
        EXPECT_TRUE(h.kind == DISPLAY_HOTSPOT_JUMP_HASH || h.kind == DISPLAY_HOTSPOT_JUMP_ADDRESS) << h.kind;
      }
  EXPECT_TRUE(anyHotspot);
  EXPECT_EQ(e, 0);
}

TEST(DisplayPrint, PagesOfTheRegionAndTheSelection) {
  auto s = Show("letters1", 2, 1, {320, 120});
  DisplayObject* d = s->display.get();
  // A page of 400 by 300, deliberately unlike the 320 by 120 window, as the region is laid out for
  // the printer and not for the screen.
  platform::RecordingDevice printer({400, 300});
  std::vector<bool> calls;
  // Records true for a page begun and false for a page ended. The value 42 is passed through Print
  // unchanged, and returning true lets the printing go on.
  DisplayPageCallback cb = [&](bool begin, intptr_t value) {
    EXPECT_EQ(value, 42);
    calls.push_back(begin);
    return true;
  };
  Rect output{0, 0, 400, 300};
  int hpos = 0;
  uint16_t e = 99;
  ASSERT_TRUE(DisplayPrint(d, printer, false, {0, 0, 400, 300}, &output, &hpos, cb, 42, &e)) << e;
  EXPECT_EQ(e, 0);
  // Several pages, every one begun; all but the last ended; the last left open below its text.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_TRUE(calls.front());
  EXPECT_TRUE(calls.back());
  EXPECT_GT(output.top, 0);
  std::string printed;
  for (const std::string& line : printer.logLines("text")) printed += line;
  EXPECT_NE(printed.find("Pellham"), std::string::npos);
  // The display itself did not move.
  RecordAddress a = 0;
  // Show started at the top of the scrolling region, and printing all of its pages must not have
  // changed that.
  DisplayGetPosition(d, &a, nullptr, nullptr);
  EXPECT_EQ(a, InfoOf(s->title, 2).header.scrollingStart());

  // A failing page callback gives 1006.
  Rect out2{0, 0, 400, 300};
  EXPECT_FALSE(DisplayPrint(d, printer, false, {0, 0, 400, 300}, &out2, nullptr,
                            [](bool, intptr_t) { return false; }, 0, &e));
  EXPECT_EQ(e, TITLE_ERR_PRINTER_PAGE);

  // The selection alone: one word fits on the first page.
  ASSERT_TRUE(DisplaySelectAt(d, DISPLAY_SELECT_WORD, 5, 5, false, &e));
  // The calls of the first print have to go, as the comparison below is with the complete list:
  // one begin and no end.
  calls.clear();
  Rect out3{0, 0, 400, 300};
  ASSERT_TRUE(DisplayPrint(d, printer, true, {0, 0, 400, 300}, &out3, nullptr, cb, 42, &e)) << e;
  EXPECT_EQ(calls, std::vector<bool>{true});
}

TEST(DisplayLife, SettingsAndTheOwningHandle) {
  Title* t = TitleOpen(GoldenTitle("letters1"));
  ASSERT_NE(t, nullptr);
  uint16_t e = 99;
  DisplayPtr d = DisplayCreate(t, &e);
  ASSERT_TRUE(d);
  // Negative thresholds are stored as 0.
  DisplaySetKerningThreshold(d.get(), -5);
  EXPECT_EQ(d->kerningThreshold, 0);
  DisplaySetKerningThreshold(d.get(), 12);
  EXPECT_EQ(d->kerningThreshold, 12);
  DisplaySetColours(d.get(), {0, 0, 128}, {255, 255, 224});
  EXPECT_EQ(d->textColour, (platform::Colour{0, 0, 128}));
  EXPECT_EQ(DisplayGetWindow(d.get()), nullptr);
  // The display holds the title: it still shows topics after the caller's hold has gone.
  platform::FakeWindow window;
  DisplayAttachWindow(d.get(), &window, &e);
  // Looked up while the test still holds the title; after TitleClose the test must not use t
  // itself any more.
  const uint32_t contents = uint32_t(TitleContentsAddress(t));
  TitleClose(t);
  ASSERT_TRUE(DisplayShowAt(d.get(), contents, DISPLAY_REGION_SCROLLING, 0, &e));
  EXPECT_TRUE(DisplaySetRect(d.get(), nullptr, &e)) << e;
  EXPECT_EQ(DisplayTopicNumber(d.get()), 0);
  // Taken out of the owning handle so that it is destroyed once, by hand. This also happens while
  // window still exists: it is declared after d, so at the end of the test it would be destroyed
  // before it.
  DisplayObject* raw = d.release();
  DisplayDestroy(raw);
  // Without a title: a display that can show nothing.
  EXPECT_TRUE(DisplayCreate(nullptr, &e));
  EXPECT_EQ(e, 0);
}

}  // namespace
}  // namespace tb
