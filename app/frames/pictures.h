#pragma once
// The program's pictures, drawn rather than shipped: the icon (also written as SVG and PNG
// files for the desktop by tomebox-icons), the splash picture (bitmap 106), the tip-of-the-day
// bulb (bitmap 107) and the five 16 x 16 images of the shared image list (in this order: item,
// selected item, folder, open folder, topic).

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

class QPainter;

namespace tb::app {

// The icon in a square of `size` pixels at the painter's origin.
void DrawAppIcon(QPainter& painter, int size);
// The same icon as an SVG document.
QString AppIconSvg();
// The installed icon when the desktop has one, else the drawn one at the usual sizes.
QIcon AppIcon();

QPixmap SplashPicture(qreal devicePixelRatio);
QPixmap TipPicture(qreal devicePixelRatio);
QList<QPixmap> SharedImages();

}  // namespace tb::app
