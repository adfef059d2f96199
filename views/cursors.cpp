#include "views/cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace tb::views {
namespace {

// A hand pointing up with the index finger, 32 x 32, hot spot at the finger's tip.
QPixmap Hand(int id) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.moveTo(8, 2);
  path.cubicTo(10, 0, 12, 2, 12, 4);
  path.lineTo(12, 11);
  path.lineTo(15, 10.5);
  path.lineTo(18, 11.5);
  path.lineTo(21, 12.5);
  path.cubicTo(23, 13, 24, 15, 24, 17);
  path.lineTo(23, 23);
  path.lineTo(20, 28);
  path.lineTo(9, 28);
  path.lineTo(3, 19);
  path.cubicTo(2, 17, 4, 15, 6, 17);
  path.lineTo(8, 19);
  path.lineTo(8, 4);
  path.closeSubpath();
  p.setPen(QPen(Qt::black, 1.2));
  p.setBrush(Qt::white);
  p.drawPath(path);
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(QPointF(12, 11), QPointF(12, 17));
  p.drawLine(QPointF(16, 11), QPointF(16, 17));
  p.drawLine(QPointF(20, 12), QPointF(20, 17));
  // The mark at the lower right tells the kind of thing the hotspot sits on.
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  switch (id) {
    case 131:  // an embedded window: a small window with a title bar
      p.drawRect(QRectF(22.5, 22.5, 8, 8));
      p.fillRect(QRectF(23, 23, 7.5, 2.5), Qt::black);
      break;
    case 132:  // text: a caret
      p.drawLine(QPointF(27, 21), QPointF(27, 31));
      p.drawLine(QPointF(25, 21), QPointF(29, 21));
      p.drawLine(QPointF(25, 31), QPointF(29, 31));
      break;
    case 133:  // another frame: a dashed box
      p.setPen(QPen(Qt::black, 1, Qt::DotLine));
      p.drawRect(QRectF(22.5, 22.5, 8, 8));
      break;
    default: break;
  }
  return pm;
}

}  // namespace

const QCursor& ProgramCursor(int id) {
  static const QCursor arrow(Qt::ArrowCursor);
  if (id < 130 || id > 133) return arrow;
  static const std::array<QCursor, 4> hands{QCursor(Hand(130), 9, 1), QCursor(Hand(131), 9, 1),
                                            QCursor(Hand(132), 9, 1), QCursor(Hand(133), 9, 1)};
  return hands[size_t(id - 130)];
}

}  // namespace tb::views
