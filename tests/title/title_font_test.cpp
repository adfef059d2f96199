/*
 * Checks how a title's font sizes in points become pixel heights, and how a resolved font becomes
 * the device font, with a known face and with an unknown one.
 */
#include <gtest/gtest.h>

#include "platform/recording_device.h"
#include "title/title_font.h"

namespace tb {
namespace {

TEST(TitleFont, PointsBecomePixelsAtTheZoom) {
  struct Case {
    int32_t points;
    bool smallCaps;
    int zoom, dpi;
    // Pixels are points * dpi / 72 * zoom / 100: 10 at 150% and 96 dpi gives 20. Small caps take
    // three quarters, 16 to 12. The sign is kept, and 1 point at 20%, about 0.27, still gives 1
    // rather than 0.
    int32_t want;
  } cases[] = {
      {12, false, 100, 96, 16}, {-12, false, 100, 96, -16}, {12, true, 100, 96, 12},
      {10, false, 150, 96, 20}, {12, false, 100, 600, 100}, {1, false, 20, 96, 1}, {-1, false, 20, 96, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FontPixelHeight(c.points, c.smallCaps, c.zoom, c.dpi), c.want) << c.points << " " << c.zoom;
}

TEST(TitleFont, KnownFacesSupplyTheirFieldsMissingOnesKeepTheDescriptors) {
  platform::RecordingDevice device;
  ResolvedFont f;
  f.faceName = "Arial";
  f.descriptor.height = 12;
  f.descriptor.weight = 700;
  f.descriptor.pitchAndFamily = 0x12;  // the title's guess
  platform::LogFont known = TitleLogFont(device, f, 100);
  EXPECT_EQ(known.pitchAndFamily, platform::FF_SWISS | platform::VARIABLE_PITCH);
  EXPECT_EQ(known.outPrecision, 3);
  EXPECT_EQ(known.height, 16);

  f.faceName = "Old Face Nobody Has";
  platform::LogFont missing = TitleLogFont(device, f, 100);
  EXPECT_EQ(missing.pitchAndFamily, 0x12);
  EXPECT_EQ(missing.faceName, "Old Face Nobody Has");
  // The device still makes a font of the asked size, with the reference metrics.
  device.selectFont(device.createFont(missing));
  EXPECT_EQ(device.textMetrics().height, 16);
  EXPECT_EQ(device.charWidths()['A'], 11);  // 10 + 1 for bold
}

}  // namespace
}  // namespace tb
