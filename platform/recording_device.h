#pragma once
// A device for tests: the reference metrics (reference_metrics.h) and a log of every call
// that reaches it, in device pixels, one readable line per call, e.g.
//   font "Arial" h=-16 w=700 i=0 u=0 s=0
//   text 10,20 "Hello" dx=[8,8,4,4,8]
//   rect 0,0-100,50 pen=solid/1/#000000 brush=solid/#ffffff rop=13
// A memory device made from it logs into its own RecordingDevice and reads back blank.

#include <string>
#include <vector>

#include "platform/device.h"

namespace tb::platform {

class RecordingDevice : public Device {
 public:
  explicit RecordingDevice(Size pixels = {640, 480}, bool printer = false);

  const std::vector<std::string>& log() const { return log_; }
  void clearLog() { log_.clear(); }
  // Lines of the log that start with `prefix`.
  std::vector<std::string> logLines(std::string_view prefix) const;
  // Faces that enumeration reports; the default list has the usual title faces.
  void setFaces(std::vector<FaceInfo> faces) { faces_ = std::move(faces); }
  // Page starts and ends fail from now on (printer error paths).
  void failPages(bool fail) { failPages_ = fail; }

  std::optional<Bitmap> snapshot() const override;

 protected:
  FontPtr doCreateFont(const LogFont& lf, int pixelHeight) override;
  FontPtr doSystemFont() override;
  TextMetrics doTextMetrics(const Font& font) override;
  std::array<int, 256> doCharWidths(const Font& font) override;
  std::vector<KerningPair> doKerningPairs(const Font& font) override;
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
  void onSave(int level) override;
  void onRestore(int level) override;
  void onClipChanged() override;
  bool doStartDocument(std::string_view name) override;
  bool doEndDocument() override;
  bool doStartPage() override;
  bool doEndPage() override;

 private:
  std::string penText() const;
  std::string brushText(const Brush& b) const;
  std::vector<std::string> log_;
  std::vector<FaceInfo> faces_;
  bool failPages_ = false;
  bool memory_ = false;
};

}  // namespace tb::platform
