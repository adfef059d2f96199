#pragma once
// Laying out FCs: the entry point the display object, the window fill, painting, copy and
// printing stand on.
//
//   LayoutContext ctx(device, fonts, {.width = 600});
//   int item = LayOutFC(ctx, std::move(fc), /*top=*/false, /*extraction=*/false);
//   for (const Frame& f : ctx.item(item)->frames) ...

#include <cstdint>

#include "layout/frame.h"
#include "layout/layout_context.h"
#include "title/topic_store.h"

namespace tb::layout {

constexpr uint16_t LAYOUT_ERR_OUT_OF_MEMORY = 1001;

// Lays the FC's object out at the context's width and keeps it as a new layout item, at the
// head of the list when `top`, else at its tail. Returns the item's index, or -1 when the
// frames do not fit (the FC is dropped; the caller reports 1001, out of memory). An object of
// a type layout does not know gives an item without frames.
int LayOutFC(LayoutContext& ctx, FC fc, bool top, bool extraction);

}  // namespace tb::layout
