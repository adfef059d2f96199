/*
 * Keeps a window of height_ covered by a chain of laid-out items, laying out neighbours on demand.
 * Both start and scroll place items and hand over to fill, which extends the chain upwards, then
 * downwards, and finally frees what lies outside. The chain lives in ctx_, and each item's y is
 * relative to the window top.
 */
#include "layout/window_fill.h"

#include <algorithm>

#include "layout/layout.h"

namespace tb::layout {

uint16_t WindowFill::start(FC first, int32_t fraction) {
  ctx_.FreeAllLayoutItems();
  atTop_ = atBottom_ = false;
  const int index = LayOutFC(ctx_, std::move(first), false, extraction_);
  if (index < 0) return LAYOUT_ERR_OUT_OF_MEMORY;
  LayoutItem* item = ctx_.item(index);
  // The fraction counts 65536ths of the item's height: 32768 with a height of 300 gives y = -150.
  // The product is formed in 64 bits so that it cannot overflow.
  item->y = -int32_t(int64_t(std::max(fraction, 0)) * item->height >> 16);
  return fill();
}

uint16_t WindowFill::scroll(int32_t delta) {
  if (ctx_.firstItem() < 0) return LAYOUT_ERR_FILL_STOPPED;
  shift(-delta);
  // Cleared because the move may leave either end; fill sets them again when it meets one.
  atTop_ = atBottom_ = false;
  return fill();
}

void WindowFill::shift(int32_t dy) {
  for (int i = ctx_.firstItem(); i >= 0; i = ctx_.item(i)->next) ctx_.item(i)->y += dy;
}

uint16_t WindowFill::fill() {
  uint16_t code = 0;
  // A clamp at the bottom may uncover the top once; a second round covers it again.
  for (int round = 0; round < 2 && code == 0; ++round) {
    while (code == 0) {
      LayoutItem* first = ctx_.item(ctx_.firstItem());
      if (!first || first->y <= 0) break;
      auto prev = source_.adjacent(first->fc, Direction::Backward);
      if (!prev) {
        if (prev.code() != LAYOUT_ERR_NO_MORE) {
          code = LAYOUT_ERR_FILL_STOPPED;
          break;
        }
        atTop_ = true;
        shift(-first->y);  // the first FC's top at the window top
        break;
      }
      const int32_t above = first->y;
      const int index = LayOutFC(ctx_, std::move(*prev), true, extraction_);
      if (index < 0) {
        code = LAYOUT_ERR_FILL_STOPPED;
        break;
      }
      LayoutItem* item = ctx_.item(index);
      // The height is known only after layout: with above = 40 and height 100 the item goes to
      // -60, which covers the top.
      item->y = above - item->height;
    }
    bool clamped = false;
    while (code == 0) {
      LayoutItem* last = ctx_.item(ctx_.lastItem());
      if (!last || last->y + last->height >= height_) break;
      auto next = source_.adjacent(last->fc, Direction::Forward);
      if (!next) {
        if (next.code() != LAYOUT_ERR_NO_MORE) {
          code = LAYOUT_ERR_FILL_STOPPED;
          break;
        }
        atBottom_ = true;
        // The last FC's bottom at the window bottom, unless the first FC would leave the top.
        const int32_t gap = height_ - (last->y + last->height);
        const LayoutItem* first = ctx_.item(ctx_.firstItem());
        const int32_t room = atTop_ ? -first->y : gap;
        // With a gap of 100 and the first FC at -30, everything moves down by 30 only. If the top
        // is not reached yet, the full 100 is used and the next round fills in above.
        const int32_t dy = std::min(gap, std::max(room, 0));
        if (dy > 0) {
          shift(dy);
          clamped = true;
        }
        break;
      }
      const int32_t below = last->y + last->height;
      const int index = LayOutFC(ctx_, std::move(*next), false, extraction_);
      if (index < 0) {
        code = LAYOUT_ERR_FILL_STOPPED;
        break;
      }
      ctx_.item(index)->y = below;
    }
    if (!clamped) break;
  }
  // Runs after a failure too, so the chain is trimmed either way.
  freeOutside();
  return code;
}

void WindowFill::freeOutside() {
  for (;;) {
    const int i = ctx_.firstItem();
    const LayoutItem* item = ctx_.item(i);
    // The last remaining item is kept even when outside, since scroll needs one to start from.
    if (!item || item->next < 0 || item->y + item->height > 0) break;
    ctx_.FreeLayoutItem(i);
  }
  for (;;) {
    const int i = ctx_.lastItem();
    const LayoutItem* item = ctx_.item(i);
    if (!item || item->prev < 0 || item->y < height_) break;
    ctx_.FreeLayoutItem(i);
  }
}

int32_t WindowFill::scrollFraction() const {
  const LayoutItem* first = ctx_.item(ctx_.firstItem());
  if (!first || first->height <= 0 || first->y >= 0) return 0;
  // The inverse of the placement in start: y = -150 with height 300 gives 32768.
  return int32_t((int64_t(-first->y) << 16) / first->height);
}

int32_t WindowFill::extent() const {
  int32_t widest = 0;
  // Counts laid-out items only, so the result can change with scrolling.
  for (int i = ctx_.firstItem(); i >= 0; i = ctx_.item(i)->next) widest = std::max(widest, ctx_.item(i)->width);
  return widest;
}

}  // namespace tb::layout
