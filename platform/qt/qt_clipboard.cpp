/*
 * Offers the same content in several forms through one QMimeData, so that the program pasting can
 * take the form it handles, and reads plain text back. Both directions fail quietly when there is
 * no clipboard.
 */
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/qt/qt_text.h"

namespace tb::platform {

bool QtClipboard::setData(const ClipboardData& data) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  auto mime = new QMimeData;  // the clipboard takes ownership
  if (!data.text.empty()) mime->setText(ToQString(data.text));
  if (!data.rtf.empty()) {
    const QByteArray rtf(data.rtf.data(), qsizetype(data.rtf.size()));
    mime->setData(QStringLiteral("text/rtf"), rtf);
    mime->setData(QStringLiteral("Rich Text Format"), rtf);
  }
  if (data.image && data.image->valid()) {
    const Bitmap& b = *data.image;
    QImage img(b.width, b.height, QImage::Format_RGB32);
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x)
        img.setPixel(x, y, 0xFF000000u | PixelColour(b, x, y, kBlack, kWhite).rgb());
    mime->setImageData(img);
  }
  // This replaces the clipboard's whole content, so each form must be in mime by now. Data with no
  // form at all still replaces what was there.
  clipboard->setMimeData(mime);
  return true;
}

std::optional<std::string> QtClipboard::text() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return std::nullopt;
  const QString t = clipboard->text();
  // No text and empty text are the same to the caller.
  if (t.isEmpty()) return std::nullopt;
  return FromQString(t);
}

}  // namespace tb::platform
