#pragma once
// Reading a layout shape: where its left and right edges stand at a height.

#include <cstdint>
#include <optional>

#include "layout/layout_context.h"

namespace tb::layout {

struct ShapeLimits {
  int32_t left = 0, right = 0;
};

// The top of the shape (the higher of its two first vertices).
int32_t ShapeTop(const LayoutShape& shape);

// The edges for a line from y to y + h: each edge is read at the line's top and bottom and
// the tighter value kept. Nothing when the line reaches below the last vertex of an edge (or
// an edge has no vertices).
std::optional<ShapeLimits> ShapeEdges(const LayoutShape& shape, int32_t y, int32_t h);

}  // namespace tb::layout
