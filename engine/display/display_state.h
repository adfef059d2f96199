#pragma once
// What a display object keeps for the programming interface (its View slot): the device it
// lays out on, the window fill over the shown region, the painting and selection view, and the
// region's scroll-position estimate. Also the position estimates themselves, which are pure.

#include <cstdint>
#include <memory>

#include "layout/topic_view.h"
#include "layout/window_fill.h"
#include "title/display_object.h"
#include "title/topic_store.h"
#include "tomebox/display.h"

namespace tb::display {

// The shown region [start, end) and its estimate of record bytes per block.
struct RegionEstimate {
  RecordAddress start = kNoAddress;  // A
  RecordAddress end = kNoAddress;    // Z
  int64_t blocks = 0;                // h
  int64_t bytesPerBlock = 0;         // B
  int64_t length = 0;                // L
};
RegionEstimate EstimateRegion(RecordAddress start, RecordAddress end, int32_t topicLength);

// The first visible layout item, as the vertical position needs it.
struct FirstItem {
  RecordAddress address = kNoAddress;
  int32_t height = 0;      // H, pixels
  uint32_t recordSize = 0; // R
  int32_t above = 0;       // d, its pixels above the window top
};
// Scroll-bar position 0..32767 of a view (0 at the top, 32767 at the bottom).
int AddressToPosition(const RegionEstimate& r, bool atTop, bool atBottom, const FirstItem& first);
// The address a position 0..32767 stands for (not necessarily a record's start).
RecordAddress PositionToAddress(const RegionEstimate& r, int position);

struct DisplayView : DisplayPart {
  std::unique_ptr<platform::Device> device;  // the window's, kept for measuring
  layout::LayoutContext* ctx = nullptr;      // owned by the display's Layout slot
  std::unique_ptr<layout::TopicRegionSource> source;
  std::unique_ptr<layout::WindowFill> fill;
  std::unique_ptr<layout::TopicView> view;
  RegionEstimate region;
  HighlightList* highlights = nullptr;  // the caller's
  int hscroll = 0;
  // Full layouts of the region made so far (scrolling adds FCs without one).
  uint64_t layoutPasses = 0;
};

// The display object's view state; null for a display object made without one.
DisplayView* ViewOf(DisplayObject& display);

}  // namespace tb::display
