/*
 * Converts one Windows-1252 byte to one UTF-16 unit and back, so a character keeps its index in
 * both forms and lengths agree.
 */
#include "platform/qt/qt_text.h"

#include "common/cp1252.h"

namespace tb::platform {

QString ToQString(std::string_view cp1252) {
  QString out;
  out.reserve(qsizetype(cp1252.size()));
  for (unsigned char c : cp1252) out.append(QChar(char16_t(Cp1252ToUnicode(c))));
  return out;
}

std::string FromQString(const QString& text) {
  std::string out;
  out.reserve(size_t(text.size()));
  for (QChar c : text) out += char(UnicodeToCp1252(c.unicode()));
  return out;
}

}  // namespace tb::platform
