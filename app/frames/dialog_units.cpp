#include "app/frames/dialog_units.h"

#include <QFontMetrics>

namespace tb::app {

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics fm(font);
  // The average width of the 52 letters, rounded, as dialog units have always been measured.
  static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  charWidth_ = std::max(1, (fm.horizontalAdvance(letters) + 26) / 52);
  charHeight_ = std::max(1, fm.height());
}

}  // namespace tb::app
