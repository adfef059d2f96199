/*
 * Converts points, rectangles and lengths between logical units and device pixels. The setters
 * keep the window and viewport extents, whose ratio is the scale on each axis, and the conversions
 * apply that ratio through MulDiv. In the isotropic mode the viewport shrinks further at an extent
 * change and never grows back by itself, so set the mode first, then the window extent, then the
 * viewport extent.
 */
#include "platform/mapping.h"

#include <cstdlib>

namespace tb::platform {
namespace {

// Rounded a * b / c in 64 bits, so large extents cannot overflow.
int MulDiv(int a, int b, int c) {
  // The isotropic shrink can round a viewport extent to 0, and toLogical then divides by it.
  if (c == 0) return 0;
  int64_t n = int64_t(a) * b;
  // Adding half the divisor to the magnitude rounds halves away from zero: -5 * 1 / 2 gives -((5 +
  // 1) / 2) = -3.
  int64_t half = std::llabs(c) / 2;
  int64_t q = (n >= 0) == (c > 0) ? (std::llabs(n) + half) / std::llabs(c) : -((std::llabs(n) + half) / std::llabs(c));
  if (q > INT32_MAX) return INT32_MAX;
  if (q < INT32_MIN) return INT32_MIN;
  return int(q);
}

int UnitsPerInch(MapMode m) {
  switch (m) {
    case MapMode::LoMetric: return 254;
    case MapMode::HiMetric: return 2540;
    case MapMode::LoEnglish: return 100;
    case MapMode::HiEnglish: return 1000;
    case MapMode::Twips: return 1440;
    default: return 0;
  }
}

}  // namespace

bool Mapping::setMode(int mode) {
  if (mode < 1 || mode > 8) return false;
  mode_ = MapMode(mode);
  fixExtents();
  return true;
}

// The two free modes get 0 from UnitsPerInch and so start with the extents the previous mode left.
// In the physical modes one inch of units meets one inch of pixels: LoMetric at 96 dpi maps 254
// units to 96 pixels, and the negated height makes y point up.
void Mapping::fixExtents() {
  if (mode_ == MapMode::Text) {
    windowExt_ = viewportExt_ = {1, 1};
  } else if (int u = UnitsPerInch(mode_)) {
    windowExt_ = {u, u};
    viewportExt_ = {dpiX_, -dpiY_};
  }
}

bool Mapping::setWindowExt(Size s) {
  if (mode_ != MapMode::Isotropic && mode_ != MapMode::Anisotropic) return false;
  if (s.width == 0 || s.height == 0) return false;
  windowExt_ = s;
  adjustIsotropic();
  return true;
}

bool Mapping::setViewportExt(Size s) {
  if (mode_ != MapMode::Isotropic && mode_ != MapMode::Anisotropic) return false;
  if (s.width == 0 || s.height == 0) return false;
  viewportExt_ = s;
  adjustIsotropic();
  return true;
}

// Isotropic keeps one scale: the viewport axis that would stretch more is shrunk.
void Mapping::adjustIsotropic() {
  if (mode_ != MapMode::Isotropic) return;
  // The two scales are compared cross-multiplied, so no division rounds them. Window 100 x 100
  // with viewport 200 x 100 gives 20000 > 10000, and the width becomes 100 * 100 / 100 = 100 with
  // its sign kept.
  const int64_t sx = int64_t(std::abs(viewportExt_.width)) * std::abs(windowExt_.height);
  const int64_t sy = int64_t(std::abs(viewportExt_.height)) * std::abs(windowExt_.width);
  if (sx > sy) {
    int w = MulDiv(std::abs(viewportExt_.height), std::abs(windowExt_.width), std::abs(windowExt_.height));
    viewportExt_.width = viewportExt_.width < 0 ? -w : w;
  } else if (sy > sx) {
    int h = MulDiv(std::abs(viewportExt_.width), std::abs(windowExt_.height), std::abs(windowExt_.width));
    viewportExt_.height = viewportExt_.height < 0 ? -h : h;
  }
}

Point Mapping::toDevice(Point p) const {
  return {MulDiv(p.x - windowOrg_.x, viewportExt_.width, windowExt_.width) + viewportOrg_.x,
          MulDiv(p.y - windowOrg_.y, viewportExt_.height, windowExt_.height) + viewportOrg_.y};
}

Point Mapping::toLogical(Point p) const {
  return {MulDiv(p.x - viewportOrg_.x, windowExt_.width, viewportExt_.width) + windowOrg_.x,
          MulDiv(p.y - viewportOrg_.y, windowExt_.height, viewportExt_.height) + windowOrg_.y};
}

Rect Mapping::toDevice(const Rect& r) const {
  Point a = toDevice(Point{r.left, r.top}), b = toDevice(Point{r.right, r.bottom});
  return Rect{a.x, a.y, b.x, b.y}.normalised();
}

Rect Mapping::toLogical(const Rect& r) const {
  Point a = toLogical(Point{r.left, r.top}), b = toLogical(Point{r.right, r.bottom});
  return Rect{a.x, a.y, b.x, b.y}.normalised();
}

// Short lengths can come out as 0: in Twips at 96 dpi a width of 7 gives 0 pixels and 8 gives 1.
int Mapping::widthToDevice(int w) const { return std::abs(MulDiv(w, viewportExt_.width, windowExt_.width)); }
int Mapping::heightToDevice(int h) const { return std::abs(MulDiv(h, viewportExt_.height, windowExt_.height)); }
int Mapping::widthToLogical(int w) const { return std::abs(MulDiv(w, windowExt_.width, viewportExt_.width)); }
int Mapping::heightToLogical(int h) const { return std::abs(MulDiv(h, windowExt_.height, viewportExt_.height)); }

}  // namespace tb::platform
