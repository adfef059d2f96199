#pragma once
// Embedded windows of topics: engine objects made for a topic's window objects, answering the
// embedded-window messages. Only the program's own classes exist ("MVIMAGE"); a title never
// names code that is loaded. Layout asks the registry for a window's size, painting moves and
// shows it (or, with no parent window, draws it straight onto the painting device), hit
// testing and copying ask it by message.
//
//   EmbeddedWindows windows(title);
//   ctx.setWindowSource(&windows);
//   view.windows = &windows;

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/object_sources.h"
#include "platform/bitmap.h"
#include "platform/device.h"
#include "platform/window.h"
#include "title/embedded_window.h"
#include "tomebox/title.h"

namespace tb::layout {

// Message numbers (the display object's protocol) and what their parameters hold.
constexpr uint32_t EW_SIZE = EW_MSG_SIZE;                    // lParam EwSize*; 0 = use its rectangle
constexpr uint32_t EW_TOTAL_SIZE = EW_MSG_TOTAL_SIZE;        // lParam EwSize*: with caption and notice line
constexpr uint32_t EW_SHOW = EW_MSG_SHOW;                    // wParam 1: stay hidden? 0: shown; lParam EwShow*
constexpr uint32_t EW_PRINT = EW_MSG_RENDER;                 // lParam EwShow*: render on a printer at its rectangle
constexpr uint32_t EW_QUERY = EW_MSG_QUERY;                  // wParam 1, lParam EwShow* with an empty rectangle
constexpr uint32_t EW_HIT_TEST = EW_MSG_HIT_TEST;            // wParam -1 point, -2 focused, n region n; lParam EwHotspot*
constexpr uint32_t EW_FOCUS = EW_MSG_FOCUS;                  // wParam 0 previous, 1 next, 2 show all, 3 show none
constexpr uint32_t EW_REGION_COUNT = EW_MSG_REGION_COUNT;
constexpr uint32_t EW_COPY_DATA = EW_MSG_COPY;               // wParam the requested format; lParam EwCopyData*
constexpr uint32_t EW_SET_FOCUS = EW_MSG_SELECT;             // wParam 1 focused or selected, 0 not
constexpr uint32_t EW_HIGHLIGHT = EW_MSG_HIGHLIGHT;          // wParam n; lParam platform::Rect* the window fills
constexpr uint32_t EW_CLEAR_HIGHLIGHTS = EW_MSG_CLEAR_HIGHLIGHTS;

// Clipboard formats windows hand over with their copy data.
constexpr uint32_t CLIP_TEXT = 1, CLIP_BITMAP = 2, CLIP_DIB = 8, CLIP_PALETTE = 9;
// The number this program gives the registered "Rich Text Format" clipboard format.
constexpr uint32_t CLIP_RICH_TEXT = 0xC001;

using EwSize = EwSizeQuery;
using EwShow = EwShowInfo;

// The hotspot record a window fills (the caller sets bufferSize; rectangles in the window's
// client coordinates).
struct EwHotspot {
  platform::Rect rect;
  int kind = 3;
  uint32_t target = 0;
  size_t bufferSize = 0;  // room the caller has for the text
  size_t needed = 0;      // text length + 1 (+ 7 for picture regions into other files)
  std::string text;       // filled only when it fits in bufferSize
};

struct EwClipItem {
  uint32_t format = 0;
  std::vector<uint8_t> data;  // CLIP_DIB: a 40-byte header, colours, bits; CLIP_PALETTE: version, count, entries
  platform::Bitmap bitmap;    // CLIP_BITMAP
};

struct EwCopyData {
  platform::Device* device = nullptr;  // the kind of device the copied bitmap is drawn on, when given
  std::vector<EwClipItem> items;
};

// What a window is made with.
struct EwCreate {
  Title* title = nullptr;
  std::string titlePath;  // the title file; relative image names are taken from its folder
  std::string text;       // the object's data text
  platform::Colour textColour = platform::kBlack, backgroundColour = platform::kWhite;
  bool printer = false;   // rendering for a printer
  platform::DeviceCaps caps;
  platform::Device* device = nullptr;  // the device layout measures on (captions are wrapped on it)
};

class EmbeddedWindow {
 public:
  virtual ~EmbeddedWindow() = default;
  virtual intptr_t message(uint32_t message, intptr_t wParam, void* lParam) = 0;
  // Paints the client area's `update` part with its top-left corner at the device's origin.
  virtual void paint(platform::Device& device, const platform::Rect& update) = 0;

  platform::Rect geometry;  // in the topic window
  bool visible = false;
};

// The windows of one display object, one per window object (FC address and object offset), so
// a re-layout reuses the window it made before. Handles are 1-based indices with a stamp in
// the high bits; a stale or foreign handle finds nothing.
class EmbeddedWindows : public WindowSource {
 public:
  // `parent`, when given, gets a child window per embedded window; without one, Show draws the
  // window onto the painting device.
  explicit EmbeddedWindows(Title* title, platform::Window* parent = nullptr);
  ~EmbeddedWindows() override;

  WindowInfo window(platform::Device& device, RecordAddress fc, uint32_t objectOffset, std::string_view library,
                    std::string_view windowClass, std::string_view data) override;

  EmbeddedWindow* get(uint32_t handle) const;
  // 0 for a handle that names no window.
  intptr_t send(uint32_t handle, uint32_t message, intptr_t wParam = 0, void* lParam = nullptr) const;
  // Moves the window to `rect` (topic window coordinates) and shows it, unless it asks to stay
  // hidden; without a parent window it is painted on `device` there.
  void show(uint32_t handle, platform::Device& device, const platform::Rect& rect);
  // The item holding the window was freed: it gets 0x7079, then 0x7074 with 3, and is hidden.
  // It stays made, for the item's next layout, until the registry goes.
  void removed(uint32_t handle) override;
  // Asks the window 0x7070 (wParam 1, the device and an empty rectangle) and returns its answer
  // as it stands; 0 for a handle that names no window.
  intptr_t query(uint32_t handle, platform::Device& device) const;

  // Whether windows are made for a printer (their creation then sees the printer flag).
  bool printer = false;
  platform::Colour textColour = platform::kBlack, backgroundColour = platform::kWhite;

 protected:
  // The window of a class, or null when the class has none (a placeholder shows). Built in:
  // "MVIMAGE", the image window; a title never names code that is loaded.
  virtual std::unique_ptr<EmbeddedWindow> make(std::string_view windowClass, const EwCreate& create);

 private:
  struct Entry {
    std::unique_ptr<EmbeddedWindow> window;
    std::unique_ptr<platform::Window> child;
  };
  Title* title_;
  platform::Window* parent_;
  uint32_t stamp_;
  std::vector<Entry> entries_;
  std::map<std::pair<RecordAddress, uint32_t>, uint32_t> byObject_;
};

}  // namespace tb::layout
