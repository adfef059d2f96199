#include "platform/qt/qt_font_match.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

#include "platform/qt/qt_text.h"

namespace tb::platform {
namespace {

bool Installed(const QString& family) {
  const QStringList all = QFontDatabase::families();
  return std::any_of(all.begin(), all.end(), [&](const QString& f) { return f.compare(family, Qt::CaseInsensitive) == 0; });
}

// Returns an empty string when none of the names is installed; callers pass that on.
QString FirstInstalled(std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (Installed(QString::fromLatin1(n))) return QString::fromLatin1(n);
  return {};
}

// Stand-ins with the metrics of the standard faces, best first.
QString SansFace() { return FirstInstalled({"Liberation Sans", "Arimo", "DejaVu Sans"}); }
QString SerifFace() { return FirstInstalled({"Liberation Serif", "Tinos", "DejaVu Serif"}); }
QString MonoFace() { return FirstInstalled({"Liberation Mono", "Cousine", "DejaVu Sans Mono"}); }

QString GenericFamily(uint8_t pitchAndFamily) {
  const uint8_t family = pitchAndFamily & 0xF0;
  // Fixed pitch outweighs the family: a fixed-pitch roman request gets the monospace face, because
  // columns matter more than serifs.
  if ((pitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN) return MonoFace();
  if (family == FF_ROMAN) return SerifFace();
  return SansFace();
}

}  // namespace

QString SubstituteFamily(const QString& face, uint8_t pitchAndFamily) {
  if (!face.isEmpty() && Installed(face)) return face;
  const QString f = face.toLower();
  if (f == QLatin1String("arial") || f == QLatin1String("helvetica")) return SansFace();
  if (f == QLatin1String("times new roman") || f == QLatin1String("times")) return SerifFace();
  if (f == QLatin1String("courier new") || f == QLatin1String("courier")) return MonoFace();
  // An empty name lands here too, so its pitch and family count only if the system font has no
  // family name.
  if (f == QLatin1String("ms sans serif") || f == QLatin1String("system") || f.isEmpty()) {
    const QString sys = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (!sys.isEmpty()) return sys;
  }
  return GenericFamily(pitchAndFamily);
}

QFont MakeQFont(const LogFont& lf, int pixelHeight, QPaintDevice* device) {
  QFont font;
  const QString family = SubstituteFamily(ToQString(lf.faceName), lf.pitchAndFamily);
  if (!family.isEmpty()) font.setFamily(family);
  const uint8_t kind = lf.pitchAndFamily & 0xF0;
  font.setStyleHint(kind == FF_ROMAN ? QFont::Serif : kind == FF_MODERN ? QFont::Monospace
                    : kind == FF_SCRIPT ? QFont::Cursive : kind == FF_DECORATIVE ? QFont::Decorative
                                                           : QFont::SansSerif);
  // Weight 0 means "don't care" and becomes normal, 400; the rest is held to the range Qt accepts.
  font.setWeight(QFont::Weight(std::clamp(lf.weight == 0 ? 400 : lf.weight, 1, 1000)));
  font.setItalic(lf.italic != 0);
  font.setUnderline(lf.underline != 0);
  font.setStrikeOut(lf.strikeOut != 0);
  font.setKerning(false);  // the layout places characters itself

  int h = std::abs(pixelHeight);
  // No height asked for gives 16 pixels.
  if (h == 0) h = 16;
  font.setPixelSize(h);
  if (pixelHeight > 0) {
    // A positive request is the cell height: shrink the em until ascent + descent fits.
    QFontMetrics fm(font, device);
    // Scales by the ratio of wanted to measured height: for 20 pixels and a measured 23, 20 * 20 /
    // 23 gives an em of 17. A font that already fits is not enlarged.
    if (fm.height() > h && fm.height() > 0) font.setPixelSize(std::max(1, h * h / fm.height()));
  }
  if (lf.width > 0) {
    // Measured again because the size may just have changed. A wanted width of 8 against an
    // average of 10 gives a stretch of 80 percent.
    QFontMetrics fm(font, device);
    if (int avg = fm.averageCharWidth(); avg > 0) font.setStretch(std::clamp(lf.width * 100 / avg, 1, 4000));
  }
  return font;
}

}  // namespace tb::platform
