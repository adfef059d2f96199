/*
 * Finds how far a line of text can reach inside a layout shape by interpolating its left and right
 * edges, each a list of vertices in order of rising y.
 */
#include "layout/text_shape.h"

#include <algorithm>
#include <cstdint>

namespace tb::layout {
namespace {

// x of an edge at y, interpolated between the vertices around it (multiply, then divide).
std::optional<int32_t> EdgeAt(const std::vector<platform::Point>& edge, int32_t y) {
  if (edge.empty() || y > edge.back().y) return std::nullopt;
  if (y <= edge.front().y) return edge.front().x;
  for (size_t i = 1; i < edge.size(); ++i) {
    const platform::Point a = edge[i - 1], b = edge[i];
    if (y > b.y) continue;
    if (b.y == a.y) return b.x;
    // The product is widened to 64 bits before the division. From (10, 0) to (20, 40) at y 10 this
    // gives 10 + 10 * 10 / 40 = 12.
    return int32_t(a.x + int64_t(b.x - a.x) * (y - a.y) / (b.y - a.y));
  }
  return std::nullopt;
}

}  // namespace

int32_t ShapeTop(const LayoutShape& shape) {
  int32_t top = INT32_MAX;
  if (!shape.left.empty()) top = std::min(top, shape.left.front().y);
  if (!shape.right.empty()) top = std::min(top, shape.right.front().y);
  // INT32_MAX is left only when neither edge lowered it.
  return top == INT32_MAX ? 0 : top;
}

std::optional<ShapeLimits> ShapeEdges(const LayoutShape& shape, int32_t y, int32_t h) {
  const int32_t bottom = y + std::max(h, 0);
  auto l1 = EdgeAt(shape.left, y), l2 = EdgeAt(shape.left, bottom);
  auto r1 = EdgeAt(shape.right, y), r2 = EdgeAt(shape.right, bottom);
  if (!l1 || !l2 || !r1 || !r2) return std::nullopt;
  return ShapeLimits{std::max(*l1, *l2), std::min(*r1, *r2)};
}

}  // namespace tb::layout
