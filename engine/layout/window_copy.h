#pragma once
// What embedded windows give a copy. Of the windows a title can show, image windows ("MVIMAGE")
// copy their picture as a device-independent bitmap; other classes give nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/copy.h"
#include "tomebox/title.h"

namespace tb::layout {

// The three parts of an embedded-window object's text (library, window class, data).
struct WindowObjectText {
  std::string library, windowClass, data;
};
// The text of the embedded-window object a window frame of `item` stands for.
std::optional<WindowObjectText> WindowObjectOf(const LayoutItem& item, const Frame& frame);

// An image window's copy data: its picture's bitmap (kClipDib) when its file is a picture file
// in the title whose first image is a bitmap; nothing otherwise.
std::vector<CopyData> ImageWindowCopyData(Title* title, std::string_view data);

// Copy data for the windows of a title's topics.
WindowCopy TitleWindowCopy(Title* title);

}  // namespace tb::layout
