#pragma once
// Dialog templates in dialog units: x = 4 units per average character width, y = 8 units per
// character height of the dialog's font. Controls are placed at their template rectangles, so
// every dialog keeps its proportions whatever the font and the screen's scale.

#include <QFont>
#include <QRect>
#include <QWidget>

namespace tb::app {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  explicit DialogUnits(const QWidget& widget) : DialogUnits(widget.font()) {}

  int x(int units) const { return (units * charWidth_ + 2) / 4; }
  int y(int units) const { return (units * charHeight_ + 4) / 8; }
  QRect rect(int left, int top, int width, int height) const {
    return QRect(x(left), y(top), x(width), y(height));
  }
  QSize size(int width, int height) const { return QSize(x(width), y(height)); }

  // Places `control` at its template rectangle inside its parent.
  void place(QWidget* control, int left, int top, int width, int height) const {
    control->setGeometry(rect(left, top, width, height));
  }

  int charWidth() const { return charWidth_; }
  int charHeight() const { return charHeight_; }

 private:
  int charWidth_;
  int charHeight_;
};

}  // namespace tb::app
