// Scrolling a display object: line and page steps through the window fill (no new layout),
// positions through the region's estimate, and the scroll-bar positions reported back.

#include <algorithm>
#include <cstdint>
#include <map>

#include "display/display_ops.h"
#include "display/display_state.h"
#include "layout/layout.h"
#include "tomebox/display.h"

namespace tb {

using display::AfterFill;
using display::AtRegionBottom;
using display::AtRegionTop;
using display::DisplayView;
using display::Extent;
using display::Guarded;
using display::LaidOut;
using display::LayOut;
using display::Live;
using display::MaxHScroll;
using display::Moved;
using display::Positions;
using display::ScrollBy;
using display::Set;
using display::ViewOf;
using platform::Point;
using platform::Rect;

namespace {

// The estimate works from the first item in the window, whose pixels above the window top are its
// negated y: an item at y -12 has 12 above, one at y 5 has 0. With no item, the address stays
// kNoAddress and the region and its two edge tests decide alone.
int VerticalPosition(const DisplayObject& d, const DisplayView& v) {
  if (!d.canScrollVertically) return 0;
  const layout::LayoutItem* first = v.ctx->item(v.ctx->firstItem());
  display::FirstItem f;
  if (first) f = {first->fc.address, first->height, first->fc.recordSize, std::max(-first->y, 0)};
  return display::AddressToPosition(v.region, AtRegionTop(v), AtRegionBottom(v), f);
}

// Rounds down to a multiple of 8, then keeps 16 pixels in common between pages when 32 or more are
// left: 100 gives 96, then 80, while 31 gives 24. Sizes below 8 give 0.
int PageStep(int size) {
  int page = size & ~7;
  if (page >= 32) page -= 16;
  return page;
}

}  // namespace

DisplayScrollRanges DisplayScrollRange(DisplayObject* display) {
  DisplayObject* d = Live(display);
  if (!d) return {};
  DisplayView& v = *ViewOf(*d);
  if (!LaidOut(*d, v)) return {};
  DisplayScrollRanges r;
  if (d->canScrollHorizontally && Extent(v).width > d->layoutRect.width()) r.horizontal = DISPLAY_SCROLL_MAX;
  // Seeing only one end of the region still means there is more to scroll to; both ends must show
  // before the range is dropped.
  if (d->canScrollVertically && !(AtRegionTop(v) && AtRegionBottom(v))) r.vertical = DISPLAY_SCROLL_MAX;
  return r;
}

// The result alone doesn't tell success: a request that cannot move still returns the current
// position with TITLE_ERR_CANNOT_SCROLL, and -1 is left for the other errors. `scrolled` is
// untouched until the request, busy and layout checks have passed.
int DisplayVScroll(DisplayObject* display, Point* scrolled, Rect* updateA, Rect* updateB, int request, int position,
                   uint16_t* error) {
  (void)updateA, (void)updateB;  // written only in a partial-repaint mode nothing turns on
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), -1;
  return Guarded(error, -1, [&] {
    DisplayView& v = *ViewOf(*d);
    DisplayBusyGuard busy(*d);
    if (!busy.acquired()) return Set(error, TITLE_ERR_BUSY), -1;
    if (request < DISPLAY_SCROLL_LINE_UP || request > DISPLAY_SCROLL_BOTTOM || request == 5)
      return Set(error, TITLE_ERR_BAD_ARGUMENT), -1;
    if (!LaidOut(*d, v)) return Set(error, TITLE_ERR_NO_LAYOUT), -1;
    if (scrolled) *scrolled = {0, 0};
    if (!d->canScrollVertically) return Set(error, TITLE_ERR_CANNOT_SCROLL), VerticalPosition(*d, v);
    int32_t moved = 0;
    if (request <= DISPLAY_SCROLL_PAGE_DOWN) {
      // Depends on the request codes' order: both line steps come before the page steps, and those
      // before the absolute requests.
      const int step = request <= DISPLAY_SCROLL_LINE_DOWN ? DISPLAY_LINE_STEP : PageStep(d->layoutRect.height());
      const bool down = request == DISPLAY_SCROLL_LINE_DOWN || request == DISPLAY_SCROLL_PAGE_DOWN;
      moved = ScrollBy(*d, v, down ? step : -step);
    } else {
      // A position stands for an estimated address; the region is laid out again from the
      // record holding it.
      const int p = request == DISPLAY_SCROLL_TO ? position : request == DISPLAY_SCROLL_TOP ? 0 : DISPLAY_SCROLL_MAX;
      // The old place serves twice: to go back when the layout fails, and to tell afterwards
      // whether anything moved.
      const RecordAddress oldStart = d->start;
      const int32_t oldOffset = d->scrollOffset;
      // Must be taken before LayOut, which gives the records new y values.
      const auto before = Positions(v);
      d->start = display::PositionToAddress(v.region, p);
      // The old offset belonged to the old starting record and means nothing for the new one.
      d->scrollOffset = 0;
      if (const uint16_t code = LayOut(*d, v, d->layoutRect)) {
        d->start = oldStart;
        d->scrollOffset = oldOffset;
        return Set(error, code), -1;
      }
      // The end's last record may be taller than the window: the bottom shows its end.
      if (p > 32765) {
        // Runs for 32766 and 32767, so dragging almost to the end also lands on the bottom.
        v.fill->scroll(1 << 24);
        AfterFill(*d, v);
      }
      if (d->start != oldStart || d->scrollOffset != oldOffset) {
        // A record seen before and after tells the distance; else the whole window is new.
        const int32_t height = std::max(d->layoutRect.height(), 1);
        // The sign follows the direction, positive for a later start. The height of at least 1
        // keeps a jump in an empty window from counting as no movement.
        moved = Moved(v, before, d->start > oldStart ? height : -height);
      }
    }
    if (scrolled) *scrolled = {0, moved};
    Set(error, moved ? 0 : TITLE_ERR_CANNOT_SCROLL);
    return VerticalPosition(*d, v);
  });
}

int DisplayVPosition(DisplayObject* display) {
  DisplayObject* d = Live(display);
  if (!d) return -1;
  DisplayView& v = *ViewOf(*d);
  return LaidOut(*d, v) ? VerticalPosition(*d, v) : -1;
}

namespace {
// An offset beyond the current maximum reports the far end, tested first so that it holds even
// when the maximum is 0. Otherwise the share is truncated: offset 100 of 400 gives 8191.
int HorizontalPosition(const DisplayObject& d, const DisplayView& v) {
  if (!d.canScrollHorizontally) return 0;
  const int max = MaxHScroll(d, v);
  if (max < v.hscroll) return DISPLAY_SCROLL_MAX;
  if (max == 0) return 0;
  return int(int64_t(DISPLAY_SCROLL_MAX) * v.hscroll / max);
}
}  // namespace

int DisplayHScroll(DisplayObject* display, Point* scrolled, int request, int position, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), -1;
  return Guarded(error, -1, [&] {
    DisplayView& v = *ViewOf(*d);
    DisplayBusyGuard busy(*d);
    if (!busy.acquired()) return Set(error, TITLE_ERR_BUSY), -1;
    if (request < DISPLAY_SCROLL_LINE_UP || request > DISPLAY_SCROLL_BOTTOM || request == 5)
      return Set(error, TITLE_ERR_BAD_ARGUMENT), -1;
    if (!LaidOut(*d, v)) return Set(error, TITLE_ERR_NO_LAYOUT), -1;
    if (scrolled) *scrolled = {0, 0};
    const int max = MaxHScroll(*d, v);
    if (!d->canScrollHorizontally || max == 0) return Set(error, TITLE_ERR_CANNOT_SCROLL), HorizontalPosition(*d, v);
    const int page = PageStep(d->layoutRect.width());
    int target = v.hscroll;
    switch (request) {
      case DISPLAY_SCROLL_LINE_UP: target -= DISPLAY_LINE_STEP; break;
      case DISPLAY_SCROLL_LINE_DOWN: target += DISPLAY_LINE_STEP; break;
      case DISPLAY_SCROLL_PAGE_UP: target -= page; break;
      case DISPLAY_SCROLL_PAGE_DOWN: target += page; break;
      case DISPLAY_SCROLL_TO:
        // Multiplied in 64 bits, since position times width can pass 32. Truncation here and in
        // HorizontalPosition can lose a step: 16384 with a maximum of 400 sets offset 200, which
        // reads back as 16383.
        target = int(int64_t(std::clamp(position, 0, int(DISPLAY_SCROLL_MAX))) * max / DISPLAY_SCROLL_MAX);
        break;
      case DISPLAY_SCROLL_TOP: target = 0; break;
      default: target = max; break;
    }
    target = std::clamp(target, 0, max);
    // Measured after clamping, so a step near an edge reports its shortened distance. An offset of
    // 500 over a maximum of 400 moves by -100 even on a step forward.
    const int moved = target - v.hscroll;
    v.hscroll = target;
    // The view holds its own copy of the offset, and the two must stay equal.
    v.view->hscroll = target;
    if (scrolled) *scrolled = {moved, 0};
    Set(error, moved ? 0 : TITLE_ERR_CANNOT_SCROLL);
    return HorizontalPosition(*d, v);
  });
}

int DisplayHPosition(DisplayObject* display) {
  DisplayObject* d = Live(display);
  if (!d) return -1;
  DisplayView& v = *ViewOf(*d);
  return LaidOut(*d, v) ? HorizontalPosition(*d, v) : -1;
}

}  // namespace tb
