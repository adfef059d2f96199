/*
 * Plays metafile records onto a Device. DrawMetafile fits the viewport to a destination and hands
 * over to PlayMetafile, which checks the header, cuts the bytes into records and passes those
 * before the end mark to Player::record, with a cursor over their own parameters. Player holds
 * what lasts between records: the object table, which create records fill and select records look
 * up by index, and the count of open saves. Both entry points save the device state first. A
 * record that can't be used is counted as skipped, and playback goes on.
 */
#include "layout/metafile_player.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/byte_cursor.h"

namespace tb::layout {

namespace {

using platform::Colour;
using platform::Point;
using platform::Rect;

// Record functions.
enum : uint16_t {
  kEof = 0x0000,
  kSaveDc = 0x001E,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetRop2 = 0x0104,
  kSetPolyFillMode = 0x0106,
  kRestoreDc = 0x0127,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kSetBkColor = 0x0201,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kSetViewportOrg = 0x020D,
  kSetViewportExt = 0x020E,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kCreatePen = 0x02FA,
  kCreateFont = 0x02FB,
  kCreateBrush = 0x02FC,
  kCreatePalette = 0x00F7,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kTextOut = 0x0521,
  kPolyPolygon = 0x0538,
  kRoundRect = 0x061C,
  kArc = 0x0817,
  kPie = 0x081A,
  kChord = 0x0830,
  kDibBitBlt = 0x0940,
  kExtTextOut = 0x0A32,
  kDibStretchBlt = 0x0B41,
  kStretchDib = 0x0F43,
};

// First alternative of Object, so a newly sized table starts with empty slots; a deleted slot goes
// back to it.
struct NoObject {};
using Object = std::variant<NoObject, platform::Pen, platform::Brush, platform::FontPtr, bool /*palette*/>;

Colour ReadColour(ByteCursor& c) {
  const uint8_t r = c.u8(), g = c.u8(), b = c.u8();
  c.u8();
  return {r, g, b};
}

// Points in polygon lists are stored x first, while single points among a record's parameters come
// y first and can't use this.
Point ReadPoint(ByteCursor& c) {
  const int x = c.i16();
  const int y = c.i16();
  return {x, y};
}

// Rectangles are stored bottom, right, top, left.
Rect ReadRect(ByteCursor& c) {
  const int bottom = c.i16(), right = c.i16(), top = c.i16(), left = c.i16();
  return {left, top, right, bottom};
}

// Points along the ellipse in `box` from the angle of `from` to that of `to`, counter-clockwise
// on the screen (y grows downwards).
std::vector<Point> ArcPoints(const Rect& box, Point from, Point to) {
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  const double rx = std::abs(box.right - box.left) / 2.0, ry = std::abs(box.bottom - box.top) / 2.0;
  // Screen y grows downwards, so it is negated to make angles grow counter-clockwise. For box
  // 0,0,100,100, from (100,50) and to (50,0), a0 is 0 and a1 is pi/2: the upper right quarter.
  double a0 = std::atan2(-(from.y - cy), from.x - cx), a1 = std::atan2(-(to.y - cy), to.x - cx);
  // Keeps the sweep positive. Equal angles also gain a full turn, so matching start and end
  // directions give the whole ellipse.
  if (a1 <= a0) a1 += 2 * std::numbers::pi;
  // About one segment per 4 units of arc on the longer radius. A quarter turn at radius 50 gives
  // 1.57 * 50 / 4, cut to 19 steps; the limits are 4 and 256.
  const int steps = std::clamp(int((a1 - a0) * std::max(rx, ry) / 4), 4, 256);
  std::vector<Point> pts;
  pts.reserve(size_t(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    const double a = a0 + (a1 - a0) * i / steps;
    pts.push_back({int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy - ry * std::sin(a)))});
  }
  return pts;
}

std::vector<Point> RoundRectPoints(const Rect& r, int w, int h) {
  // w and h are full corner diameters: 20 by 10 gives radii 10 and 5. Capping them at the
  // rectangle's size keeps neighbouring corners from overlapping.
  const int rw = std::min(std::abs(w), std::abs(r.width())) / 2, rh = std::min(std::abs(h), std::abs(r.height())) / 2;
  std::vector<Point> pts;
  auto corner = [&](int cx, int cy, double start) {
    for (int i = 0; i <= 8; ++i) {
      const double a = start + std::numbers::pi / 2 * i / 8;
      pts.push_back({int(std::lround(cx + rw * std::cos(a))), int(std::lround(cy - rh * std::sin(a)))});
    }
  };
  corner(r.right - rw, r.top + rh, 0);
  corner(r.left + rw, r.top + rh, std::numbers::pi / 2);
  corner(r.left + rw, r.bottom - rh, std::numbers::pi);
  corner(r.right - rw, r.bottom - rh, 3 * std::numbers::pi / 2);
  return pts;
}

// A BITMAPINFO with its bits (uncompressed only); nothing when it does not fit.
std::optional<platform::Dib> ReadDib(ByteCursor& c) {
  const uint32_t headerSize = c.u32();
  platform::Dib dib;
  dib.width = c.i32();
  dib.height = c.i32();
  c.u16();
  dib.bitCount = c.u16();
  const uint32_t compression = c.u32();
  c.skip(12);
  uint32_t used = c.u32();
  c.u32();
  // headerSize must be tested before headerSize - 40, which would wrap round for a smaller value.
  // The skip passes whatever a longer header holds beyond the 40 bytes already read.
  if (!c.ok() || headerSize < 40 || compression != 0 || !c.skip(headerSize - 40)) return std::nullopt;
  // Zero means a full table at 8 bits or fewer: 8 bits gives 256 entries, 1024 bytes. Deeper
  // bitmaps keep zero and read no table.
  if (used == 0 && dib.bitCount <= 8) used = 1u << dib.bitCount;
  if (!c.has(size_t(used) * 4)) return std::nullopt;
  for (uint32_t i = 0; i < used; ++i) {
    const uint8_t b = c.u8(), g = c.u8(), r = c.u8();
    c.u8();
    dib.colours.push_back({r, g, b});
  }
  auto bits = c.rest();
  dib.bits.assign(bits.begin(), bits.end());
  return dib;
}

// Applies records one at a time. PlayMetafile must set base_ before the first one; after that,
// saves_ and objects_ change only through record.
class Player {
 public:
  Player(platform::Device& device, size_t objects) : d_(device), objects_(std::min(objects, kMaxMetafileObjects)) {}

  // Returns false for an unknown, short or unusable record. The cases that draw shapes, text or
  // bitmaps check their parameters before the device call, so a short record draws nothing.
  bool record(uint16_t function, ByteCursor& p) {
    switch (function) {
      case kSaveDc:
        if (saves_ >= kMaxMetafileSaves) return false;
        d_.save();
        ++saves_;
        return true;
      case kRestoreDc: {
        const int n = p.i16();
        // Negative: that many levels back; positive: a level of this metafile's own saves.
        const int target = n < 0 ? saves_ + n : n - 1;
        // With 3 open saves, n = -1 gives target 2, n = 1 gives target 0, and n = 0 gives -1 and
        // is refused. A metafile can thus restore only states it saved itself.
        if (!p.ok() || target < 0 || target >= saves_) return false;
        // base_ turns the metafile's level into the device's: target 2 restores level base_ + 3
        // and leaves 2 saves open.
        d_.restore(base_ + target + 1);
        saves_ = target;
        return true;
      }
      case kSetBkMode:
        d_.setBackgroundMode(p.u16() == 1 ? platform::BackgroundMode::Transparent : platform::BackgroundMode::Opaque);
        return true;
      case kSetMapMode:
        return d_.setMapMode(int(p.u16()));
      case kSetRop2: {
        const uint16_t r = p.u16();
        if (r < 1 || r > 16) return false;
        d_.setRop2(platform::Rop2(r));
        return true;
      }
      case kSetPolyFillMode:
        // Device fills polygons one way only, so the mode is read and not applied.
        p.u16();
        return p.ok();
      case kSetBkColor:
        d_.setBackgroundColour(ReadColour(p));
        return p.ok();
      case kSetTextColor:
        d_.setTextColour(ReadColour(p));
        return p.ok();
      case kSetWindowOrg: {
        const int y = p.i16(), x = p.i16();
        d_.setWindowOrg({x, y});
        return p.ok();
      }
      case kSetViewportOrg: {
        const int y = p.i16(), x = p.i16();
        d_.setViewportOrg({x, y});
        return p.ok();
      }
      case kSetWindowExt: {
        const int y = p.i16(), x = p.i16();
        return p.ok() && d_.setWindowExt({x, y});
      }
      case kSetViewportExt: {
        const int y = p.i16(), x = p.i16();
        return p.ok() && d_.setViewportExt({x, y});
      }
      case kMoveTo: {
        const int y = p.i16(), x = p.i16();
        if (!p.ok()) return false;
        d_.moveTo({x, y});
        return true;
      }
      case kLineTo: {
        const int y = p.i16(), x = p.i16();
        if (!p.ok()) return false;
        d_.lineTo({x, y});
        return true;
      }
      case kCreatePen: {
        platform::Pen pen;
        const uint16_t style = p.u16() & 0x0F;
        pen.style = style <= 6 ? platform::PenStyle(style) : platform::PenStyle::Solid;
        pen.width = p.i16();
        p.i16();
        pen.colour = ReadColour(p);
        return p.ok() && add(pen);
      }
      case kCreateBrush: {
        platform::Brush brush;
        const uint16_t style = p.u16();
        brush.colour = ReadColour(p);
        // Hatched and patterned brushes are drawn solid in their colour.
        brush.style = style == 1 ? platform::BrushStyle::Null : platform::BrushStyle::Solid;
        return p.ok() && add(brush);
      }
      case kCreateFont: {
        platform::LogFont lf;
        lf.height = p.i16();
        lf.width = p.i16();
        lf.escapement = p.i16();
        lf.orientation = p.i16();
        lf.weight = p.i16();
        lf.italic = p.u8();
        lf.underline = p.u8();
        lf.strikeOut = p.u8();
        lf.charSet = p.u8();
        lf.outPrecision = p.u8();
        lf.clipPrecision = p.u8();
        lf.quality = p.u8();
        lf.pitchAndFamily = p.u8();
        if (!p.ok()) return false;
        auto face = p.rest().first(std::min<size_t>(p.remaining(), 32));
        for (uint8_t ch : face) {
          if (!ch) break;
          lf.faceName += char(ch);
        }
        return add(d_.createFont(lf));
      }
      case kCreatePalette:
        // Takes a slot like any object; palettes are left to the device's own colours.
        return add(true);
      case kSelectObject: {
        const uint16_t i = p.u16();
        if (!p.ok() || i >= objects_.size()) return false;
        const Object& o = objects_[i];
        if (auto* pen = std::get_if<platform::Pen>(&o)) d_.selectPen(*pen);
        else if (auto* brush = std::get_if<platform::Brush>(&o)) d_.selectBrush(*brush);
        else if (auto* font = std::get_if<platform::FontPtr>(&o)) d_.selectFont(*font);
        else return std::holds_alternative<bool>(o);
        return true;
      }
      case kDeleteObject: {
        const uint16_t i = p.u16();
        if (!p.ok() || i >= objects_.size()) return false;
        // The slot is emptied, not erased, because records name objects by index and later ones
        // must keep theirs.
        objects_[i] = NoObject{};
        return true;
      }
      case kRectangle:
      case kEllipse: {
        const Rect r = ReadRect(p);
        if (!p.ok()) return false;
        if (function == kRectangle) d_.rectangle(r);
        else d_.ellipse(r);
        return true;
      }
      case kRoundRect: {
        const int h = p.i16(), w = p.i16();
        const Rect r = ReadRect(p);
        if (!p.ok()) return false;
        const auto pts = RoundRectPoints(r, w, h);
        d_.polygon(pts);
        return true;
      }
      case kArc:
      case kPie:
      case kChord: {
        const int ye = p.i16(), xe = p.i16(), ys = p.i16(), xs = p.i16();
        const Rect r = ReadRect(p);
        if (!p.ok()) return false;
        auto pts = ArcPoints(r, {xs, ys}, {xe, ye});
        if (function == kArc) {
          d_.polyline(pts);
        } else {
          // A pie takes the box centre into its outline; a chord's outline is the arc's points
          // alone, closed as a polygon.
          if (function == kPie) pts.push_back({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
          d_.polygon(pts);
        }
        return true;
      }
      case kPolygon:
      case kPolyline: {
        const uint16_t n = p.u16();
        if (!p.ok() || !p.has(size_t(n) * 4)) return false;
        std::vector<Point> pts(n);
        for (auto& pt : pts) pt = ReadPoint(p);
        if (function == kPolygon) d_.polygon(pts);
        else d_.polyline(pts);
        return true;
      }
      case kPolyPolygon: {
        const uint16_t polys = p.u16();
        if (!p.ok() || !p.has(size_t(polys) * 2)) return false;
        std::vector<uint16_t> counts(polys);
        size_t total = 0;
        // The counts come before all the points. Counts 3 and 4 need 7 * 4 = 28 more bytes; if
        // they are missing, none of the polygons is drawn.
        for (auto& n : counts) total += (n = p.u16());
        if (!p.has(total * 4)) return false;
        for (uint16_t n : counts) {
          std::vector<Point> pts(n);
          for (auto& pt : pts) pt = ReadPoint(p);
          d_.polygon(pts);
        }
        return true;
      }
      case kTextOut: {
        const uint16_t n = p.u16();
        auto text = p.bytes(n);
        // The string is padded to a whole 16-bit word: 5 characters have one filler byte after
        // them, and without the skip y would start on it.
        p.skip(n & 1);
        const int y = p.i16(), x = p.i16();
        if (!p.ok()) return false;
        d_.textOut({x, y}, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
        return true;
      }
      case kExtTextOut: {
        const int y = p.i16(), x = p.i16();
        const uint16_t n = p.u16(), options = p.u16();
        if (options & 0x0006) p.skip(8);  // the opaque or clipping rectangle
        auto text = p.bytes(n);
        if (!p.ok()) return false;
        d_.textOut({x, y}, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
        return true;
      }
      case kStretchDib:
      case kDibStretchBlt:
      case kDibBitBlt: {
        const uint32_t rop = p.u32();
        if (function == kStretchDib) p.u16();  // colour usage: RGB colours are assumed
        int sh = 0, sw = 0, sy, sx, dh, dw, dy, dx;
        if (function == kDibBitBlt) {
          sy = p.i16(), sx = p.i16(), dh = p.i16(), dw = p.i16(), dy = p.i16(), dx = p.i16();
          // This form stores no source size, so the source rectangle takes the destination's and
          // nothing is stretched.
          sh = dh, sw = dw;
        } else {
          sh = p.i16(), sw = p.i16(), sy = p.i16(), sx = p.i16(), dh = p.i16(), dw = p.i16(), dy = p.i16(),
          dx = p.i16();
        }
        if (!p.ok()) return false;
        auto dib = ReadDib(p);
        if (!dib) return false;
        return d_.drawDib(*dib, {sx, sy, sx + sw, sy + sh}, {dx, dy, dx + dw, dy + dh}, platform::RasterOp(rop));
      }
      default:
        return false;
    }
  }

  int base_ = 0;
  int saves_ = 0;

 private:
  // Later records refer to objects by slot number, so the choice of slot matters: with 0 to 2
  // filled and 1 deleted, the next object has to land in 1.
  bool add(Object o) {
    // The lowest free slot, as the table fills; a full table drops the object.
    for (auto& slot : objects_) {
      if (std::holds_alternative<NoObject>(slot)) {
        slot = std::move(o);
        return true;
      }
    }
    return false;
  }

  platform::Device& d_;
  std::vector<Object> objects_;
};

}  // namespace

MetafilePlayback PlayMetafile(platform::Device& device, std::span<const uint8_t> bits) {
  MetafilePlayback out;
  ByteCursor c(bits);
  const uint16_t type = c.u16(), headerWords = c.u16();
  c.u16();
  c.u32();
  const uint16_t objects = c.u16();
  c.u32();
  c.u16();
  // The fields read above add up to 18 bytes, the 9 words required here. A bad header returns
  // before the device is touched.
  if (!c.ok() || (type != 1 && type != 2) || headerWords != 9) return out;
  platform::DeviceStateSaver saved(device);
  Player player(device, objects);
  // Read after the saver is made, so base_ counts its level too. The lowest level a metafile can
  // restore is base_ + 1.
  player.base_ = device.saveLevel();
  while (c.has(6)) {
    // Counts 16-bit words, the 3-word record head included: 5 words leave 5 * 2 - 6 = 4 parameter
    // bytes. The check below multiplies in 64 bits because 0x80000003 doubled in 32 bits would
    // wrap to 6 and pass.
    const uint32_t words = c.u32();
    const uint16_t function = c.u16();
    if (function == kEof) {
      out.complete = true;
      break;
    }
    // A size that does not fit ends playback; the drawing so far stays.
    if (words < 3 || uint64_t(words) * 2 - 6 > c.remaining()) break;
    // The main cursor moves on by the stated size whatever the handler reads, so a failed or
    // half-read record doesn't shift the next one.
    ByteCursor params(c.bytes(size_t(words) * 2 - 6));
    if (player.record(function, params)) ++out.records;
    else ++out.skipped;
  }
  return out;
}

MetafilePlayback DrawMetafile(platform::Device& device, std::span<const uint8_t> bits, int mapMode,
                              const platform::Rect& dest) {
  platform::DeviceStateSaver saved(device);
  // Both corners must be converted before setMapMode, which changes what the logical units of dest
  // mean.
  const Point org = device.toDevice({dest.left, dest.top});
  const Point end = device.toDevice({dest.right, dest.bottom});
  device.setMapMode(mapMode);
  device.setViewportOrg(org);
  // The lower limit of 1 keeps an empty or reversed dest from giving a zero or negative extent.
  device.setViewportExt({std::max(1, end.x - org.x), std::max(1, end.y - org.y)});
  return PlayMetafile(device, bits);
}

}  // namespace tb::layout
