#pragma once
// The image window ("MVIMAGE") as far as layout needs it: the properties written in the
// embedded object's data text, and the size the window takes.

#include <optional>
#include <string>
#include <string_view>

#include "layout/object_sources.h"
#include "platform/device.h"
#include "tomebox/title.h"

namespace tb::layout {

struct ImageWindowProperties {
  std::string fileName, file16Colour, caption, copyright, hotMacro, hotSpots, forceType;
  bool noPrint = false, noInvert = false;
};

// "[NAME=VALUE]" items (names without regard to case, blanks between items skipped, a value in
// double quotes with "" for one quote); a text that does not start with "[" is the file name.
ImageWindowProperties ParseImageWindowProperties(std::string_view text);

// The shown size of an image window with no caption: the first image of a picture file named
// as baggage ("!NAME"), else the 100 x 50 of "MVIMAGE:NOT FOUND".
platform::Size ImageWindowSize(Title* title, std::string_view data, const platform::DeviceCaps& device);

// Layout's windows: image windows get their size; other classes the placeholder.
class TitleWindowSource : public WindowSource {
 public:
  explicit TitleWindowSource(Title* title) : title_(title) {}
  WindowInfo Window(platform::Device& device, RecordAddress fc, uint32_t objectOffset, std::string_view library,
                    std::string_view windowClass, std::string_view data) override;

 private:
  Title* title_;
};

}  // namespace tb::layout
