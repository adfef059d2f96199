/*
 * Turns drawing calls in logical units into hook calls in device pixels, and turns measurements
 * back the other way. Nearly everything goes through the mapping in state_, so a call's result
 * depends on the mapping, font and clip in force at that moment. save() and restore() copy that
 * whole state on a stack, while the capabilities, the system font and the printer job flags stay
 * outside it. Document and page calls form a small state machine that refuses calls out of order.
 */
#include "platform/device.h"

#include <cstdlib>
#include <utility>

namespace tb::platform {

Device::Device(DeviceCaps caps) : caps_(caps) { state_.mapping = Mapping(caps_.dpiX, caps_.dpiY); }

// Starts the live mapping afresh at the new resolution, dropping the mode, origins and extents set
// before; states already saved keep their own mapping.
void Device::setCaps(const DeviceCaps& caps) {
  caps_ = caps;
  state_.mapping = Mapping(caps_.dpiX, caps_.dpiY);
}

Colour Device::setTextColour(Colour c) { return std::exchange(state_.textColour, c); }
Colour Device::setBackgroundColour(Colour c) { return std::exchange(state_.backgroundColour, c); }
BackgroundMode Device::setBackgroundMode(BackgroundMode m) { return std::exchange(state_.backgroundMode, m); }
Rop2 Device::setRop2(Rop2 r) { return std::exchange(state_.rop2, r); }
Pen Device::selectPen(const Pen& pen) { return std::exchange(state_.pen, pen); }
Brush Device::selectBrush(const Brush& brush) { return std::exchange(state_.brush, brush); }

FontPtr Device::createFont(const LogFont& lf) {
  int h = state_.mapping.heightToDevice(lf.height);
  // Zero asks for the default size, so a small height that rounds to 0 pixels is raised to 1 to
  // remain a real request. The sign is put back afterwards.
  if (lf.height != 0 && h == 0) h = 1;
  return doCreateFont(lf, lf.height < 0 ? -h : h);
}

FontPtr Device::selectFont(FontPtr font) { return std::exchange(state_.font, std::move(font)); }

// The system font is made on first need and kept for the device's lifetime, so later calls reuse
// it. The reference to a selected font is good only while something still holds that font.
const Font& Device::currentFont() {
  if (state_.font) return *state_.font;
  if (!systemFont_) systemFont_ = doSystemFont();
  return *systemFont_;
}

TextMetrics Device::textMetrics() {
  TextMetrics m = doTextMetrics(currentFont());
  const Mapping& map = state_.mapping;
  m.height = map.heightToLogical(m.height);
  m.ascent = map.heightToLogical(m.ascent);
  m.descent = map.heightToLogical(m.descent);
  m.internalLeading = map.heightToLogical(m.internalLeading);
  m.externalLeading = map.heightToLogical(m.externalLeading);
  m.aveCharWidth = map.widthToLogical(m.aveCharWidth);
  m.maxCharWidth = map.widthToLogical(m.maxCharWidth);
  m.overhang = map.widthToLogical(m.overhang);
  return m;
}

std::array<int, 256> Device::charWidths() {
  auto w = doCharWidths(currentFont());
  for (int& v : w) v = state_.mapping.widthToLogical(v);
  return w;
}

std::vector<KerningPair> Device::kerningPairs() {
  auto pairs = doKerningPairs(currentFont());
  // The magnitude is converted and the sign put back, so -3 and 3 scale to opposite amounts.
  for (auto& p : pairs) p.amount = (p.amount < 0 ? -1 : 1) * state_.mapping.widthToLogical(p.amount < 0 ? -p.amount : p.amount);
  return pairs;
}

KerningLookup Device::kerningLookup() {
  KerningLookup lookup = doKerningLookup(currentFont());
  if (!lookup) return nullptr;
  // The mapping is captured by value: a lookup keeps the units and font it was made with, so ask
  // for a new one after changing either.
  return [lookup = std::move(lookup), map = state_.mapping](uint8_t first, uint8_t second) {
    const int k = lookup(first, second);
    return k == 0 ? 0 : (k < 0 ? -1 : 1) * map.widthToLogical(k < 0 ? -k : k);
  };
}

std::vector<FaceInfo> Device::enumerateFaces(std::string_view face) { return doEnumerateFaces(face); }

Size Device::textExtent(std::string_view text) {
  Size s = doTextExtent(currentFont(), text);
  return {state_.mapping.widthToLogical(s.width), state_.mapping.heightToLogical(s.height)};
}

void Device::textOut(Point at, std::string_view text, std::span<const int> widths) {
  if (text.empty()) return;
  currentFont();  // make sure the system font exists before a backing draws with it
  // Left empty when the caller gives no widths, which tells the backing to use the font's
  // advances. Otherwise it gets one entry per character, and missing ones count as 0: "abc" with
  // one width w becomes w, 0, 0.
  std::vector<int> deviceWidths;
  if (!widths.empty()) {
    deviceWidths.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      int w = i < widths.size() ? widths[i] : 0;
      deviceWidths.push_back(w < 0 ? -state_.mapping.widthToDevice(-w) : state_.mapping.widthToDevice(w));
    }
  }
  doText(toDevice(at), text, deviceWidths);
}

// The position is stored in device pixels, so a later mapping change does not move the start of
// the next line.
void Device::moveTo(Point p) { state_.position = toDevice(p); }

void Device::lineTo(Point p) {
  const Point to = toDevice(p);
  const Point pts[2] = {state_.position, to};
  doPolyline(pts);
  state_.position = to;
}

void Device::polyline(std::span<const Point> points) {
  if (points.size() < 2) return;
  std::vector<Point> d;
  d.reserve(points.size());
  for (Point p : points) d.push_back(toDevice(p));
  doPolyline(d);
}

void Device::polygon(std::span<const Point> points) {
  if (points.size() < 2) return;
  std::vector<Point> d;
  d.reserve(points.size());
  for (Point p : points) d.push_back(toDevice(p));
  doPolygon(d);
}

void Device::rectangle(const Rect& r) { doRectangle(state_.mapping.toDevice(r)); }
void Device::ellipse(const Rect& r) { doEllipse(state_.mapping.toDevice(r)); }
void Device::fillRect(const Rect& r, const Brush& brush) {
  const Rect d = state_.mapping.toDevice(r);
  // Tested after mapping, since a rectangle with some logical size can shrink to no pixels at all.
  if (!d.empty()) doFillRect(d, brush);
}
void Device::invertRect(const Rect& r) {
  const Rect d = state_.mapping.toDevice(r);
  if (!d.empty()) doInvertRect(d);
}
void Device::patBlt(const Rect& r, RasterOp op) {
  const Rect d = state_.mapping.toDevice(r);
  if (!d.empty()) doPatBlt(d, op);
}

void Device::drawBitmap(const Bitmap& bitmap, const Rect& source, const Rect& dest, RasterOp op) {
  if (!bitmap.valid()) return;
  // Cutting the source to the bitmap keeps backings from being asked for pixels that do not exist.
  const Rect src = source.intersected({0, 0, bitmap.width, bitmap.height});
  const Rect d = state_.mapping.toDevice(dest);
  if (src.empty() || d.empty()) return;
  doBitmap(bitmap, src, d, op);
}

// True means that the Dib could be decoded, even if empty rectangles then left nothing to draw.
bool Device::drawDib(const Dib& dib, const Rect& source, const Rect& dest, RasterOp op) {
  auto bitmap = DibToBitmap(dib);
  if (!bitmap) return false;
  drawBitmap(*bitmap, source, dest, op);
  return true;
}

std::unique_ptr<Device> Device::createMemoryDevice(Size size) {
  if (size.width <= 0 || size.height <= 0 || size.width > kMaxBitmapSide || size.height > kMaxBitmapSide) return nullptr;
  return doCreateMemoryDevice(size);
}

std::shared_ptr<const Palette> Device::selectPalette(std::shared_ptr<const Palette> palette) {
  return std::exchange(state_.palette, std::move(palette));
}

int Device::realizePalette() { return state_.palette ? doRealizePalette(*state_.palette) : 0; }

bool Device::setMapMode(int mode) { return state_.mapping.setMode(mode); }

void Device::intersectClip(const Rect& r) {
  const Rect d = state_.mapping.toDevice(r);
  // The clip is kept in device pixels and can only shrink here; resetClip() or restoring an
  // earlier state widens it again.
  state_.clip = state_.clip ? state_.clip->intersected(d) : d;
  onClipChanged();
}

void Device::resetClip() {
  state_.clip.reset();
  onClipChanged();
}

Rect Device::clipBox() const {
  Rect area{0, 0, caps_.pixels.width, caps_.pixels.height};
  if (state_.clip) area = area.intersected(*state_.clip);
  return state_.mapping.toLogical(area);
}

int Device::save() {
  saved_.push_back(state_);
  onSave(int(saved_.size()));
  return int(saved_.size());
}

bool Device::restore(int level) {
  // With three saved states, -1 becomes level 3 and -3 becomes level 1; 0 and -4 are refused
  // below.
  if (level < 0) level = int(saved_.size()) + 1 + level;
  if (level < 1 || level > int(saved_.size())) return false;
  state_ = std::move(saved_[size_t(level - 1)]);
  // Level n sits at index n - 1, so this drops the restored entry too: restoring level 2 of 3
  // leaves one saved state. Hooks run afterwards and see the restored state.
  saved_.resize(size_t(level - 1));
  onRestore(level);
  onClipChanged();
  return true;
}

bool Device::startDocument(std::string_view name) {
  if (!caps_.printer || inDocument_) return false;
  inDocument_ = doStartDocument(name);
  return inDocument_;
}

bool Device::endDocument() {
  if (!inDocument_) return false;
  // A page still open is ended first, so the backing gets its end-page call before the document
  // closes.
  if (inPage_) endPage();
  inDocument_ = false;
  return doEndDocument();
}

bool Device::startPage() {
  if (!caps_.printer || inPage_) return false;
  // A page begun outside a document opens an unnamed one. If the page then fails to start, that
  // document stays open until endDocument().
  if (!inDocument_ && !startDocument({})) return false;
  inPage_ = doStartPage();
  return inPage_;
}

bool Device::endPage() {
  if (!inPage_) return false;
  // Cleared before the hook runs, so the page counts as ended even when the backing reports
  // failure.
  inPage_ = false;
  return doEndPage();
}

}  // namespace tb::platform
