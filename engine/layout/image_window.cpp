#include "layout/image_window.h"

#include "layout/picture_file.h"
#include "platform/paths.h"
#include "tomebox/baggage.h"

namespace tb::layout {

ImageWindowProperties ParseImageWindowProperties(std::string_view text) {
  ImageWindowProperties p;
  size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  blanks();
  if (i >= text.size() || text[i] != '[') {
    p.fileName = std::string(text);
    return p;
  }
  while (i < text.size() && text[i] == '[') {
    ++i;
    const size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) break;
    const std::string name = platform::AsciiUpper(text.substr(i, eq - i));
    i = eq + 1;
    std::string value;
    if (i < text.size() && text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            value += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        value += text[i];
      }
      while (i < text.size() && text[i] != ']') ++i;
    } else {
      const size_t close = text.find(']', i);
      value = std::string(text.substr(i, close == std::string_view::npos ? std::string_view::npos : close - i));
      i = close == std::string_view::npos ? text.size() : close;
    }
    if (i < text.size()) ++i;  // the closing bracket
    if (name == "FILENAME") p.fileName = value;
    else if (name == "16COLOR") p.file16Colour = value;
    else if (name == "CAPTION") p.caption = value;
    else if (name == "COPYRIGHT") p.copyright = value;
    else if (name == "HOTMACRO") p.hotMacro = value;
    else if (name == "HOTSPOTS") p.hotSpots = value;
    else if (name == "FORCETYPE") p.forceType = value;
    else if (name == "NOPRINT") p.noPrint = true;
    else if (name == "NOINVERT") p.noInvert = true;
    blanks();
  }
  return p;
}

platform::Size ImageWindowSize(Title* title, std::string_view data, const platform::DeviceCaps& device) {
  const platform::Size notFound{100, 50};
  const ImageWindowProperties p = ParseImageWindowProperties(data);
  if (!title || p.fileName.size() < 2 || p.fileName[0] != '!') return notFound;
  int32_t read = 0;
  uint16_t error = 0;
  auto bytes = BaggageReadAll(title, std::string_view(p.fileName).substr(1), true, 0, 0, &read, &error);
  if (!bytes) return notFound;
  bytes->resize(size_t(std::max(read, 0)));
  auto images = SplitPictureFile(*bytes);
  if (!images) return notFound;
  auto header = ReadImageHeader(images->front());
  if (!header || !header->picture()) return notFound;
  return DisplaySize(*header, device);
}

WindowInfo TitleWindowSource::Window(platform::Device& device, RecordAddress, uint32_t, std::string_view,
                                     std::string_view windowClass, std::string_view data) {
  if (!platform::EqualsNoCase(windowClass, "MVIMAGE")) return {0, kPlaceholderWindowWidth, kPlaceholderWindowHeight};
  const platform::Size s = ImageWindowSize(title_, data, device.caps());
  return {0, s.width, s.height};
}

}  // namespace tb::layout
