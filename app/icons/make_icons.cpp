// tomebox-icons OUTDIR: writes the program's icon for the desktop, drawn by the same code as
// the window icon: OUTDIR/scalable/apps/tomebox.svg and OUTDIR/NxN/apps/tomebox.png.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "app/frames/pictures.h"

// Renders the icon into an output directory as one SVG and seven PNG sizes, making folders as
// needed. It returns 2 for a wrong argument count and 1 at the first failed step, leaving earlier
// files in place. The offscreen platform must be set before QGuiApplication is built, which reads
// it; no display is then needed. Each painter ends before its image is saved.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication qt(argc, argv);
  if (argc != 2) {
    std::fputs("usage: tomebox-icons OUTDIR\n", stderr);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const QString scalable = out.filePath(QStringLiteral("scalable/apps"));
  if (!QDir().mkpath(scalable)) return 1;
  QFile svg(scalable + QStringLiteral("/tomebox.svg"));
  if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(tb::app::AppIconSvg().toUtf8()) < 0) return 1;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString dir = out.filePath(QStringLiteral("%1x%1/apps").arg(size));
    if (!QDir().mkpath(dir)) return 1;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    tb::app::DrawAppIcon(p, size);
    p.end();
    if (!image.save(dir + QStringLiteral("/tomebox.png"), "PNG")) return 1;
  }
  return 0;
}
