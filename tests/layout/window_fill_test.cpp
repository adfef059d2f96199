// The window fill over a region of one-line FCs (18 px each; FC i holds i + 1 letters) in a
// 50 px window.

#include <gtest/gtest.h>

#include <set>

#include "layout/window_fill.h"
#include "layout_fixture.h"

namespace tb::layout::testing {
namespace {

// FCs at addresses 100, 101, ...; `broken` ones cannot be read (1010).
class VectorSource : public FcSource {
 public:
  std::vector<builder::RawObject> objects;
  std::set<size_t> broken;
  FC At(size_t i) { return MakeFc(objects[i], RecordAddress(100 + i)); }
  Result<FC> adjacent(const FC& fc, Direction direction) override {
    // Only FCs made by At() have an index here: an address below 100 would wrap round to a huge
    // unsigned number.
    const size_t i = fc.address - 100;
    // Either end of the region gives LAYOUT_ERR_NO_MORE, which the fill must tell apart from the
    // 1010 of an FC that exists but cannot be read.
    if (direction == Direction::Backward ? i == 0 : i + 1 >= objects.size()) return Fail(LAYOUT_ERR_NO_MORE);
    const size_t j = direction == Direction::Backward ? i - 1 : i + 1;
    // Only the neighbour is checked, so a fill can start next to a broken FC and meets it when it
    // steps onto it.
    if (broken.count(j)) return Fail(1010);
    return At(j);
  }
};

class WindowFillTest : public ::testing::Test {
 protected:
  // Six lines make 108 px, more than two windows, so there is room to scroll both ways.
  explicit WindowFillTest(size_t count = 6) : fx_(200) {
    for (size_t i = 0; i < count; ++i)
      source_.objects.push_back(AsRaw(builder::TextObject().font(0).addText(std::string(i + 1, 'x')).paraEnd().end()));
  }
  // {FC index, y} of every item from top to bottom.
  std::vector<std::pair<int, int>> Items() {
    std::vector<std::pair<int, int>> out;
    LayoutContext& ctx = fx_.ctx();
    // Follows the links and not the item numbers, since items added above come later but stand
    // first. A negative index ends the list.
    for (int i = ctx.firstItem(); i >= 0; i = ctx.item(i)->next)
      out.push_back({int(ctx.item(i)->fc.address - 100), ctx.item(i)->y});
    return out;
  }
  using Items_ = std::vector<std::pair<int, int>>;
  Fixture fx_;
  VectorSource source_;
  WindowFill fill_{fx_.ctx(), source_, 50};
};

TEST_F(WindowFillTest, ScrollsUpToTheTopAndClampsThere) {
  ASSERT_EQ(fill_.start(source_.At(2)), 0);
  EXPECT_EQ(Items(), (Items_{{2, 0}, {3, 18}, {4, 36}}));
  EXPECT_EQ(fill_.scroll(-30), 0);
  // FC 2 moves from 0 to 30 and two lines are added above it. FC 3 stays because 48 is still
  // inside the 50 px; FC 4 would start at 66.
  EXPECT_EQ(Items(), (Items_{{0, -6}, {1, 12}, {2, 30}, {3, 48}}));
  EXPECT_FALSE(fill_.atTop());
  EXPECT_EQ(fill_.scrollFraction(), (6 << 16) / 18);
  EXPECT_EQ(fill_.scroll(-10), 0);
  // Ten more pixels would put FC 0 at 4, so the scroll stops at 0.
  EXPECT_EQ(Items(), (Items_{{0, 0}, {1, 18}, {2, 36}}));
  EXPECT_TRUE(fill_.atTop());
  EXPECT_EQ(fill_.scrollFraction(), 0);
  EXPECT_EQ(fill_.scroll(9), 0);
  EXPECT_EQ(fill_.scrollFraction(), 0x8000);  // half of the first item is above the window
}

TEST_F(WindowFillTest, ScrollsDownToTheBottomAndClampsThere) {
  ASSERT_EQ(fill_.start(source_.At(0)), 0);
  EXPECT_EQ(fill_.scroll(1000), 0);
  EXPECT_TRUE(fill_.atBottom());
  EXPECT_FALSE(fill_.atTop());
  // The region is 108 px high, so its last 50 px begin at 58. FC 3 starts at 54, hence -4.
  EXPECT_EQ(Items(), (Items_{{3, -4}, {4, 14}, {5, 32}}));
  EXPECT_EQ(fill_.scrollFraction(), (4 << 16) / 18);
  EXPECT_EQ(fill_.extent(), 48);  // FC 5's six letters
}

TEST_F(WindowFillTest, StartsPartlyScrolledOff) {
  ASSERT_EQ(fill_.start(source_.At(1), 0x8000), 0);
  // The fraction is in 65536ths of the first item's height: 0x8000 is half of 18 px, so FC 1
  // starts at -9.
  EXPECT_EQ(Items(), (Items_{{1, -9}, {2, 9}, {3, 27}, {4, 45}}));
}

TEST_F(WindowFillTest, AnFcThatCannotBeReadStopsTheFillWith1016) {
  source_.broken = {1};
  ASSERT_EQ(fill_.start(source_.At(3)), 0);
  EXPECT_EQ(fill_.scroll(-40), LAYOUT_ERR_FILL_STOPPED);
  // FC 3 moves to 40 and FC 2 fits at 22. FC 1 fails, so the space above 22 stays empty.
  EXPECT_EQ(Items(), (Items_{{2, 22}, {3, 40}}));  // what was laid out stays
  EXPECT_FALSE(fill_.atTop());
}

class ShortRegion : public WindowFillTest {
 protected:
  ShortRegion() : WindowFillTest(2) {}
};

TEST_F(ShortRegion, StaysAtTheTopWhenShorterThanTheWindow) {
  ASSERT_EQ(fill_.start(source_.At(0)), 0);
  EXPECT_EQ(Items(), (Items_{{0, 0}, {1, 18}}));
  EXPECT_TRUE(fill_.atTop());
  EXPECT_TRUE(fill_.atBottom());
  EXPECT_EQ(fill_.scroll(20), 0);
  EXPECT_EQ(Items(), (Items_{{0, 0}, {1, 18}}));
}

TEST(WindowFill, SpacerRecordsKeepTheirPlace) {
  Fixture fx(200);
  VectorSource source;
  source.objects = {AsRaw(builder::TextObject().font(0).addText("x").paraEnd().end()), AsRaw(builder::TextObject::spacer()),
                    AsRaw(builder::TextObject().font(0).addText("y").paraEnd().end())};
  WindowFill fill(fx.ctx(), source, 100);
  ASSERT_EQ(fill.start(source.At(0)), 0);
  const LayoutItem* last = fx.ctx().item(fx.ctx().lastItem());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->fc.address, 102u);
  // The line and the spacer take 18 px each, so the third record starts at 36.
  EXPECT_EQ(last->y, 36);
}

}  // namespace
}  // namespace tb::layout::testing
