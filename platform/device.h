#pragma once
// A device context: what layout, painting, pictures and printing draw on.
//
// Callers speak logical units through the public operations; the device keeps the state a
// drawing needs (colours, modes, pen, brush, font, palette, mapping, clip) and hands each
// operation to its backing in device pixels through the protected hooks. Backings: QtDevice
// (widget, image, PDF/printer) and RecordingDevice (fixed metrics and a call log, for tests).
//
// State is saved and restored as a stack; callers use DeviceStateSaver so that every save is
// matched by its restore on every path.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap.h"
#include "platform/drawing_tools.h"
#include "platform/font.h"
#include "platform/geometry.h"
#include "platform/mapping.h"

namespace tb::platform {

struct DeviceCaps {
  int dpiX = 96;
  int dpiY = 96;
  int planes = 1;
  int bitsPerPixel = 24;
  Size pixels;           // drawable size in device pixels (page size for printers)
  bool printer = false;  // pages must be begun and ended
  bool rasterOps = true; // XOR and invert work (not on vector output such as PDF)
};

// Everything save/restore keeps. Clip and current position are in device pixels.
struct DrawState {
  Colour textColour = kBlack;
  Colour backgroundColour = kWhite;
  BackgroundMode backgroundMode = BackgroundMode::Opaque;
  Rop2 rop2 = Rop2::CopyPen;
  Pen pen;
  Brush brush;
  FontPtr font;  // null: the system font
  std::shared_ptr<const Palette> palette;
  Mapping mapping;
  std::optional<Rect> clip;
  Point position;
};

class Device {
 public:
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const DeviceCaps& caps() const { return caps_; }
  const DrawState& state() const { return state_; }

  // Colours and modes; each setter returns the previous value.
  Colour setTextColour(Colour c);
  Colour setBackgroundColour(Colour c);
  BackgroundMode setBackgroundMode(BackgroundMode m);
  Rop2 setRop2(Rop2 r);
  Pen selectPen(const Pen& pen);
  Brush selectBrush(const Brush& brush);

  // Fonts. createFont never fails: a face the device lacks falls back to a similar one.
  FontPtr createFont(const LogFont& lf);
  // Null selects the system font. Returns the previous font (null: the system font).
  FontPtr selectFont(FontPtr font);
  TextMetrics textMetrics();
  std::array<int, 256> charWidths();
  std::vector<KerningPair> kerningPairs();
  // The current font's kerning pair by pair (logical units), on devices where listing every
  // pair is costly and text meets only a few of them; null on the others (use kerningPairs).
  KerningLookup kerningLookup();
  // Families whose name matches `face` (without regard to case); all families when empty.
  std::vector<FaceInfo> enumerateFaces(std::string_view face);
  Size textExtent(std::string_view text);
  // Text at its top-left corner; `widths` (one per character, logical units) places each
  // character, else the font's own advances do.
  void textOut(Point at, std::string_view text, std::span<const int> widths = {});

  // Lines and shapes: outlines with the pen, fills with the brush, both through the mix mode.
  void moveTo(Point p);
  void lineTo(Point p);
  void polyline(std::span<const Point> points);
  void polygon(std::span<const Point> points);
  void rectangle(const Rect& r);
  void ellipse(const Rect& r);
  void fillRect(const Rect& r, const Brush& brush);  // plain copy, no outline
  void invertRect(const Rect& r);
  void patBlt(const Rect& r, RasterOp op);           // the selected brush as pattern

  // Bitmaps, stretched from `source` (bitmap pixels) to `dest` (logical units).
  void drawBitmap(const Bitmap& bitmap, const Rect& source, const Rect& dest, RasterOp op = RasterOp::SrcCopy);
  // False (nothing drawn) when the Dib's sizes do not fit its bits.
  bool drawDib(const Dib& dib, const Rect& source, const Rect& dest, RasterOp op = RasterOp::SrcCopy);
  // An off-screen device of this kind, `size` pixels, filled white; snapshot() reads it back.
  std::unique_ptr<Device> createMemoryDevice(Size size);
  // The pixels of a memory device; nothing for devices that cannot be read back.
  virtual std::optional<Bitmap> snapshot() const { return std::nullopt; }

  // Palettes. realizePalette returns how many entries changed the device's colours
  // (0 on devices without a palette).
  std::shared_ptr<const Palette> selectPalette(std::shared_ptr<const Palette> palette);
  int realizePalette();

  // Mapping.
  bool setMapMode(int mode);
  bool setMapMode(MapMode mode) { return setMapMode(int(mode)); }
  MapMode mapMode() const { return state_.mapping.mode(); }
  void setWindowOrg(Point p) { state_.mapping.setWindowOrg(p); }
  void setViewportOrg(Point p) { state_.mapping.setViewportOrg(p); }
  bool setWindowExt(Size s) { return state_.mapping.setWindowExt(s); }
  bool setViewportExt(Size s) { return state_.mapping.setViewportExt(s); }
  const Mapping& mapping() const { return state_.mapping; }
  Point toDevice(Point p) const { return state_.mapping.toDevice(p); }
  Point toLogical(Point p) const { return state_.mapping.toLogical(p); }

  // Clipping (logical units).
  void intersectClip(const Rect& r);
  void resetClip();
  // The drawable area that clipping leaves, in logical units.
  Rect clipBox() const;

  // Returns the new save level (1 for the first save).
  int save();
  // Restores the state of save level `level` and drops the later ones; -1 is the latest.
  // False when no such level exists.
  bool restore(int level = -1);
  int saveLevel() const { return int(saved_.size()); }

  // Printer jobs; on devices that are not printers these fail.
  bool startDocument(std::string_view name);
  bool endDocument();
  bool startPage();
  bool endPage();

 protected:
  explicit Device(DeviceCaps caps);
  void setCaps(const DeviceCaps& caps);

  // Backing hooks, in device pixels. `pixelHeight` keeps the sign of the logical height.
  virtual FontPtr doCreateFont(const LogFont& lf, int pixelHeight) = 0;
  virtual FontPtr doSystemFont() = 0;
  virtual TextMetrics doTextMetrics(const Font& font) = 0;
  virtual std::array<int, 256> doCharWidths(const Font& font) = 0;
  virtual std::vector<KerningPair> doKerningPairs(const Font& font) = 0;
  virtual KerningLookup doKerningLookup(const Font&) { return nullptr; }
  virtual std::vector<FaceInfo> doEnumerateFaces(std::string_view face) = 0;
  virtual Size doTextExtent(const Font& font, std::string_view text) = 0;
  virtual void doText(Point at, std::string_view text, std::span<const int> widths) = 0;
  virtual void doPolyline(std::span<const Point> points) = 0;
  virtual void doPolygon(std::span<const Point> points) = 0;
  virtual void doRectangle(const Rect& r) = 0;
  virtual void doEllipse(const Rect& r) = 0;
  virtual void doFillRect(const Rect& r, const Brush& brush) = 0;
  virtual void doInvertRect(const Rect& r) = 0;
  virtual void doPatBlt(const Rect& r, RasterOp op) = 0;
  virtual void doBitmap(const Bitmap& bitmap, const Rect& source, const Rect& dest, RasterOp op) = 0;
  virtual std::unique_ptr<Device> doCreateMemoryDevice(Size size) = 0;
  virtual int doRealizePalette(const Palette& palette) = 0;
  // State notifications, for backings that mirror or log state.
  virtual void onSave(int /*level*/) {}
  virtual void onRestore(int /*level*/) {}
  virtual void onClipChanged() {}
  virtual bool doStartDocument(std::string_view) { return false; }
  virtual bool doEndDocument() { return false; }
  virtual bool doStartPage() { return false; }
  virtual bool doEndPage() { return false; }

  const Font& currentFont();

 private:
  DeviceCaps caps_;
  DrawState state_;
  std::vector<DrawState> saved_;
  FontPtr systemFont_;
  bool inDocument_ = false;
  bool inPage_ = false;
};

// Saves the device state now and restores exactly that level when it goes out of scope.
class DeviceStateSaver {
 public:
  explicit DeviceStateSaver(Device& device) : device_(device), level_(device.save()) {}
  ~DeviceStateSaver() { device_.restore(level_); }
  DeviceStateSaver(const DeviceStateSaver&) = delete;
  DeviceStateSaver& operator=(const DeviceStateSaver&) = delete;

 private:
  Device& device_;
  int level_;
};

}  // namespace tb::platform
