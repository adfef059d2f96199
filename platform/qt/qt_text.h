#pragma once
// Windows-1252 engine text to and from Qt strings.

#include <QString>

#include <string>
#include <string_view>

namespace tb::platform {

QString ToQString(std::string_view cp1252);
std::string FromQString(const QString& text);

}  // namespace tb::platform
