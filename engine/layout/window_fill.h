#pragma once
// Keeping a window covered with laid-out FCs of one region of a topic.
//
// The layout items of the context form a list from top to bottom; each item's y follows from
// the one above, relative to the window top. After a scroll the list grows at the head while
// the first item's top is below the window top, and at the tail while the last item's bottom
// is above the window bottom. The edges of the region (1011 from the FC source) set at-top or
// at-bottom and clamp the scroll; any other failure to fetch or lay out an FC stops the fill
// with 1016, keeping what was laid out. Items wholly out of the window are freed.

#include <cstdint>

#include "common/status.h"
#include "layout/layout_context.h"
#include "title/topic_store.h"

namespace tb::layout {

constexpr uint16_t LAYOUT_ERR_NO_MORE = 1011;
constexpr uint16_t LAYOUT_ERR_FILL_STOPPED = 1016;

// The FCs of one region.
class FcSource {
 public:
  virtual ~FcSource() = default;
  // The FC after or before `fc` in the region; 1011 at the region's edge.
  virtual Result<FC> adjacent(const FC& fc, Direction direction) = 0;
};

// A region of a topic in a TopicStore, from `start` up to (not including) `end`.
class TopicRegionSource : public FcSource {
 public:
  TopicRegionSource(TopicStore& store, RecordAddress start, RecordAddress end)
      : store_(store), start_(start), end_(end) {}
  Result<FC> adjacent(const FC& fc, Direction direction) override {
    return store_.LoadAdjacentFc(fc, direction, start_, end_);
  }

 private:
  TopicStore& store_;
  RecordAddress start_, end_;
};

class WindowFill {
 public:
  WindowFill(LayoutContext& ctx, FcSource& source, int32_t windowHeight, bool extraction = false)
      : ctx_(ctx), source_(source), height_(windowHeight), extraction_(extraction) {}

  // Starts the window at `first`, its top `fraction` (16.16 of its height) above the window
  // top, and fills it. 0, 1001 when `first` itself cannot be laid out, or 1016.
  uint16_t start(FC first, int32_t fraction = 0);
  // Moves the content up by `delta` pixels (down when negative) and fills again: 0 or 1016.
  uint16_t scroll(int32_t delta);

  bool atTop() const { return atTop_; }
  bool atBottom() const { return atBottom_; }
  // The part of the first item above the window top, 16.16 of its height.
  int32_t scrollFraction() const;
  // The widest item.
  int32_t extent() const;
  int32_t windowHeight() const { return height_; }

 private:
  uint16_t fill();
  // Moves every item down by dy.
  void shift(int32_t dy);
  void freeOutside();

  LayoutContext& ctx_;
  FcSource& source_;
  int32_t height_;
  bool extraction_;
  bool atTop_ = false, atBottom_ = false;
};

}  // namespace tb::layout
