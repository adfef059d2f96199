#include "layout/print.h"

#include <algorithm>

namespace tb::layout {
namespace {

bool Before(const TextPosition& a, const TextPosition& b) {
  return a.fc != b.fc ? a.fc < b.fc : a.pos < b.pos;
}

// Whether any position of the frame lies inside the selection.
bool InRange(const LayoutItem& item, const Frame& f, const CopySelection& s) {
  const TextPosition first{item.fc.address, f.charPos}, pastLast{item.fc.address, f.lastPos + 1};
  return Before(first, s.end) && Before(s.start, pastLast);
}

}  // namespace

uint16_t PrintItems(LayoutContext& ctx, TopicView& view, PrintJob& job) {
  platform::Device& dev = ctx.device();
  const auto page = [&](bool begin) {
    if (job.pageCallback) return job.pageCallback(begin);
    return begin ? dev.startPage() : dev.endPage();
  };
  std::optional<CopySelection> range = job.selection;
  if (range && Before(range->end, range->start)) std::swap(range->start, range->end);
  // Layout y of the end of the content (of the range, when printing a selection).
  int total = 0, first = INT_MAX;
  for (int i = ctx.firstItem(); i >= 0; i = ctx.item(i)->next) {
    const LayoutItem& item = *ctx.item(i);
    for (const Frame& f : item.frames) {
      if (f.marker() || (range && !InRange(item, f, *range))) continue;
      first = std::min(first, item.y + f.y);
      total = std::max(total, item.y + f.bottom());
    }
  }
  if (first == INT_MAX) return 0;  // nothing to print
  const int hscroll = job.hpos;
  job.hpos = 0;
  int nextX = INT_MAX;
  int scroll = range ? first : 0;  // layout y printed at the output's top

  while (true) {
    if (job.output.top == job.page.top) {
      if (!page(true)) return PRINT_ERR_PAGE;
      ++job.pages;
    }
    const int outTop = job.output.top, bottom = job.page.bottom;
    const int dy = outTop - scroll;  // layout y -> device y
    // The cut: the smallest top of a frame that begins below the output's top and ends below
    // the page, among the frames of items reaching past the page.
    int cut = bottom;
    for (int i = ctx.firstItem(); i >= 0; i = ctx.item(i)->next) {
      const LayoutItem& item = *ctx.item(i);
      if (item.y + dy + item.height <= bottom) continue;
      for (const Frame& f : item.frames) {
        if (f.marker() || (range && !InRange(item, f, *range))) continue;
        const int top = item.y + f.y + dy;
        if (top > outTop && top + f.height > bottom) cut = std::min(cut, top);
      }
    }
    // Draw the frames that start on this page above the cut.
    for (int i = ctx.firstItem(); i >= 0; i = ctx.item(i)->next) ctx.item(i)->y += dy;
    view.hscroll = hscroll - job.page.left;
    view.cutRange = range;
    view.frameFilter = [&](const LayoutItem& item, const Frame& f) {
      const int top = item.y + f.y;
      if (top < outTop || top >= cut) return false;
      if (range && !InRange(item, f, *range)) return false;
      // A frame wider than the page from its own start cannot be helped by another pass.
      if (f.type == FRAME_TEXT && f.x > hscroll && f.x + f.width - hscroll > job.page.width())
        nextX = std::min(nextX, f.x);
      return true;
    };
    const uint16_t painted = view.paint({job.page.left, outTop, job.page.right, cut});
    view.frameFilter = nullptr;
    view.cutRange.reset();
    for (int i = ctx.firstItem(); i >= 0; i = ctx.item(i)->next) ctx.item(i)->y -= dy;
    if (painted && painted != VIEW_ERR_NO_LAYOUT) return painted;

    const int used = cut - outTop;
    if (used <= 0 && outTop == job.page.top) return PRINT_ERR_PAGE;  // a page with no room
    if (scroll + used >= total) {
      // The content ends on this page: leave it open below what was printed.
      job.output.top = outTop + (total - scroll);
      break;
    }
    if (!page(false)) return PRINT_ERR_PAGE;
    job.output = job.page;
    scroll += used;
  }
  job.hpos = nextX == INT_MAX ? 0 : nextX;
  return 0;
}

}  // namespace tb::layout
