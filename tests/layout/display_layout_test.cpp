// Display objects carry their layout state from the engine's module list.

#include <gtest/gtest.h>

#include "layout/display_layout.h"
#include "platform/recording_device.h"

namespace tb::layout {
namespace {

TEST(DisplayLayout, KeepsItsContextUntilTheZoomOrWidthChanges) {
  uint16_t error = 1;
  auto display = NewDisplayObject(nullptr, &error);
  ASSERT_TRUE(display);
  ASSERT_TRUE(DisplayLayoutOf(*display));
  platform::RecordingDevice device;
  LayoutContext* first = DisplayLayoutContext(*display, device, 300);
  ASSERT_TRUE(first);
  // Marks this context, so that the next call can be shown to return it with its state untouched.
  first->hotspotCounter = 3;
  EXPECT_EQ(DisplayLayoutContext(*display, device, 300), first);
  EXPECT_EQ(first->hotspotCounter, 3u);
  display->zoom = 150;
  // The counter back at 0 proves the state is new. Comparing with first would prove nothing, since
  // a new context may get the old address, and first may no longer be valid here.
  LayoutContext* zoomed = DisplayLayoutContext(*display, device, 300);
  EXPECT_EQ(zoomed->settings().zoom, 150);
  EXPECT_EQ(zoomed->hotspotCounter, 0u);
  EXPECT_EQ(DisplayLayoutContext(*display, device, 400)->settings().width, 400);
}

}  // namespace
}  // namespace tb::layout
