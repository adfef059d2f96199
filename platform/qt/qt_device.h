#pragma once
// A Device drawing with QPainter on an image, a widget's backing image, a PDF writer or a
// printer. Raster operations (XOR, invert) work on images; vector targets (PDF, printers)
// report caps().rasterOps = false and draw plain copies only.

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>

#include <functional>
#include <memory>

#include "platform/device.h"

namespace tb::platform {

class QtDevice : public Device {
 public:
  // Draws on `target`, which must outlive the device. A paged target (QPdfWriter, QPrinter)
  // makes a printer device: drawing happens between startPage and endPage.
  explicit QtDevice(QPaintDevice* target);
  // Draws on an image the device owns (memory devices, tests).
  explicit QtDevice(QImage image);
  ~QtDevice() override;

  // Called when the device is destroyed (a window repaints what was drawn on its image).
  void setOnRelease(std::function<void()> onRelease) { onRelease_ = std::move(onRelease); }
  // The owned image, or null when drawing on another target.
  const QImage* image() const { return owned_.get(); }
  std::optional<Bitmap> snapshot() const override;

 protected:
  FontPtr doCreateFont(const LogFont& lf, int pixelHeight) override;
  FontPtr doSystemFont() override;
  TextMetrics doTextMetrics(const Font& font) override;
  std::array<int, 256> doCharWidths(const Font& font) override;
  std::vector<KerningPair> doKerningPairs(const Font& font) override;
  KerningLookup doKerningLookup(const Font& font) override;
  std::vector<FaceInfo> doEnumerateFaces(std::string_view face) override;
  Size doTextExtent(const Font& font, std::string_view text) override;
  void doText(Point at, std::string_view text, std::span<const int> widths) override;
  void doPolyline(std::span<const Point> points) override;
  void doPolygon(std::span<const Point> points) override;
  void doRectangle(const Rect& r) override;
  void doEllipse(const Rect& r) override;
  void doFillRect(const Rect& r, const Brush& brush) override;
  void doInvertRect(const Rect& r) override;
  void doPatBlt(const Rect& r, RasterOp op) override;
  void doBitmap(const Bitmap& bitmap, const Rect& source, const Rect& dest, RasterOp op) override;
  std::unique_ptr<Device> doCreateMemoryDevice(Size size) override;
  int doRealizePalette(const Palette& palette) override;
  bool doStartDocument(std::string_view name) override;
  bool doEndDocument() override;
  bool doStartPage() override;
  bool doEndPage() override;

 private:
  // Runs `draw` with a painter set up for the current clip; returns false when nothing can be
  // drawn now (a printer outside a page).
  bool paint(const std::function<void(QPainter&)>& draw);
  bool setMix(QPainter& p, Rop2 rop);
  void outline(QPainter& p, const std::function<void(QPainter&)>& shape, bool fill);

  std::unique_ptr<QImage> owned_;
  QPaintDevice* target_;
  QPagedPaintDevice* paged_ = nullptr;
  std::unique_ptr<QPainter> painter_;  // printers keep one painter for the whole document
  bool pageStarted_ = false;
  int pagesDone_ = 0;
  std::function<void()> onRelease_;
};

}  // namespace tb::platform
