#pragma once
// The layout context: one device, one width and one zoom, with everything layout keeps
// between FCs: the font cache and the selected font, the hotspot counter that runs through a
// window, the optional layout shape, the objects a host inserts, the picture and window
// sources, and the list of laid-out FCs (layout items).
//
// Layout measures only through the Device; painting, selection, copy and printing work on the
// frames it leaves in the items.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "layout/font_cache.h"
#include "layout/frame.h"
#include "layout/object_sources.h"
#include "platform/device.h"
#include "title/font_table.h"
#include "title/topic_store.h"

namespace tb::layout {

struct LayoutSettings {
  int width = 0;  // available width in pixels (window width minus margins)
  int zoom = 100;
  platform::Colour textColour = platform::kBlack;
  platform::Colour backgroundColour = platform::kWhite;
  bool widthTable = true;
  bool kerning = true;
  int kerningThreshold = 0;  // points
};

// An optional outline text must stay inside: the left and the right edge, each a list of
// vertices in increasing y, in the coordinates of the FC being laid out.
struct LayoutShape {
  std::vector<platform::Point> left, right;
};

// An object a host places into an FC at a character position.
struct InsertedObject {
  RecordAddress fc = kNoAddress;
  int32_t position = 0;
  std::vector<uint8_t> object;  // header and data
  std::string text;             // the text block of an inserted text object
};

// The font selected for layout and what measuring reads from it.
struct SelectedFont {
  int32_t number = -2;  // -1 the system font; -2 nothing selected yet
  std::shared_ptr<const CachedFont> cached;
  int raise = 0;          // pixels
  int letterSpacing = 0;  // pixels
  platform::Colour textColour, backgroundColour;
  int ascent() const { return cached->metrics.ascent + raise; }
  int lineHeight() const { return cached->metrics.height + cached->metrics.externalLeading; }
};

// One laid-out FC.
struct LayoutItem {
  FC fc;
  std::vector<Frame> frames;  // exactly the FC's frames
  int32_t y = 0;              // top in the window
  int32_t width = 0, height = 0;
  uint32_t charCount = 0;     // character positions of the FC
  uint32_t baseCount = 0;     // characters of the records before it in its block
  bool extraction = false;
  int32_t endY = 0;           // the final y of the object (the height follows it where larger)
  int32_t positions = 0;      // the running character position after the object
  uint32_t hotspotsEnd = 0;   // the hotspot counter after the FC
  int prev = -1, next = -1;   // neighbours in the window's list
  uint64_t serial = 0;        // unique within the context: tells a reused slot's new item apart
};

class LayoutContext {
 public:
  // `fonts` may be null (every font is then the system font). The device must outlive the
  // context; so must the sources, when given.
  LayoutContext(platform::Device& device, const FontTable* fonts, LayoutSettings settings);
  ~LayoutContext();
  LayoutContext(const LayoutContext&) = delete;
  LayoutContext& operator=(const LayoutContext&) = delete;

  platform::Device& device() { return device_; }
  const LayoutSettings& settings() const { return settings_; }
  int dpiX() const { return device_.caps().dpiX; }
  int dpiY() const { return device_.caps().dpiY; }

  // Fonts. SelectFont makes `number` current (-1: the system font; numbers past the table
  // are font 0); MeasureText measures with the current one. `widths` gets one width per
  // character when the context keeps a width table; the return says whether it was filled.
  const SelectedFont& SelectFont(int32_t number);
  const SelectedFont& current() const { return current_; }
  int MeasureText(std::span<const uint8_t> chars, std::vector<int>* widths = nullptr);
  // Line height (height plus external leading) of a font, without changing the selection.
  int fontLineHeight(int32_t number);
  FontCache& fontCache() { return cache_; }

  // The hotspot counter of the window.
  uint32_t hotspotCounter = 0;

  std::optional<LayoutShape> shape;
  std::vector<InsertedObject> inserted;
  PictureSource& pictures() { return *pictures_; }
  WindowSource& windows() { return *windows_; }
  void setPictureSource(PictureSource* source);
  void setWindowSource(WindowSource* source);

  // Layout items, a list from top to bottom kept in slots that are reused when freed.
  int addItem(LayoutItem item, bool top);
  LayoutItem* item(int index);
  const LayoutItem* item(int index) const;
  // Freeing an item tells the window source about each of its embedded windows (Removed). A
  // context that is destroyed tells nobody: its owner frees the items first while the window
  // source still lives.
  void FreeLayoutItem(int index);
  // Frees every item and starts the hotspot counter again.
  void FreeAllLayoutItems();
  int firstItem() const { return first_; }
  int lastItem() const { return last_; }
  size_t itemCount() const { return liveItems_; }

 private:
  std::shared_ptr<const CachedFont> cachedFont(int32_t number);
  void windowsRemoved(const LayoutItem& item);

  platform::Device& device_;
  const FontTable* fonts_;
  LayoutSettings settings_;
  FontCache cache_;
  SelectedFont current_;
  std::vector<std::optional<ResolvedFont>> resolved_;
  PlaceholderPictureSource placeholderPictures_;
  PlaceholderWindowSource placeholderWindows_;
  PictureSource* pictures_;
  WindowSource* windows_;
  std::vector<std::optional<LayoutItem>> items_;
  std::vector<int> freeSlots_;
  int first_ = -1, last_ = -1;
  size_t liveItems_ = 0;
  uint64_t serials_ = 0;
};

// Layout items are counted against the array limit as 64-byte records.
constexpr size_t kLayoutItemBytes = 64;
constexpr size_t kMaxLayoutItems = ArrayRoom(kLayoutItemBytes);

}  // namespace tb::layout
