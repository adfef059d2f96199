/*
 * Draws on a Qt paint target and measures fonts for it. Drawing methods hand a lambda to paint(),
 * which supplies a painter with the current clip; shapes pass on through outline(), which adds
 * pen, brush and mix. An image target gets a new painter for each call, while a paged one keeps
 * painter_ from its first page to the end of the document, so there the order is doStartDocument,
 * then doStartPage, drawing and doEndPage for each page, then doEndDocument. Kerning amounts live
 * in memos that devices share, keyed by font and resolution.
 */
#include "platform/qt/qt_device.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QPaintEngine>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/qt/qt_font_match.h"
#include "platform/qt/qt_text.h"

namespace tb::platform {
namespace {

// Kerning shows as the difference between a pair's advance and its two characters' with the
// font's kerning on. Each pair costs a shaping of the two characters, so pairs are measured
// when text first meets them and remembered. Only printable ASCII pairs are looked at.
class KerningMemo {
 public:
  KerningMemo(const QFont& font, const QPaintDevice* device) : metrics_(kerned(font), device) {
    // Zero is a real measurement (a pair without kerning), so unmeasured slots need a mark of
    // their own.
    for (auto& a : amounts_) a.store(kUnknown, std::memory_order_relaxed);
  }

  // Gives the pair's kerning in pixels, negative when the characters move closer. The table is a
  // square of 94 by 94 slots: 'A' (65) and 'V' (86) use slot (65 - 33) * 94 + (86 - 33) = 3061.
  // Two threads may both find a slot unknown; they then measure in turn and store the same number,
  // so relaxed ordering is enough.
  int amount(uint8_t first, uint8_t second) {
    if (!printable(first) || !printable(second)) return 0;
    std::atomic<int16_t>& slot = amounts_[size_t(first - kLow) * kSpan + size_t(second - kLow)];
    int16_t k = slot.load(std::memory_order_relaxed);
    if (k == kUnknown) {
      std::lock_guard<std::mutex> hold(lock_);  // QFontMetrics is not shared between threads
      const QString pair = QString(QChar(first)) + QChar(second);
      const int v = metrics_.horizontalAdvance(pair) - metrics_.horizontalAdvance(QChar(first)) -
                    metrics_.horizontalAdvance(QChar(second));
      // Stopping at -32767 keeps a measured value from equalling kUnknown, which is -32768.
      k = int16_t(std::clamp(v, -32767, 32767));
      slot.store(k, std::memory_order_relaxed);
    }
    return k;
  }

  // The first call may shape all 8836 pairs; amounts already met by amount() are reused. Pairs
  // without kerning are left out.
  std::vector<KerningPair> all() {
    std::vector<KerningPair> pairs;
    for (int a = kLow; a <= kHigh; ++a)
      for (int b = kLow; b <= kHigh; ++b)
        if (const int k = amount(uint8_t(a), uint8_t(b))) pairs.push_back({uint8_t(a), uint8_t(b), k});
    return pairs;
  }

 private:
  // The range starts after the space, so a pair with a space in it has no kerning here.
  static constexpr int kLow = 0x21, kHigh = 0x7E, kSpan = kHigh - kLow + 1;
  static constexpr int16_t kUnknown = INT16_MIN;
  static bool printable(uint8_t c) { return c >= kLow && c <= kHigh; }
  static QFont kerned(QFont f) {
    f.setKerning(true);
    return f;
  }

  std::mutex lock_;
  QFontMetrics metrics_;
  std::array<std::atomic<int16_t>, size_t(kSpan) * kSpan> amounts_;
};

// The memo of every font met so far, by the font's key and the device's resolution: a font is
// made anew for every device that lays out or paints.
std::shared_ptr<KerningMemo> KerningOf(const QFont& font, const QPaintDevice* device) {
  static std::mutex lock;
  static std::map<std::tuple<QString, int, int>, std::shared_ptr<KerningMemo>> memos;
  // Held across both the lookup and the making, so that two threads asking for a new font get one
  // memo between them.
  std::lock_guard<std::mutex> hold(lock);
  std::shared_ptr<KerningMemo>& memo = memos[{font.key(), device->logicalDpiX(), device->logicalDpiY()}];
  if (!memo) memo = std::make_shared<KerningMemo>(font, device);
  return memo;
}

class QtFont : public Font {
 public:
  // The base class gets the height without its sign and at least 1: a request of -16 is kept as
  // 16, and 0 as 1.
  QtFont(LogFont lf, int pixelHeight, QFont font) : Font(std::move(lf), std::max(1, std::abs(pixelHeight))), font_(font) {}
  const QFont& qfont() const { return font_; }
  // The font's own glyphs, for drawing characters at places of our choosing without shaping.
  const QRawFont& raw() const {
    // Built at the first drawing, so a font used only for measuring never pays for it.
    if (!raw_) raw_ = QRawFont::fromFont(font_);
    return *raw_;
  }

 private:
  QFont font_;
  mutable std::optional<QRawFont> raw_;
};

// The cast is unchecked: the font must be a QtFont, as made by doCreateFont and doSystemFont.
const QtFont& AsQt(const Font& f) { return static_cast<const QtFont&>(f); }

QColor ToQColor(Colour c) { return QColor(c.r, c.g, c.b); }

// Reads the abilities from the target itself. Resolutions are kept at 1 or more, and a 32-bit
// image reports 24 bits because its fourth byte holds no colour.
DeviceCaps CapsOf(QPaintDevice* d) {
  DeviceCaps caps;
  caps.dpiX = std::max(1, d->logicalDpiX());
  caps.dpiY = std::max(1, d->logicalDpiY());
  caps.planes = 1;
  caps.bitsPerPixel = d->depth() >= 24 ? 24 : d->depth();
  caps.pixels = {d->width(), d->height()};
  caps.printer = dynamic_cast<QPagedPaintDevice*>(d) != nullptr;
  // Decides between real raster operations and plain drawing in setMix, doInvertRect, doPatBlt and
  // doBitmap.
  caps.rasterOps = !caps.printer && d->paintEngine() && d->paintEngine()->type() == QPaintEngine::Raster;
  return caps;
}

Qt::PenStyle ToQtStyle(PenStyle s) {
  switch (s) {
    case PenStyle::Dash: return Qt::DashLine;
    case PenStyle::Dot: return Qt::DotLine;
    case PenStyle::DashDot: return Qt::DashDotLine;
    case PenStyle::DashDotDot: return Qt::DashDotDotLine;
    case PenStyle::Null: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

}  // namespace

QtDevice::QtDevice(QPaintDevice* target) : Device(CapsOf(target)), target_(target) {
  paged_ = dynamic_cast<QPagedPaintDevice*>(target);
}

// The base is built before the image is in place, so it starts with empty caps and gets the real
// ones in the body. The pointer in target_ is taken from owned_, which therefore has to stay
// declared before it.
QtDevice::QtDevice(QImage image)
    : Device(DeviceCaps{}), owned_(std::make_unique<QImage>(std::move(image))), target_(owned_.get()) {
  setCaps(CapsOf(target_));
}

// The painter must end while its target still exists. The release callback comes after that, when
// the drawing is complete and an owned image is still alive.
QtDevice::~QtDevice() {
  if (painter_ && painter_->isActive()) painter_->end();
  if (onRelease_) onRelease_();
}

// Copies the owned image pixel by pixel, dropping the top byte so that 0xFF102030 becomes
// 0x102030. A device on somebody else's target has nothing to give.
std::optional<Bitmap> QtDevice::snapshot() const {
  if (!owned_) return std::nullopt;
  const QImage img = owned_->convertToFormat(QImage::Format_RGB32);
  Bitmap b = Bitmap::makeColour(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) b.at(x, y) = line[x] & 0xFFFFFF;
  }
  return b;
}

bool QtDevice::paint(const std::function<void(QPainter&)>& draw) {
  if (paged_) {
    // Drawing before doStartPage or after doEndPage is refused here.
    if (!pageStarted_ || !painter_ || !painter_->isActive()) return false;
    // This painter lives on after the call, so the clip, font, rotation and mix set for one
    // drawing must be undone before the next.
    painter_->save();
    if (state().clip) painter_->setClipRect(ToQRect(*state().clip));
    draw(*painter_);
    painter_->restore();
    return true;
  }
  // A painter of its own for each call leaves the image free between calls, for snapshot() or for
  // another painter, as Qt allows one active painter on a device at a time.
  QPainter p(target_);
  if (!p.isActive()) return false;
  if (state().clip) p.setClipRect(ToQRect(*state().clip));
  draw(p);
  return true;
}

// Sets the painter's mix for pens and fills; false when the mix draws nothing.
bool QtDevice::setMix(QPainter& p, Rop2 rop) {
  // Without raster operations the mix is dropped and the shape drawn plainly: an XorPen line in a
  // PDF appears in the pen's own colour.
  if (!caps().rasterOps) return rop != Rop2::Nop;
  switch (rop) {
    case Rop2::XorPen: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case Rop2::NotXorPen: p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
    case Rop2::Not: p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    case Rop2::Nop: return false;
    default: p.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
  }
  return true;
}

// The font is matched against target_, so its size and width are fitted at this device's
// resolution.
FontPtr QtDevice::doCreateFont(const LogFont& lf, int pixelHeight) {
  return std::make_shared<QtFont>(lf, pixelHeight, MakeQFont(lf, pixelHeight, target_));
}

// Works backwards from the desktop's font: the LogFont is filled in from the QFont, with a
// positive height because it is the height of the cell.
FontPtr QtDevice::doSystemFont() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  const int h = QFontMetrics(f, target_).height();
  LogFont lf;
  lf.height = h;
  lf.weight = f.weight();
  lf.faceName = FromQString(f.family());
  return std::make_shared<QtFont>(lf, h, f);
}

// Height is ascent plus descent, the same sum doTextExtent and the opaque background in doText
// use; the space between lines is reported apart. Weight and italic repeat the request, not what
// the matched font turned out to have.
TextMetrics QtDevice::doTextMetrics(const Font& font) {
  const QFontMetrics fm(AsQt(font).qfont(), target_);
  TextMetrics m;
  m.ascent = fm.ascent();
  m.descent = fm.descent();
  m.height = m.ascent + m.descent;
  m.externalLeading = std::max(0, fm.leading());
  m.internalLeading = std::max(0, m.height - AsQt(font).qfont().pixelSize());
  m.aveCharWidth = fm.averageCharWidth();
  m.maxCharWidth = fm.maxWidth();
  m.overhang = 0;  // outline fonts slant without overhang
  m.weight = font.logFont().weight;
  m.italic = font.logFont().italic != 0;
  return m;
}

std::array<int, 256> QtDevice::doCharWidths(const Font& font) {
  const QFontMetrics fm(AsQt(font).qfont(), target_);
  std::array<int, 256> w{};
  // Characters below the space keep the width 0 they were initialised with.
  for (int c = 0x20; c < 256; ++c) {
    const QString s = ToQString(std::string(1, char(c)));
    // A character alone measures without shaping (shaping a font the first time is dear). A
    // format character (the soft hyphen) is not drawn and, shaped, takes no room.
    w[size_t(c)] = s.size() == 1 && s[0].category() == QChar::Other_Format ? 0 : fm.horizontalAdvance(s[0]);
  }
  return w;
}

std::vector<KerningPair> QtDevice::doKerningPairs(const Font& font) {
  return KerningOf(AsQt(font).qfont(), target_)->all();
}

// The returned function shares ownership of the memo, so it stays usable after the font and the
// device are gone, and amount() lets several threads call it.
KerningLookup QtDevice::doKerningLookup(const Font& font) {
  return [memo = KerningOf(AsQt(font).qfont(), target_)](uint8_t first, uint8_t second) {
    return memo->amount(first, second);
  };
}

// An empty name lists each installed family; a given name yields one entry or none.
std::vector<FaceInfo> QtDevice::doEnumerateFaces(std::string_view face) {
  std::vector<FaceInfo> out;
  auto info = [](const QString& family, uint8_t kindHint) {
    FaceInfo f;
    f.faceName = FromQString(family);
    f.outPrecision = 3;  // outline
    f.clipPrecision = 2;
    f.quality = 1;
    const bool fixed = QFontDatabase::isFixedPitch(family);
    uint8_t kind = kindHint;
    // Without a hint the kind is guessed from pitch and name: a fixed font is modern, "DejaVu
    // Serif" is roman, and a name with both "Sans" and "Serif" in it is swiss.
    if (!kind) kind = fixed ? FF_MODERN : family.contains(QLatin1String("Serif")) && !family.contains(QLatin1String("Sans")) ? FF_ROMAN : FF_SWISS;
    f.pitchAndFamily = uint8_t(kind | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
    return f;
  };
  if (face.empty()) {
    for (const QString& family : QFontDatabase::families()) out.push_back(info(family, 0));
    return out;
  }
  const QString wanted = ToQString(face);
  const QString family = SubstituteFamily(wanted, 0);
  if (family.isEmpty()) return out;
  if (family.compare(wanted, Qt::CaseInsensitive) == 0) {
    out.push_back(info(family, 0));
  } else {
    // A face stood in for by a metric-compatible one still counts as present, under its own name.
    const QString w = wanted.toLower();
    const bool known = w == QLatin1String("arial") || w == QLatin1String("times new roman") ||
                       w == QLatin1String("courier new") || w == QLatin1String("ms sans serif");
    if (!known) return out;
    FaceInfo f = info(family, w == QLatin1String("times new roman") ? FF_ROMAN : w == QLatin1String("courier new") ? FF_MODERN : FF_SWISS);
    f.faceName = std::string(face);
    out.push_back(f);
  }
  return out;
}

Size QtDevice::doTextExtent(const Font& font, std::string_view text) {
  // Whole-pixel advances per character, as the width table gives them, so that a measured
  // string and the same string drawn or summed from the table agree.
  const QFontMetrics fm(AsQt(font).qfont(), target_);
  int w = 0;
  for (QChar c : ToQString(text)) w += fm.horizontalAdvance(c);
  return {w, fm.ascent() + fm.descent()};
}

// Draws from the top left corner of the first character's cell. ToQString makes one QChar for each
// byte, so widths[i] belongs to s[i]; characters past the end of widths use the font's own
// advance.
void QtDevice::doText(Point at, std::string_view text, std::span<const int> widths) {
  const Font& font = currentFont();
  const QFont qf = AsQt(font).qfont();
  const QFontMetrics fm(qf, target_);
  const QString s = ToQString(text);
  paint([&](QPainter& p) {
    p.setFont(qf);
    // Escapement turns the line about its starting point, counter-clockwise in tenths of a degree.
    Point origin = at;
    if (const int32_t esc = font.logFont().escapement; esc != 0) {
      // The starting point becomes the origin before the turn, or the text would swing about the
      // corner of the device. Qt turns clockwise for positive angles, hence the minus: an
      // escapement of 900 gives rotate(-90) and text running upwards.
      p.translate(at.x, at.y);
      p.rotate(-esc / 10.0);
      origin = {0, 0};
    }
    if (state().backgroundMode == BackgroundMode::Opaque) {
      int w = 0;
      // Summed by the same rule as the steps of x below, so that the background ends where the
      // last character's advance ends.
      for (qsizetype i = 0; i < s.size(); ++i) w += size_t(i) < widths.size() ? widths[size_t(i)] : fm.horizontalAdvance(s[i]);
      p.fillRect(QRect(origin.x, origin.y, w, fm.ascent() + fm.descent()), ToQColor(state().backgroundColour));
    }
    p.setPen(ToQColor(state().textColour));
    const int baseline = origin.y + fm.ascent();
    // Each character stands at its own place. Those the font has go out as one run of its
    // glyphs, which needs no shaping; the rest (characters another font must supply, controls
    // and format characters) are drawn one by one through the text engine.
    const QRawFont& raw = AsQt(font).raw();
    const QList<quint32> glyphs = raw.isValid() ? raw.glyphIndexesForString(s) : QList<quint32>();
    // Glyphs can be matched to characters by index only when there is exactly one for each;
    // otherwise the whole string takes the slower way.
    const bool direct = glyphs.size() == s.size();
    QList<quint32> runGlyphs;
    QList<QPointF> runPositions;
    int x = origin.x;
    for (qsizetype i = 0; i < s.size(); ++i) {
      const QChar::Category kind = s[i].category();
      // Glyph 0 is the font's "missing character" shape, so such a character goes to drawText,
      // which can borrow from another font.
      if (direct && glyphs[i] != 0 && kind != QChar::Other_Control && kind != QChar::Other_Format) {
        runGlyphs.push_back(glyphs[i]);
        runPositions.push_back(QPointF(x, baseline));
      } else {
        p.drawText(QPoint(x, baseline), QString(s[i]));
      }
      x += size_t(i) < widths.size() ? widths[size_t(i)] : fm.horizontalAdvance(s[i]);
    }
    if (!runGlyphs.isEmpty()) {
      QGlyphRun run;
      run.setRawFont(raw);
      run.setGlyphIndexes(runGlyphs);
      run.setPositions(runPositions);
      // A glyph run carries bare glyphs, so the lines that belong to the font have to be asked for
      // again.
      run.setUnderline(qf.underline());
      run.setStrikeOut(qf.strikeOut());
      run.setOverline(qf.overline());
      p.drawGlyphRun(QPointF(0, 0), run);
    }
  });
}

// Sets up mix, brush and pen from the current state and then runs the shape. It works inside
// paint(), which provides the painter and undoes or discards the settings.
void QtDevice::outline(QPainter& p, const std::function<void(QPainter&)>& shape, bool fill) {
  const Pen& pen = state().pen;
  if (!setMix(p, state().rop2)) return;
  QColor penColour = ToQColor(pen.colour);
  QColor brushColour = ToQColor(state().brush.colour);
  // This mix inverts what is already there, whatever colour is drawn.
  if (state().rop2 == Rop2::Not) penColour = brushColour = Qt::white;
  if (fill && state().brush.style != BrushStyle::Null) p.setBrush(brushColour);
  else p.setBrush(Qt::NoBrush);
  if (pen.style == PenStyle::Null) {
    p.setPen(Qt::NoPen);
  } else {
    // The width is converted to device pixels and never falls below 1, so a thin line does not
    // vanish at a small scale.
    QPen qp(penColour, std::max(1, mapping().widthToDevice(pen.width)), ToQtStyle(pen.style), Qt::SquareCap, Qt::MiterJoin);
    // A cosmetic pen keeps its width under any transformation of the painter.
    if (pen.width <= 1) qp.setCosmetic(true);
    p.setPen(qp);
  }
  shape(p);
}

void QtDevice::doPolyline(std::span<const Point> points) {
  QPolygon poly;
  for (Point pt : points) poly << QPoint(pt.x, pt.y);
  paint([&](QPainter& p) { outline(p, [&](QPainter& q) { q.drawPolyline(poly); }, false); });
}

// The outline is closed from the last point to the first. Where it crosses itself, Qt's default
// odd-even rule decides what is inside.
void QtDevice::doPolygon(std::span<const Point> points) {
  QPolygon poly;
  for (Point pt : points) poly << QPoint(pt.x, pt.y);
  paint([&](QPainter& p) { outline(p, [&](QPainter& q) { q.drawPolygon(poly); }, true); });
}

// Rectangles and ellipses cover [left, right) x [top, bottom): Qt's outline adds one pixel.
void QtDevice::doRectangle(const Rect& r) {
  paint([&](QPainter& p) {
    // From left 10 to right 20 the width is 10; Qt is given 9, and a one-pixel outline then covers
    // pixels 10 to 19.
    outline(p, [&](QPainter& q) { q.drawRect(QRect(r.left, r.top, std::max(0, r.width() - 1), std::max(0, r.height() - 1))); }, true);
  });
}

void QtDevice::doEllipse(const Rect& r) {
  paint([&](QPainter& p) {
    outline(p, [&](QPainter& q) { q.drawEllipse(QRect(r.left, r.top, std::max(0, r.width() - 1), std::max(0, r.height() - 1))); }, true);
  });
}

// Uses the brush passed in, not the current one, and ignores the current mix.
void QtDevice::doFillRect(const Rect& r, const Brush& brush) {
  if (brush.style == BrushStyle::Null) return;
  paint([&](QPainter& p) { p.fillRect(ToQRect(r), ToQColor(brush.colour)); });
}

void QtDevice::doInvertRect(const Rect& r) {
  if (!caps().rasterOps) return;
  paint([&](QPainter& p) {
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.fillRect(ToQRect(r), Qt::white);
  });
}

// The operation comes from the argument, so the current mix has no part in it. The returns below
// leave only the lambda, drawing nothing on targets without raster operations.
void QtDevice::doPatBlt(const Rect& r, RasterOp op) {
  const QColor brush = ToQColor(state().brush.colour);
  paint([&](QPainter& p) {
    switch (op) {
      case RasterOp::PatCopy: p.fillRect(ToQRect(r), brush); break;
      case RasterOp::Blackness: p.fillRect(ToQRect(r), Qt::black); break;
      case RasterOp::Whiteness: p.fillRect(ToQRect(r), Qt::white); break;
      case RasterOp::DstInvert:
        if (!caps().rasterOps) return;
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(ToQRect(r), Qt::white);
        break;
      case RasterOp::PatInvert:
        if (!caps().rasterOps) return;
        // Filling the same area twice with the same brush brings the old pixels back.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(ToQRect(r), brush);
        break;
      default: break;  // operations with a source need a bitmap
    }
  });
}

void QtDevice::doBitmap(const Bitmap& bitmap, const Rect& source, const Rect& dest, RasterOp op) {
  // The image is built anew for each call because its colours can depend on the text and
  // background colours of the moment.
  QImage img(bitmap.width, bitmap.height, QImage::Format_RGB32);
  for (int y = 0; y < bitmap.height; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < bitmap.width; ++x)
      line[x] = 0xFF000000u | PixelColour(bitmap, x, y, state().textColour, state().backgroundColour).rgb();
  }
  paint([&](QPainter& p) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);  // colour-on-colour stretching
    // A target without raster operations keeps the painter's default mode, which for these fully
    // opaque pixels amounts to a plain copy.
    if (caps().rasterOps) {
      switch (op) {
        case RasterOp::SrcInvert: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
        case RasterOp::SrcAnd: p.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
        case RasterOp::SrcPaint: p.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
        default: p.setCompositionMode(QPainter::CompositionMode_Source); break;
      }
    }
    p.drawImage(ToQRect(dest), img, ToQRect(source));
  });
}

std::unique_ptr<Device> QtDevice::doCreateMemoryDevice(Size size) {
  QImage img(size.width, size.height, QImage::Format_RGB32);
  img.fill(Qt::white);
  // Gives the image this device's resolution, so that fonts come out the same size on both. At 96
  // dpi, 96 / 0.0254 + 0.5 is cut to 3780 dots per metre, which Qt reads back as 96.
  img.setDotsPerMeterX(int(caps().dpiX / 0.0254 + 0.5));
  img.setDotsPerMeterY(int(caps().dpiY / 0.0254 + 0.5));
  return std::make_unique<QtDevice>(std::move(img));
}

int QtDevice::doRealizePalette(const Palette&) { return 0; }  // true-colour targets only

// Only resets the count; the painter starts with the first page.
bool QtDevice::doStartDocument(std::string_view) {
  if (!paged_) return false;
  pagesDone_ = 0;
  return true;
}

// Ending the painter is what completes the output. With no painter active, success means that at
// least one page was finished.
bool QtDevice::doEndDocument() {
  if (painter_ && painter_->isActive()) return painter_->end();
  return pagesDone_ > 0;
}

bool QtDevice::doStartPage() {
  if (!paged_) return false;
  // Beginning a painter already opens page one, so newPage() is for the later pages: three pages
  // take one begin() and two newPage() calls.
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(paged_)) return false;
  } else if (!paged_->newPage()) {
    return false;
  }
  pageStarted_ = true;
  return true;
}

// Only closes the page to drawing. The paper moves on at the next doStartPage or when the painter
// ends.
bool QtDevice::doEndPage() {
  if (!pageStarted_) return false;
  pageStarted_ = false;
  ++pagesDone_;
  return true;
}

}  // namespace tb::platform
