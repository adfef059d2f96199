#include "views/panel_geometry.h"

#include <algorithm>
#include <cstdint>

namespace tb::views {

int NonScrollingHeight(int panelHeight, int laidOutHeight) {
  return std::max(0, std::min(int(0.75 * panelHeight), laidOutHeight));
}

ScrollBarSetting ScrollBarFor(int range, int extent, int client) {
  if (extent <= 0) return {};
  // Wide enough that 32767 times a tall window cannot overflow.
  const int64_t page = (int64_t(range) * client + extent - 1) / extent;
  const int64_t maximum = page + range - 1;
  if (maximum <= 0) return {};
  return {int(std::min<int64_t>(maximum, INT32_MAX)), int(std::min<int64_t>(page, INT32_MAX))};
}

QRect PlacePopup(QPoint at, QSize client, QSize content, QSize screen) {
  const int height = std::min(content.height(), int(0.8 * screen.height()));
  const int width = std::min(content.width() + 8, client.width());
  int left = at.x(), top = at.y();
  // The popup's bottom edge as first created is the reference, as for the right edge its left.
  const int bottom = top + client.height();
  if (bottom + height >= screen.height() - 10) top = screen.height() - height - 10;
  if (left + width >= screen.width() - 10) left = screen.width() - width - 10;
  return QRect(left, top, width, height);
}

PaneCursor CursorFor(bool overHotspot, int what) {
  if (overHotspot) {
    switch (what) {
      case 0: return PaneCursor::Hand132;
      case 1: return PaneCursor::Hand133;
      case 2: return PaneCursor::Hand131;
      default: return PaneCursor::Hand130;
    }
  }
  return what == 0 ? PaneCursor::IBeam : PaneCursor::Arrow;
}

ImageRect ZoomKeepingCentre(float baseWidth, float baseHeight, const ImageRect& shown, float areaWidth,
                            float areaHeight, float z) {
  // A picture that shows nothing yet is taken as being at 100 %.
  const float r = shown.width > 0 ? baseWidth / shown.width : 1.0f;
  const float cx = 0.5f * areaWidth, cy = 0.5f * areaHeight;
  const float a = (cy - shown.top) * r;
  const float b = (cx - shown.left) * r;
  return {cx - z * b, cy - z * a, z * baseWidth, z * baseHeight};
}

QRect FitPictureOnPage(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight, int margin, int banner,
                       bool landscape) {
  const int left = landscape ? 1 : margin;
  const int h = landscape ? pageHeight - margin - banner : pageHeight - banner;
  const int w = landscape ? pageWidth : pageWidth - margin;
  // A picture without a size (one that did not load) has nothing to fit.
  if (pictureWidth <= 0 || pictureHeight <= 0 || w <= 0 || h <= 0) return QRect(left, banner, 0, 0);
  const int64_t p = pictureHeight, q = pictureWidth;
  int width, height;
  if (int64_t(pageWidth) * p / q < h) {
    width = w;
    height = int(int64_t(w) * p / q);
  } else {
    width = int(int64_t(h) * q / p);
    height = h;
  }
  return QRect(left, banner, width, height);
}

}  // namespace tb::views
