#pragma once
// Embedded windows: child windows that topics ask for by window class, with a text and a
// library name. Only window classes this program registers can be made; libraries named by
// titles are never loaded, so anything else shows a placeholder box with an error code.
//
// Messages the engine sends to an embedded window:
//   0x706B size query     lParam: EwSizeQuery {device, size to fill}; 0 answer: use the
//                         window's own rectangle
//   0x706C total size (image windows answer it; the engine does not send it)
//   0x706D show query     wParam 1 before showing (non-zero answer: stay hidden), 0 after
//                         showing; lParam: EwShowInfo {device, rectangle}
//   0x706F render         lParam: the printer device, when printing
//   0x7070 query          wParam 1, lParam: EwShowInfo with an empty rectangle; the answer
//                         goes back to the caller
//   0x7073 hit test, 0x7074 focus (wParam 3 on removal), 0x7075 region count, 0x7076 copy
//   data, 0x7077 selection, 0x7078 highlight, 0x7079 remove highlights

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/device.h"
#include "platform/window.h"
#include "title/display_object.h"

namespace tb {

constexpr uint32_t EW_MSG_SIZE = 0x706B;
constexpr uint32_t EW_MSG_TOTAL_SIZE = 0x706C;
constexpr uint32_t EW_MSG_SHOW = 0x706D;
constexpr uint32_t EW_MSG_RENDER = 0x706F;
constexpr uint32_t EW_MSG_QUERY = 0x7070;
constexpr uint32_t EW_MSG_HIT_TEST = 0x7073;
constexpr uint32_t EW_MSG_FOCUS = 0x7074;
constexpr uint32_t EW_MSG_REGION_COUNT = 0x7075;
constexpr uint32_t EW_MSG_COPY = 0x7076;
constexpr uint32_t EW_MSG_SELECT = 0x7077;
constexpr uint32_t EW_MSG_HIGHLIGHT = 0x7078;
constexpr uint32_t EW_MSG_CLEAR_HIGHLIGHTS = 0x7079;

// The class whose objects an application callback paints instead of a window.
constexpr std::string_view kCallbackWindowClass = "MVEWCallBack";

struct EwSizeQuery {
  platform::Device* device = nullptr;
  platform::Size size;
};
struct EwShowInfo {
  platform::Device* device = nullptr;
  platform::Rect rect;
};

// What a new embedded window is handed (the creation record).
struct EmbeddedWindowParams {
  uint16_t zero = 0;
  uint16_t two = 2;
  std::string titlePath;
  std::string text;  // the object's data text
  fs::Container* container = nullptr;
  platform::Colour textColour;
  platform::Colour backgroundColour;
  uint32_t flags = 0;  // bit 0 rendering for a printer, bit 1 the display object's flag bit 1
  DisplayAppCallback appCallback;
  intptr_t appCallbackValue = 0;
  Title* title = nullptr;
};

// A window class of this program: sets the window up (its message and paint handlers) or
// returns false when it cannot be made.
using EmbeddedWindowClass = std::function<bool(platform::Window& window, const EmbeddedWindowParams& params)>;

// Registers a class under its name (compared without regard to case); a second registration
// of a name replaces the first.
void RegisterEmbeddedWindowClass(std::string name, EmbeddedWindowClass factory);
void UnregisterEmbeddedWindowClass(std::string_view name);

// What a topic's embedded-window object became.
struct EmbeddedObject {
  std::unique_ptr<platform::Window> window;  // a live window, or null
  bool callback = false;                     // painted by the application callback
  uint16_t error = 0;                        // why a placeholder shows instead
  std::string text;                          // the object's data text
  std::string placeholderText;

  bool isPlaceholder() const { return !window && !callback; }
};

// Makes the embedded window a topic asks for (library, class, data text) in `display`'s
// window. Never fails: what cannot be made becomes a placeholder carrying its error code.
EmbeddedObject CreateEmbeddedObject(DisplayObject& display, std::string_view library, std::string_view className,
                                    std::string_view text, bool forPrinter);

// The object's size on `device`: the window's answer to the size query (its own rectangle when
// it answers 0), or the placeholder's box.
platform::Size EmbeddedObjectSize(EmbeddedObject& object, platform::Device& device);
// Places and shows a window at `rect`, unless it asks to stay hidden; paints a placeholder or
// hands a callback object to the application callback (code 8).
void ShowEmbeddedObject(DisplayObject& display, EmbeddedObject& object, platform::Device& device,
                        const platform::Rect& rect);
// Tells the window it is removed (0x7079, then 0x7074 with 3) and hides it; callback objects
// get code 9.
void RemoveEmbeddedObject(DisplayObject& display, EmbeddedObject& object);

// The placeholder box: text width plus twice the font's maximum character width, by twice
// the ascent plus the height, measured with the device's current font.
platform::Size PlaceholderSize(platform::Device& device, std::string_view text);
// Fills the box with the background colour, frames it in the text colour, centres the text.
void DrawPlaceholder(platform::Device& device, const platform::Rect& box, std::string_view text,
                     platform::Colour textColour, platform::Colour backgroundColour);

}  // namespace tb
