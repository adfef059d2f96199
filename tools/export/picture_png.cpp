/*
 * Turns a decoded picture into an opaque PNG file. A picture that already holds a bitmap goes
 * straight to the pixel copy; otherwise its metafile is first played into an off-screen device and
 * the snapshot takes the bitmap's place. Both routes then share one conversion loop. Without
 * TOMEBOX_EXPORT_QT a stub reports failure and writes nothing.
 */
#include "export/picture_png.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "layout/metafile_player.h"

#ifdef TOMEBOX_EXPORT_QT
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include "platform/qt/qt_device.h"
#endif

namespace tb::exporter {

#ifdef TOMEBOX_EXPORT_QT
namespace {

// Metafiles may draw text, and Qt's fonts need an application object; a tool run without a
// display gets an off-screen one that lives until the program ends.
void EnsureApplication() {
  if (QGuiApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // QGuiApplication keeps references to argc and argv, so they must outlive this call; hence
  // static.
  static int argc = 1;
  static char name[] = "tomebox-export";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

}  // namespace

bool WritePicturePng(const layout::DecodedPicture& picture, const std::filesystem::path& file) {
  std::optional<platform::Bitmap> pixels = picture.bitmap;
  if (!pixels) {
    EnsureApplication();
    // A zero or negative display size becomes 1, so 0 x 40 is drawn as 1 x 40.
    const platform::Size size{std::max(1, picture.display.width), std::max(1, picture.display.height)};
    // The drawing never lands on this small canvas; it only backs the device that creates the
    // memory device.
    QImage canvas(16, 16, QImage::Format_RGB32);
    canvas.setDotsPerMeterX(3780);  // 96 pixels per inch, the reference device's
    canvas.setDotsPerMeterY(3780);
    platform::QtDevice device(std::move(canvas));
    auto memory = device.createMemoryDevice(size);
    if (!memory) return false;
    layout::DrawMetafile(*memory, picture.metafile, picture.header.mapMode, {0, 0, size.width, size.height});
    pixels = memory->snapshot();
    if (!pixels) return false;
  }
  // RGBA8888 fixes the byte order on every platform, so pixel x=2 fills bytes 8 to 11 of its row.
  QImage image(pixels->width, pixels->height, QImage::Format_RGBA8888);
  for (int y = 0; y < pixels->height; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < pixels->width; ++x) {
      const platform::Colour c = platform::PixelColour(*pixels, x, y, platform::kBlack, platform::kWhite);
      row[x * 4] = c.r;
      row[x * 4 + 1] = c.g;
      row[x * 4 + 2] = c.b;
      row[x * 4 + 3] = 255;
    }
  }
  return image.save(QString::fromStdString(file.string()), "PNG");
}

#else

bool WritePicturePng(const layout::DecodedPicture&, const std::filesystem::path&) { return false; }

#endif

}  // namespace tb::exporter
