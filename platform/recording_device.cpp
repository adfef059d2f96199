/*
 * Writes drawing calls as lines of text instead of producing pixels, and answers text measurements
 * from the fixed reference metrics, so that results do not depend on installed fonts. Drawing
 * lines combine the geometry passed in with the pen, brush, colours and raster mode that state()
 * holds at that moment. Saves, restores, clip changes, palettes, documents and pages go into the
 * same log, in call order. Font queries, text extents and the system font leave no line.
 */
#include "platform/recording_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/paths.h"
#include "platform/reference_metrics.h"

namespace tb::platform {
namespace {

class RecordingFont : public Font {
 public:
  // Heights of 16 and -16 both give a font 16 pixels high, and 0 gives 1, so measuring never meets
  // a zero or negative height.
  RecordingFont(LogFont lf, int pixelHeight) : Font(std::move(lf), std::max(1, std::abs(pixelHeight))) {}
};

std::string Hex(Colour c) {
  // Eight bytes hold exactly the "#", six digits and the terminator; 0xff is written as "#0000ff".
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", unsigned(c.rgb()));
  return buf;
}

std::string PointText(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
std::string RectText(const Rect& r) { return PointText({r.left, r.top}) + "-" + PointText({r.right, r.bottom}); }

std::string PointsText(std::span<const Point> points) {
  std::string s;
  // The separator goes before each point but the first, while the string is still empty: (0,0) and
  // (5,7) give "0,0 5,7".
  for (Point p : points) s += (s.empty() ? "" : " ") + PointText(p);
  return s;
}

const char* PenStyleName(PenStyle s) {
  switch (s) {
    case PenStyle::Solid: return "solid";
    case PenStyle::Dash: return "dash";
    case PenStyle::Dot: return "dot";
    case PenStyle::DashDot: return "dashdot";
    case PenStyle::DashDotDot: return "dashdotdot";
    case PenStyle::Null: return "null";
    case PenStyle::InsideFrame: return "insideframe";
  }
  // Reached only by a value that is none of the enumerators.
  return "?";
}

std::vector<FaceInfo> DefaultFaces() {
  return {
      {"Arial", 0, 3, 2, 1, FF_SWISS | VARIABLE_PITCH},
      {"Times New Roman", 0, 3, 2, 1, FF_ROMAN | VARIABLE_PITCH},
      {"Courier New", 0, 3, 2, 1, FF_MODERN | FIXED_PITCH},
      {"MS Sans Serif", 0, 1, 2, 1, FF_SWISS | VARIABLE_PITCH},
      {"Symbol", 2, 3, 2, 1, FF_ROMAN | VARIABLE_PITCH},
  };
}

}  // namespace

// A printer reports the same resolution as a screen here, so a given pixel height means the same
// on both.
RecordingDevice::RecordingDevice(Size pixels, bool printer)
    : Device(DeviceCaps{kReferenceDpi, kReferenceDpi, 1, 24, pixels, printer, true}), faces_(DefaultFaces()) {}

std::vector<std::string> RecordingDevice::logLines(std::string_view prefix) const {
  // The lines are copied, so the result survives clearLog(). The prefix need not be a whole word:
  // "end" finds both "enddoc" and "endpage", and an empty prefix finds every line.
  std::vector<std::string> out;
  for (const auto& l : log_)
    if (l.starts_with(prefix)) out.push_back(l);
  return out;
}

std::optional<Bitmap> RecordingDevice::snapshot() const {
  // Only devices from doCreateMemoryDevice() can be read back. The bitmap has the device's size
  // but nothing of what was drawn, which exists only as log lines.
  if (!memory_) return std::nullopt;
  return Bitmap::makeColour(caps().pixels.width, caps().pixels.height);
}

FontPtr RecordingDevice::doCreateFont(const LogFont& lf, int pixelHeight) {
  // The line shows the height as it was passed in, sign included, although the font itself keeps
  // the absolute value.
  log_.push_back("font \"" + lf.faceName + "\" h=" + std::to_string(pixelHeight) + " w=" + std::to_string(lf.weight) +
                 " i=" + std::to_string(lf.italic) + " u=" + std::to_string(lf.underline) +
                 " s=" + std::to_string(lf.strikeOut));
  return std::make_shared<RecordingFont>(lf, pixelHeight);
}

FontPtr RecordingDevice::doSystemFont() {
  LogFont lf;
  lf.height = 16;
  // This weight is above the limit of 600, so every printable character is one pixel wider: an "a"
  // takes 16 * 8 / 16 + 1 = 9 pixels.
  lf.weight = 700;
  lf.faceName = "System";
  return std::make_shared<RecordingFont>(lf, 16);
}

TextMetrics RecordingDevice::doTextMetrics(const Font& font) {
  return ReferenceTextMetrics(font.pixelHeight(), font.logFont().weight, font.logFont().italic != 0);
}

std::array<int, 256> RecordingDevice::doCharWidths(const Font& font) {
  return ReferenceCharWidths(font.pixelHeight(), font.logFont().weight);
}

std::vector<KerningPair> RecordingDevice::doKerningPairs(const Font&) { return {}; }

std::vector<FaceInfo> RecordingDevice::doEnumerateFaces(std::string_view face) {
  // An empty name asks for all faces. Otherwise the result holds the matches regardless of case,
  // and is empty for an unknown name.
  std::vector<FaceInfo> out;
  for (const auto& f : faces_)
    if (face.empty() || EqualsNoCase(f.faceName, face)) out.push_back(f);
  return out;
}

Size RecordingDevice::doTextExtent(const Font& font, std::string_view text) {
  int w = 0;
  // At height 16 and weight 400, "Hi" measures 10 + 4 = 14; control characters add nothing.
  for (unsigned char c : text) w += ReferenceCharWidth(font.pixelHeight(), font.logFont().weight, c);
  // Empty text has width 0 but still the full font height.
  return {w, std::max(1, font.pixelHeight())};
}

void RecordingDevice::doText(Point at, std::string_view text, std::span<const int> widths) {
  // The text goes in unescaped, so a quote or line break in it appears as it is. The widths are
  // only written down, as in dx=[10,4], and the background colour only in opaque mode, where it
  // would show.
  std::string line = "text " + PointText(at) + " \"" + std::string(text) + "\"";
  if (!widths.empty()) {
    line += " dx=[";
    for (size_t i = 0; i < widths.size(); ++i) line += (i ? "," : "") + std::to_string(widths[i]);
    line += "]";
  }
  line += " fg=" + Hex(state().textColour);
  if (state().backgroundMode == BackgroundMode::Opaque) line += " bg=" + Hex(state().backgroundColour);
  log_.push_back(std::move(line));
}

std::string RecordingDevice::penText() const {
  const Pen& p = state().pen;
  // The width passes through the mapping because the log is in device pixels. A null pen still
  // prints its width and colour.
  return std::string("pen=") + PenStyleName(p.style) + "/" + std::to_string(mapping().widthToDevice(p.width)) + "/" +
         Hex(p.colour);
}

std::string RecordingDevice::brushText(const Brush& b) const {
  // A null brush paints nothing, so its colour is left out; any other style is written as solid.
  return b.style == BrushStyle::Null ? "brush=null" : "brush=solid/" + Hex(b.colour);
}

void RecordingDevice::doPolyline(std::span<const Point> points) {
  // An open line has no inside to fill, so no brush is given, unlike for the closed shapes below.
  log_.push_back("line " + PointsText(points) + " " + penText() + " rop=" + std::to_string(int(state().rop2)));
}
void RecordingDevice::doPolygon(std::span<const Point> points) {
  log_.push_back("polygon " + PointsText(points) + " " + penText() + " " + brushText(state().brush) +
                 " rop=" + std::to_string(int(state().rop2)));
}
void RecordingDevice::doRectangle(const Rect& r) {
  log_.push_back("rect " + RectText(r) + " " + penText() + " " + brushText(state().brush) +
                 " rop=" + std::to_string(int(state().rop2)));
}
void RecordingDevice::doEllipse(const Rect& r) {
  log_.push_back("ellipse " + RectText(r) + " " + penText() + " " + brushText(state().brush) +
                 " rop=" + std::to_string(int(state().rop2)));
}
void RecordingDevice::doFillRect(const Rect& r, const Brush& brush) {
  // The brush is the caller's, not the one in state(), and neither pen nor raster mode is written.
  log_.push_back("fill " + RectText(r) + " " + brushText(brush));
}
void RecordingDevice::doInvertRect(const Rect& r) { log_.push_back("invert " + RectText(r)); }
void RecordingDevice::doPatBlt(const Rect& r, RasterOp op) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", unsigned(op));
  log_.push_back("patblt " + RectText(r) + " op=" + buf + " " + brushText(state().brush));
}
void RecordingDevice::doBitmap(const Bitmap& bitmap, const Rect& source, const Rect& dest, RasterOp op) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", unsigned(op));
  // Only kind and size describe the bitmap, so two different pictures of equal kind and size give
  // the same line. The two rectangles after it are source and destination.
  log_.push_back(std::string("bitmap ") + (bitmap.monochrome ? "mono " : "colour ") + std::to_string(bitmap.width) +
                 "x" + std::to_string(bitmap.height) + " " + RectText(source) + " -> " + RectText(dest) + " op=" + buf);
}

std::unique_ptr<Device> RecordingDevice::doCreateMemoryDevice(Size size) {
  // The creation is logged here, but later drawing goes into the new device's own log. It takes a
  // copy of the face list, so a later setFaces() on this device does not reach it, and failPages()
  // is not passed on either.
  auto d = std::make_unique<RecordingDevice>(size, false);
  d->memory_ = true;
  d->faces_ = faces_;
  log_.push_back("memory " + std::to_string(size.width) + "x" + std::to_string(size.height));
  return d;
}

int RecordingDevice::doRealizePalette(const Palette& palette) {
  log_.push_back("palette " + std::to_string(palette.entries.size()));
  return 0;  // 24 bits per pixel: no hardware palette to change
}

void RecordingDevice::onSave(int level) { log_.push_back("save " + std::to_string(level)); }
void RecordingDevice::onRestore(int level) { log_.push_back("restore " + std::to_string(level)); }
void RecordingDevice::onClipChanged() {
  // Removing the clip is logged too, so the last clip line before a drawing line tells which area
  // was in force.
  log_.push_back(state().clip ? "clip " + RectText(*state().clip) : std::string("clip none"));
}

bool RecordingDevice::doStartDocument(std::string_view name) {
  // Documents start and end successfully even while failPages() is on; only the page calls below
  // fail.
  log_.push_back("startdoc \"" + std::string(name) + "\"");
  return true;
}
bool RecordingDevice::doEndDocument() {
  log_.push_back("enddoc");
  return true;
}
bool RecordingDevice::doStartPage() {
  // A failed start is logged before false is returned, so a test can see that the page was
  // attempted.
  log_.push_back(failPages_ ? "startpage failed" : "startpage");
  return !failPages_;
}
bool RecordingDevice::doEndPage() {
  log_.push_back(failPages_ ? "endpage failed" : "endpage");
  return !failPages_;
}

}  // namespace tb::platform
