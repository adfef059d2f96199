#pragma once
// The display object: one region of one topic of one title shown in one window. Layout,
// painting, selection, pictures, copy and print all work on it; the programming interface
// creates it and exposes its operations.
//
// Fields beyond those every part shares (the layout context, the picture cache) hang in
// extension slots that their modules fill, as the Title's parts do.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "container/container_file.h"
#include "platform/drawing_tools.h"
#include "platform/geometry.h"
#include "platform/window.h"
#include "title/font_table.h"
#include "title/topic_store.h"
#include "tomebox/title.h"

namespace tb {

// Our own stamp for live display objects (cleared when freed).
constexpr uint32_t DISPLAY_STAMP = 0x44495300;
constexpr uint32_t DISPLAY_STAMP_FREED = 0x44495301;

constexpr int kDefaultZoom = 100;
// Region of a topic.
constexpr int kRegionNonScrolling = 0;
constexpr int kRegionScrolling = 1;

// Callback an application may set for embedded windows of the callback class: code 8 paints
// the object's text into the rectangle, code 9 tells it the object was removed.
using DisplayAppCallback = std::function<void(int code, const std::string& text, const platform::Rect& rect, intptr_t value)>;

// State another module keeps per display object.
struct DisplayPart {
  virtual ~DisplayPart() = default;
};
enum class DisplaySlot : size_t { Layout, PictureCache, Selection, Highlights, EmbeddedWindows, View, Count };

struct DisplayObject {
  DisplayObject() = default;
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;
  ~DisplayObject() { stamp = DISPLAY_STAMP_FREED; }

  uint32_t stamp = DISPLAY_STAMP;
  Title* title = nullptr;
  fs::Container* container = nullptr;
  std::string titlePath;
  const FontTable* fonts = nullptr;  // the title's "|FONT" tables and character maps

  platform::Window* window = nullptr;
  platform::Rect layoutRect;

  int region = kRegionNonScrolling;
  RecordAddress start = kNoAddress;
  int32_t scrollOffset = 0;  // 16.16 fraction of the first item's height above the window top
  std::optional<TopicInfo> topic;
  bool layoutValid = false;

  int zoom = kDefaultZoom;
  int kerningThreshold = 0;  // points
  platform::Colour textColour = platform::kBlack;
  platform::Colour backgroundColour = platform::kWhite;
  std::optional<platform::Brush> highlightBrush;  // none until one is set
  platform::Rop2 highlightRop = platform::Rop2::XorPen;
  platform::Size scrollBarSize{16, 16};
  bool canScrollHorizontally = false;
  bool canScrollVertically = false;
  uint32_t flags = 0;  // bit 1 is handed to embedded windows

  // Embedded-window class aliases: pairs (name, class), compared without regard to case.
  std::vector<std::pair<std::string, std::string>> aliases;
  DisplayAppCallback appCallback;
  intptr_t appCallbackValue = 0;
  bool dllLoadingEnabled = true;

  std::atomic<bool> busy{false};
  std::array<std::unique_ptr<DisplayPart>, size_t(DisplaySlot::Count)> parts;

  template <typename T>
  T* part(DisplaySlot slot) const {
    return dynamic_cast<T*>(parts[size_t(slot)].get());
  }
  void setPart(DisplaySlot slot, std::unique_ptr<DisplayPart> p) { parts[size_t(slot)] = std::move(p); }
};

// Modules that keep state per display object (layout, pictures, ...) register how to make it;
// NewDisplayObject fills every registered slot. Registration happens in the engine's module
// list (engine_modules.cpp).
using DisplayPartFactory = std::unique_ptr<DisplayPart> (*)(DisplayObject& display);
void RegisterDisplayPartFactory(DisplaySlot slot, DisplayPartFactory factory);

// Makes a display object. With a title it takes the title's path, Container and font tables;
// TITLE_ERR_BAD_TITLE when those cannot be had (e.g. no "|FONT"). Colours start as the
// system's window text and window colours given.
std::unique_ptr<DisplayObject> NewDisplayObject(Title* title, uint16_t* error,
                                                platform::Colour windowText = platform::kBlack,
                                                platform::Colour window = platform::kWhite);

// The object when it is a live display object; null otherwise.
DisplayObject* CheckDisplay(DisplayObject* display);

// Holds the display object's busy flag for one layout, scroll or paint operation. The flag is
// taken with an atomic exchange; an operation that finds it taken must return
// TITLE_ERR_BUSY at once. The flag is released when the guard ends, on every path.
class DisplayBusyGuard {
 public:
  explicit DisplayBusyGuard(DisplayObject& display) : display_(display), owned_(!display.busy.exchange(true)) {}
  ~DisplayBusyGuard() {
    if (owned_) display_.busy.store(false);
  }
  DisplayBusyGuard(const DisplayBusyGuard&) = delete;
  DisplayBusyGuard& operator=(const DisplayBusyGuard&) = delete;
  // False when another operation holds the flag.
  bool acquired() const { return owned_; }

 private:
  DisplayObject& display_;
  bool owned_;
};

}  // namespace tb
