/*
 * Turns a window frame of a laid-out item into clipboard data. The function returned by
 * TitleWindowCopy runs the whole path: the object's bytes are split into text parts, the class is
 * compared, and the data part leads to a picture file whose first image is decoded and packed as a
 * bitmap. A step that fails ends in an empty result, not an error.
 */
#include "layout/window_copy.h"

#include <algorithm>

#include "common/byte_cursor.h"
#include "layout/image_window.h"
#include "layout/object_format.h"
#include "layout/picture_file.h"
#include "platform/paths.h"
#include "tomebox/baggage.h"

namespace tb::layout {

std::optional<WindowObjectText> WindowObjectOf(const LayoutItem& item, const Frame& f) {
  if (f.type != FRAME_WINDOW || f.inserted) return std::nullopt;
  const auto part1 = item.fc.Part1();
  if (f.textOffset >= part1.size()) return std::nullopt;
  auto object = ReadObject(part1.subspan(f.textOffset));
  // Fewer than six bytes would make the subspan below start past the end.
  if (!object || object->data.size() < 6) return std::nullopt;
  // Six bytes layout does not use, then "library,class,data" up to a NUL or the object's end.
  const auto rest = object->data.subspan(6);
  std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  text = text.substr(0, text.find('\0'));
  WindowObjectText out;
  const size_t comma1 = text.find(',');
  out.library = std::string(text.substr(0, comma1));
  if (comma1 != std::string_view::npos) {
    const std::string_view after = text.substr(comma1 + 1);
    const size_t comma2 = after.find(',');
    out.windowClass = std::string(after.substr(0, comma2));
    // Only the first two commas split: "a,b,c,d" gives library "a", class "b" and data "c,d".
    if (comma2 != std::string_view::npos) out.data = std::string(after.substr(comma2 + 1));
  }
  return out;
}

std::vector<CopyData> ImageWindowCopyData(Title* title, std::string_view data) {
  const ImageWindowProperties p = ParseImageWindowProperties(data);
  // The name needs a leading '!' and at least one character after it; the '!' is dropped for the
  // lookup.
  if (!title || p.fileName.size() < 2 || p.fileName[0] != '!') return {};
  int32_t read = 0;
  uint16_t error = 0;
  auto bytes = BaggageReadAll(title, std::string_view(p.fileName).substr(1), true, 0, 0, &read, &error);
  if (!bytes) return {};
  bytes->resize(size_t(std::max(read, 0)));
  auto images = SplitPictureFile(*bytes);
  if (!images || images->empty()) return {};
  auto header = ReadImageHeader(images->front());  // the window shows the first image
  if (!header || !header->bitmap()) return {};
  auto dib = DecodeBitmapImage(*header, images->front());
  if (!dib) return {};
  return {CopyData{kClipDib, PackDib(*dib)}};
}

WindowCopy TitleWindowCopy(Title* title) {
  // The title is captured as a bare pointer, so it must outlive the returned function.
  return [title](const LayoutItem& item, const Frame& f) -> std::vector<CopyData> {
    auto text = WindowObjectOf(item, f);
    if (!text || !platform::EqualsNoCase(text->windowClass, "MVIMAGE")) return {};
    return ImageWindowCopyData(title, text->data);
  };
}

}  // namespace tb::layout
