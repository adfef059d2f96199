/*
 * Draws the program's artwork with QPainter at run time. One table of shapes feeds both the
 * painter version of the icon and its SVG text, so a change to the table shows in both. The pixmap
 * functions first get a transparent canvas of a logical size and pixel ratio, then draw in logical
 * coordinates, so their numbers hold at every screen scale.
 */
#include "app/frames/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tb::app {
namespace {

// The icon on a 256-unit grid: a disc behind a closed book with a title plate.
struct Shape {
  // For Rect, x and y are the top left corner and radius rounds the corners; a Circle leaves h and
  // radius unread.
  enum Kind { Circle, Rect } kind;
  double x, y, w, h, radius;  // circle: centre x, y and radius w
  const char* fill;
  // Null means no outline, and strokeWidth is then ignored.
  const char* stroke;
  double strokeWidth;
};

// Table order is painting order: later rows cover earlier ones. The disc spans x 64 to 248 and the
// book cover x 30 to 178, so the book must come after the circles to hide the disc's lower left
// part.
constexpr Shape kIcon[] = {
    {Shape::Circle, 156, 104, 92, 0, 0, "#c8d2db", "#6f7f8d", 5},
    {Shape::Circle, 156, 104, 62, 0, 0, "#dfe6ec", nullptr, 0},
    {Shape::Circle, 156, 104, 28, 0, 0, "#f4f7f9", "#6f7f8d", 4},
    {Shape::Circle, 156, 104, 10, 0, 0, "#6f7f8d", nullptr, 0},
    {Shape::Rect, 30, 92, 148, 152, 12, "#2b6a88", "#163e52", 5},
    {Shape::Rect, 30, 92, 28, 152, 8, "#163e52", nullptr, 0},
    {Shape::Rect, 78, 120, 84, 40, 5, "#f2e3b1", "#b69a4c", 3},
    {Shape::Rect, 88, 132, 64, 5, 2, "#8a6d23", nullptr, 0},
    {Shape::Rect, 88, 144, 44, 5, 2, "#8a6d23", nullptr, 0},
    {Shape::Rect, 78, 206, 84, 6, 3, "#f2e3b1", nullptr, 0},
};

// Scales the 256-unit grid to the wanted size, pen widths included: at size 64 the factor is 0.25,
// so the cover's left edge at 30 lands on 7.5 and its outline of 5 becomes 1.25. Save and restore
// give the caller back its own pen, brush, hints and transformation.
void DrawShapes(QPainter& p, int size) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 256.0, size / 256.0);
  for (const Shape& s : kIcon) {
    p.setBrush(QColor(s.fill));
    if (s.stroke)
      p.setPen(QPen(QColor(s.stroke), s.strokeWidth));
    else
      p.setPen(Qt::NoPen);
    if (s.kind == Shape::Circle)
      p.drawEllipse(QPointF(s.x, s.y), s.w, s.w);
    else
      p.drawRoundedRect(QRectF(s.x, s.y, s.w, s.h), s.radius, s.radius);
  }
  p.restore();
}

// The size is logical: 440 x 240 at ratio 1.5 makes 660 x 360 real pixels. Setting the ratio on
// the pixmap lets painters go on using the logical numbers.
QPixmap Canvas(QSize size, qreal dpr) {
  QPixmap pm(size * dpr);
  pm.setDevicePixelRatio(dpr);
  // A new pixmap's contents are undefined, so without this fill the unpainted parts could show
  // garbage.
  pm.fill(Qt::transparent);
  return pm;
}

}  // namespace

void DrawAppIcon(QPainter& painter, int size) { DrawShapes(painter, size); }

QString AppIconSvg() {
  QString svg = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n");
  // Same rows in the same order as the painter version, since SVG also paints later elements over
  // earlier ones.
  for (const Shape& s : kIcon) {
    QString paint = QStringLiteral("fill=\"%1\"").arg(s.fill);
    // An SVG shape without a stroke attribute gets no outline, which matches the NoPen case.
    if (s.stroke) paint += QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"").arg(s.stroke).arg(s.strokeWidth);
    if (s.kind == Shape::Circle)
      svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" %4/>\n").arg(s.x).arg(s.y).arg(s.w).arg(paint);
    else
      svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" %6/>\n")
                 .arg(s.x).arg(s.y).arg(s.w).arg(s.h).arg(s.radius).arg(paint);
  }
  svg += QStringLiteral("</svg>\n");
  return svg;
}

QIcon AppIcon() {
  QIcon icon = QIcon::fromTheme(QStringLiteral("tomebox"));
  // fromTheme gives a null icon when the theme has no such name; only then are the sizes below
  // drawn.
  if (!icon.isNull()) return icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pm = Canvas(QSize(size, size), 1.0);
    QPainter p(&pm);
    DrawAppIcon(p, size);
    // Painting ends here so that the icon receives a finished pixmap with no painter active on it.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

QPixmap SplashPicture(qreal dpr) {
  const QSize size(440, 240);
  QPixmap pm = Canvas(size, dpr);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient sky(0, 0, 0, size.height());
  sky.setColorAt(0, QColor("#1f4f66"));
  sky.setColorAt(1, QColor("#0f2a38"));
  p.fillRect(QRect(QPoint(0, 0), size), sky);
  p.setPen(QPen(QColor("#c8d2db"), 2));
  // The 2-wide pen is centred on the line, so an inset of 1 keeps the whole border inside the
  // picture.
  p.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
  p.save();
  // The icon draws at the origin, so the origin moves. At 136 high from y 52 it ends at 188,
  // leaving 52 below as above; it ends at x 164, 16 short of the title text.
  p.translate(28, 52);
  DrawAppIcon(p, 136);
  p.restore();
  QFont title(QStringLiteral("Liberation Serif"));
  // Pixel sizes, not points, keep the text in step with the fixed rectangles whatever the screen's
  // DPI.
  title.setPixelSize(44);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor("#f2e3b1"));
  p.drawText(QRect(180, 70, 240, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("tomebox"));
  QFont line(QStringLiteral("Liberation Sans"));
  line.setPixelSize(15);
  p.setFont(line);
  p.setPen(QColor("#dfe6ec"));
  p.drawText(QRect(182, 128, 240, 44), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             QStringLiteral("Reference titles from CD-ROM:\nletters, reports and volumes"));
  return pm;
}

QPixmap TipPicture(qreal dpr) {
  const QSize size(36, 44);
  QPixmap pm = Canvas(size, dpr);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor("#8a6d23"), 2));
  p.setBrush(QColor("#ffe680"));
  QPainterPath bulb;
  // The glass is painted first because the filament lines lie on top of it; the socket follows
  // just below, from y 30.
  bulb.addEllipse(QRectF(3, 2, 30, 28));
  p.drawPath(bulb);
  p.setPen(QPen(QColor("#c08a00"), 1.5));
  p.drawLine(QPointF(14, 27), QPointF(16, 16));
  p.drawLine(QPointF(22, 27), QPointF(20, 16));
  p.setPen(QPen(QColor("#55606a"), 1.5));
  p.setBrush(QColor("#aab4bd"));
  p.drawRoundedRect(QRectF(11, 30, 14, 10), 2, 2);
  p.drawLine(QPointF(11, 34), QPointF(25, 34));
  return pm;
}

QList<QPixmap> SharedImages() {
  QList<QPixmap> images;
  auto page = [](QColor paper, QColor corner) {
    QPixmap pm = Canvas(QSize(16, 16), 1.0);
    QPainter p(&pm);
    p.setPen(QColor("#55606a"));
    p.setBrush(paper);
    p.drawRect(3, 1, 10, 14);
    p.setPen(QColor("#8c98a3"));
    // Text lines at y 4, 7 and 10; the next step, 13, is past the limit.
    for (int y = 4; y <= 12; y += 3) p.drawLine(5, y, 11, y);
    // A default-made QColor is invalid and means no corner mark. The mark fills x 10 to 12 and y 2
    // to 4, just inside the page outline.
    if (corner.isValid()) p.fillRect(10, 2, 3, 3, corner);
    return pm;
  };
  auto folder = [](bool open) {
    QPixmap pm = Canvas(QSize(16, 16), 1.0);
    QPainter p(&pm);
    p.setPen(QColor("#8a6d23"));
    p.setBrush(QColor("#e8c45c"));
    p.drawRect(1, 3, 6, 2);
    p.drawRect(1, 4, 13, 10);
    if (open) {
      p.setBrush(QColor("#f6dc8a"));
      // The flap's top edge is shifted 2 to the right of its bottom edge, which makes the folder
      // look open.
      const QPointF flap[] = {{3, 7}, {15, 7}, {13, 14}, {1, 14}};
      p.drawPolygon(flap, 4);
    }
    return pm;
  };
  // An image is known only by its position in this list, so reordering changes what each index
  // shows.
  images << page(Qt::white, QColor()) << page(QColor("#fff3b0"), QColor()) << folder(false) << folder(true)
         << page(Qt::white, QColor("#2b6a88"));
  return images;
}

}  // namespace tb::app
