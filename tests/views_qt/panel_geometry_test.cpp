// The panel's arithmetic: region heights, scroll bars, popup placement, cursors, the graphic
// viewer's zoom and its page fitting.

#include <gtest/gtest.h>

#include "app_qt/app_fixture.h"

#include "views/control_anchors.h"
#include "views/history.h"
#include "views/panel_geometry.h"

namespace tb::views {
namespace {

TEST(PanelGeometry, NonScrollingRegionGetsAtMostThreeQuarters) {
  struct Case {
    int panel, laidOut, want;
  } cases[] = {{400, 50, 50}, {400, 300, 300}, {400, 301, 300}, {400, 1000, 300}, {401, 1000, 300}, {0, 20, 0}};
  for (const Case& c : cases) EXPECT_EQ(NonScrollingHeight(c.panel, c.laidOut), c.want) << c.panel << " " << c.laidOut;
}

TEST(PanelGeometry, ScrollBarPageAndMaximumFromRangeAndExtent) {
  struct Case {
    int range, extent, client;
    ScrollBarSetting want;
  } cases[] = {
      {32767, 1000, 500, {32767 + 16384 - 1, 16384}},  // page rounds up: ceil(32767 * 500 / 1000)
      {32767, 500, 500, {32767 + 32767 - 1, 32767}},
      {32767, 100000, 700, {32767 + 230 - 1, 230}},
      {0, 1000, 500, {1, 0}},      // cannot scroll: maximum -1 becomes 1
      {32767, 0, 500, {1, 0}},     // nothing laid out
      {32767, 3, 1, {32767 + 10923 - 1, 10923}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScrollBarFor(c.range, c.extent, c.client), c.want) << c.range << " " << c.extent << " " << c.client;
  // A tall window over a huge estimate does not overflow.
  EXPECT_GT(ScrollBarFor(32767, 1, 100000).page, 0);
}

TEST(PanelGeometry, PopupsAreSizedAndKeptOnTheScreen) {
  const QSize client(400, 100), screen(1280, 1024);
  struct Case {
    QPoint at;
    QSize content;
    QRect want;
  } cases[] = {
      {{100, 100}, {300, 60}, {100, 100, 308, 60}},
      {{100, 100}, {392, 60}, {100, 100, 400, 60}},    // 392 + 8 = 400
      {{100, 100}, {900, 60}, {100, 100, 400, 60}},    // wider content: the client width
      {{100, 100}, {300, 2000}, {100, 1024 - 819 - 10, 308, 819}},  // 80 % of the screen
      {{1000, 100}, {300, 60}, {1280 - 308 - 10, 100, 308, 60}},    // right edge
      {{100, 900}, {300, 60}, {100, 1024 - 60 - 10, 308, 60}},      // bottom: 900 + 100 + 60 reaches 1014
      {{100, 850}, {300, 60}, {100, 850, 308, 60}},                 // 850 + 100 + 60 = 1010 stays
      {{1270, 1020}, {300, 60}, {1280 - 308 - 10, 1024 - 60 - 10, 308, 60}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlacePopup(c.at, client, c.content, screen), c.want) << c.at.x() << "," << c.at.y();
}

TEST(PanelGeometry, CursorsFollowWhatIsUnderThePoint) {
  struct Case {
    bool hotspot;
    int what;
    PaneCursor want;
  } cases[] = {{true, 0, PaneCursor::Hand132}, {true, 1, PaneCursor::Hand133}, {true, 2, PaneCursor::Hand131},
               {true, 3, PaneCursor::Hand130}, {false, 0, PaneCursor::IBeam},  {false, 1, PaneCursor::Arrow},
               {false, 2, PaneCursor::Arrow},  {false, 3, PaneCursor::Arrow}};
  for (const Case& c : cases) EXPECT_EQ(CursorFor(c.hotspot, c.what), c.want) << c.hotspot << " " << c.what;
}

TEST(PanelGeometry, ZoomKeepsThePictureAtTheCentre) {
  // A 200 x 100 picture in a 400 x 300 area; which picture point lies at the centre?
  auto centrePoint = [](const ImageRect& r, float base, float areaW, float areaH) {
    const float scale = r.width / base;
    return std::pair{(areaW / 2 - r.left) / scale, (areaH / 2 - r.top) / scale};
  };
  ImageRect shown{100, 100, 200, 100};
  const auto before = centrePoint(shown, 200, 400, 300);
  for (float z : {0.5f, 1.1f, 2.0f, 5.0f, 1.0f}) {
    shown = ZoomKeepingCentre(200, 100, shown, 400, 300, z);
    EXPECT_FLOAT_EQ(shown.width, 200 * z);
    EXPECT_FLOAT_EQ(shown.height, 100 * z);
    const auto after = centrePoint(shown, 200, 400, 300);
    EXPECT_NEAR(after.first, before.first, 1e-3);
    EXPECT_NEAR(after.second, before.second, 1e-3);
  }
  // After the area grew, the point now at the new centre is the one kept.
  const ImageRect moved = ZoomKeepingCentre(200, 100, {0, 0, 200, 100}, 600, 500, 2.0f);
  EXPECT_FLOAT_EQ(moved.left, 300 - 2 * 300);
  EXPECT_FLOAT_EQ(moved.top, 250 - 2 * 250);
}

TEST(PanelGeometry, PicturesAreFittedOnThePage) {
  struct Case {
    int w, h, pageW, pageH, m, t;
    bool landscape;
    QRect want;
  } cases[] = {
      // Wider than tall: the available width (page width less the margin).
      {400, 200, 1000, 1400, 60, 40, false, {60, 40, 940, 470}},
      // Tall: the available height (page height less the banner).
      {200, 800, 1000, 1400, 60, 40, false, {60, 40, 340, 1360}},
      // Landscape: from x 1, the margin comes off the height.
      {400, 200, 1400, 1000, 60, 40, true, {1, 40, 1400, 700}},
      // The test compares with the full page width: H * P / Q = 1000 * 1000 / 1000 = 1000 is
      // not below h = 1000 - 40, so the height decides.
      {1000, 1000, 1000, 1000, 60, 40, false, {60, 40, 960, 960}},
      // A picture without a size prints nothing.
      {0, 0, 1000, 1400, 60, 40, false, {60, 40, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitPictureOnPage(c.w, c.h, c.pageW, c.pageH, c.m, c.t, c.landscape), c.want) << c.w << "x" << c.h;
}

TEST(ControlAnchors, EdgesAndFactors) {
  const ControlAnchors::Entry panel{102, QRect(4, 88, 580, 530), 0, 0, 3, 3};
  EXPECT_EQ(ControlAnchors::edgeRect(panel, 800, 700), QRect(4, 88, 793, 609));
  const ControlAnchors::Entry fixedHeight{1120, QRect(0, 0, 200, 120), 0, 0, 10, 0};
  EXPECT_EQ(ControlAnchors::edgeRect(fixedHeight, 300, 900), QRect(0, 0, 290, 120));
  const ControlAnchors::Entry tree{1120, QRect(0, 0, 300, 150), 0, 0, 1, 1};
  EXPECT_EQ(ControlAnchors::factorRect(tree, 40, -20), QRect(0, 0, 340, 130));
  const ControlAnchors::Entry button{1, QRect(10, 10, 50, 20), 1, 1, 0, 0};
  EXPECT_EQ(ControlAnchors::factorRect(button, 40, -20), QRect(50, -10, 50, 20));

  app::test::UiApp();
  QWidget owner;
  owner.resize(300, 200);
  auto* child = new QWidget(&owner);
  child->setObjectName(QStringLiteral("1120"));
  child->setGeometry(0, 0, 100, 50);
  ControlAnchors anchors(&owner);
  anchors.add(1120, 0, 0, 10, 10);
  anchors.add(9999, 0, 0, 1, 1);  // no such control
  for (int i = 0; i < 70; ++i) anchors.add(1120, 0, 0, 0, 0);
  EXPECT_EQ(anchors.count(), ControlAnchors::kMaxEntries);
  EXPECT_EQ(anchors.entry(0).rect, QRect(0, 0, 100, 50));
}

TEST(History, KeepsFiveHundredAndGoesBackNewestFirst) {
  History h;
  EXPECT_FALSE(h.record("off", 1, 1, 0));  // not recording before the first update
  h.setRecording(true);
  for (uint32_t i = 1; i <= 501; ++i) ASSERT_TRUE(h.record("t" + std::to_string(i), int32_t(i), i * 16, i));
  EXPECT_EQ(h.size(), 500u);
  EXPECT_EQ(h.root().Children.front()->Label, "t2");  // the oldest went
  EXPECT_EQ(h.root().Children.back()->Kind, "B");
  EXPECT_EQ(h.root().Children.back()->Id, "TNUM");
  int backs = 0;
  uint32_t expect = 501;
  while (auto p = h.popNewest()) {
    EXPECT_EQ(p->address, expect * 16);
    EXPECT_EQ(p->offset, expect);
    --expect;
    ++backs;
  }
  EXPECT_EQ(backs, 500);
  EXPECT_FALSE(h.popNewest());
}

}  // namespace
}  // namespace tb::views
