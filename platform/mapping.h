#pragma once
// Mapping modes: how logical coordinates become device pixels.
//
//   mode            value  logical unit         y axis
//   Text              1    one device pixel     down
//   LoMetric          2    0.1 mm               up
//   HiMetric          3    0.01 mm              up
//   LoEnglish         4    0.01 inch            up
//   HiEnglish         5    0.001 inch           up
//   Twips             6    1/1440 inch          up
//   Isotropic         7    window/viewport, equal scale on both axes
//   Anisotropic       8    window/viewport as set
//
// device = (logical - windowOrg) * viewportExt / windowExt + viewportOrg, rounded to nearest.

#include <cstdint>

#include "platform/geometry.h"

namespace tb::platform {

enum class MapMode : uint8_t {
  Text = 1,
  LoMetric = 2,
  HiMetric = 3,
  LoEnglish = 4,
  HiEnglish = 5,
  Twips = 6,
  Isotropic = 7,
  Anisotropic = 8,
};

class Mapping {
 public:
  Mapping() = default;
  Mapping(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

  MapMode mode() const { return mode_; }
  // Unknown values are refused (false) and leave the mapping as it was.
  bool setMode(int mode);
  void setMode(MapMode mode) { setMode(int(mode)); }
  Point windowOrg() const { return windowOrg_; }
  Point viewportOrg() const { return viewportOrg_; }
  Size windowExt() const { return windowExt_; }
  Size viewportExt() const { return viewportExt_; }
  void setWindowOrg(Point p) { windowOrg_ = p; }
  void setViewportOrg(Point p) { viewportOrg_ = p; }
  // Extents change only in the two free modes; zero extents are refused.
  bool setWindowExt(Size s);
  bool setViewportExt(Size s);

  Point toDevice(Point p) const;
  Point toLogical(Point p) const;
  Rect toDevice(const Rect& r) const;    // normalised
  Rect toLogical(const Rect& r) const;   // normalised
  // Lengths without origin or sign (pen widths, font heights, character widths).
  int widthToDevice(int w) const;
  int heightToDevice(int h) const;
  int widthToLogical(int w) const;
  int heightToLogical(int h) const;

 private:
  void fixExtents();
  void adjustIsotropic();

  int dpiX_ = 96, dpiY_ = 96;
  MapMode mode_ = MapMode::Text;
  Point windowOrg_, viewportOrg_;
  Size windowExt_{1, 1}, viewportExt_{1, 1};
};

}  // namespace tb::platform
