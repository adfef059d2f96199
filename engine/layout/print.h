#pragma once
// Printing laid-out items onto pages: page breaks fall between lines (the cut rule), a
// selection prints only its characters, and text past the right edge leaves a horizontal
// position for a further pass.
//
//   PrintJob job{.page = {0, 0, w, h}, .output = {0, 0, w, h}};
//   PrintItems(ctx, view, job);   // items laid out on the printer device, stacked from y = 0
//   if (job.hpos) { ... print again from job.hpos ... }

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>

#include "layout/copy.h"
#include "layout/topic_view.h"

namespace tb::layout {

constexpr uint16_t PRINT_ERR_PAGE = 1006;

struct PrintJob {
  platform::Rect page;    // the printable area
  platform::Rect output;  // in: where printing starts; out: the rest of the unfinished page
  int hpos = 0;           // in: horizontal scroll; out: where the next pass starts (0: none)
  std::optional<CopySelection> selection = std::nullopt;
  // Begins (true) or ends (false) a page; without one the device's own page calls are used.
  std::function<bool(bool begin)> pageCallback = nullptr;
  int pages = 0;          // pages begun
};

// Prints the context's items (laid out on its device, y from 0) from the top. 0, or
// PRINT_ERR_PAGE when a page cannot be begun or ended. The last page is left open when the
// items end on it: `job.output.top` is moved below what was printed.
uint16_t PrintItems(LayoutContext& ctx, TopicView& view, PrintJob& job);

}  // namespace tb::layout
