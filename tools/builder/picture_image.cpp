// Reading the builder's source images: decoding BMP and PNG is Qt's job, not ours.
#include "builder/picture_writer.h"

#ifdef TOMEBOX_BUILDER_QT
#include <QImage>
#include <QString>
#endif

namespace tb::builder {

#ifdef TOMEBOX_BUILDER_QT
// Converts the image to one of two pixel layouts, one index byte or three colour bytes per pixel,
// then repacks it row by row into the bottom-up bitmap. On failure it returns nullopt and fills
// `error` if one was given.
std::optional<platform::Dib> LoadImageFile(const std::string& path, std::string* error) {
  QImage image(QString::fromStdString(path));
  if (image.isNull()) {
    if (error) *error = "cannot read image '" + path + "'";
    return std::nullopt;
  }
  platform::Dib dib;
  dib.width = image.width();
  dib.height = image.height();
  const bool indexed = image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
                       image.format() == QImage::Format_MonoLSB;
  if (indexed && image.colorCount() > 0 && image.colorCount() <= 256) {
    // Mono images are widened to a byte per pixel too, so the loop below reads a single indexed
    // layout.
    image = image.convertToFormat(QImage::Format_Indexed8);
    const int n = image.colorCount();
    // The smallest depth that holds the colour table: 2 colours take 1 bit, 3 take 4, 17 take 8.
    dib.bitCount = n <= 2 ? 1 : n <= 16 ? 4 : 8;
    for (QRgb c : image.colorTable()) dib.colours.push_back({uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
  } else {
    image = image.convertToFormat(QImage::Format_RGB888);
    dib.bitCount = 24;
  }
  const size_t row = platform::Dib::rowBytes(dib.width, dib.bitCount);
  // Zero fill matters: indexed pixels are ORed in, and the padding at row ends is never written.
  dib.bits.assign(row * size_t(dib.height), 0);
  for (int y = 0; y < dib.height; ++y) {
    const uchar* src = image.constScanLine(y);
    uint8_t* dst = dib.bits.data() + size_t(dib.height - 1 - y) * row;  // bottom row first
    for (int x = 0; x < dib.width; ++x) {
      if (dib.bitCount == 24) {
        // Red and blue swap places, as the bitmap stores blue first.
        dst[x * 3] = src[x * 3 + 2];
        dst[x * 3 + 1] = src[x * 3 + 1];
        dst[x * 3 + 2] = src[x * 3];
      } else {
        const unsigned bit = unsigned(x) * dib.bitCount;
        // The leftmost pixel takes the highest bits: at 4 bits, x = 2 lands in the upper half of
        // byte 1 and x = 3 in the lower.
        dst[bit / 8] |= uint8_t(src[x] << (8 - dib.bitCount - bit % 8));
      }
    }
  }
  return dib;
}
#else
std::optional<platform::Dib> LoadImageFile(const std::string& path, std::string* error) {
  if (error) *error = "this build cannot read image '" + path + "' (no Qt)";
  return std::nullopt;
}
#endif

}  // namespace tb::builder
