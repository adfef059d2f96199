#pragma once
// Painting, hit testing, hotspot focus, selection and search-hit highlights over the laid-out
// items of one layout context. Everything here is in device pixels of the context's device;
// an item sits at (-hscroll, item.y) in the window.
//
//   TopicView view(ctx);
//   view.setHighlights(list->entries);
//   view.paint({0, 0, 800, 600});
//   view.selectAt(SELECT_WORD, {x, y}, false);

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "layout/copy.h"
#include "layout/embedded_window.h"
#include "layout/layout_context.h"
#include "layout/window_fill.h"
#include "platform/device.h"
#include "tomebox/search.h"

namespace tb::layout {

constexpr uint16_t VIEW_ERR_NO_LAYOUT = 1005;
constexpr uint16_t VIEW_ERR_OUTSIDE = 1011;
constexpr uint16_t VIEW_ERR_NO_HOTSPOT = 1014;
constexpr uint16_t VIEW_ERR_BUSY = 1041;

// Hit-test flags.
constexpr uint32_t HIT_HOTSPOT = 0x1, HIT_IN_SELECTION = 0x2, HIT_TEXT = 0x4, HIT_WINDOW = 0x8;
enum class HitWhat { Text = 0, OtherFrame = 1, Window = 2, Nothing = 3 };

struct HitTestResult {
  uint32_t flags = 0;
  HitWhat what = HitWhat::Nothing;
  int32_t style = -1;  // the text font's style number less one; -1 off text
  RecordAddress fc = kNoAddress;
  int32_t pos = 0;
  uint32_t window = 0;
};

// Hotspot kinds reported to callers.
enum HotspotKind : int {
  HOTSPOT_MACRO = 0, HOTSPOT_JUMP_HASH = 1, HOTSPOT_POPUP_HASH = 2, HOTSPOT_OTHER = 3,
  HOTSPOT_JUMP_ADDRESS = 4, HOTSPOT_POPUP_ADDRESS = 5, HOTSPOT_JUMP_FILE = 6, HOTSPOT_POPUP_FILE = 7,
};
// The kind a hotspot start byte stands for.
HotspotKind HotspotKindOf(uint8_t startByte);

struct HotspotRecord {
  platform::Rect rect;  // window coordinates
  HotspotKind kind = HOTSPOT_OTHER;
  uint32_t target = 0;
  std::string text;     // Windows-1252; macros and file targets
  uint8_t leadByte = 0; // picture regions into other files (kinds 6 and 7): the byte before the target
};

enum SelectAction { SELECT_CHAR = 1, SELECT_WORD = 2, SELECT_SENTENCE = 3, SELECT_PARAGRAPH = 4, SELECT_ALL = 5 };

class TopicView {
 public:
  explicit TopicView(LayoutContext& ctx);

  int hscroll = 0;
  // Highlights: XOR with this brush turns white into yellow and black text blue.
  platform::Brush highlightBrush{platform::BrushStyle::Solid, {0, 0, 255}};
  platform::Rop2 highlightRop = platform::Rop2::XorPen;
  // Pictures are drawn by the context's picture source in the display's colours; a host may
  // draw them itself instead.
  std::function<void(platform::Device&, const LayoutItem&, const Frame&, platform::Point)> drawPicture;
  // Embedded windows of window frames: moved, shown and asked by hit tests. None: nothing drawn.
  EmbeddedWindows* windows = nullptr;
  // Printing: frames the filter refuses are not drawn, and text frames of the range's first
  // and last FC are cut to the characters inside it.
  std::function<bool(const LayoutItem&, const Frame&)> frameFilter;
  std::optional<CopySelection> cutRange;
  // The region's first record, for selecting all (default: the first item's FC).
  RecordAddress regionStart = kNoAddress;

  // Draws the items meeting `update` (window coordinates), then the selection. 0, or
  // VIEW_ERR_NO_LAYOUT / VIEW_ERR_BUSY. `pressed` draws the current hotspot pressed.
  uint16_t paint(const platform::Rect& update, bool pressed = false);

  // True over a hotspot; `result` and `record` may be null.
  bool hitTest(platform::Point p, HitTestResult* result, HotspotRecord* record);

  // Mouse selection. `draw` inverts the change on the device. 0 or VIEW_ERR_OUTSIDE (the
  // selection is then cleared). Embedded windows the selection comes to cover are sent 0x7077
  // with 1, those it leaves 0x7077 with 0 (lParam the selection colour, white).
  uint16_t selectAt(int action, platform::Point p, bool extend, bool draw = false);
  void clearSelection(bool draw = false);
  bool HasSelection() const;
  bool inSelection(const TextPosition& p) const;
  // The selection in order, for copying; nothing when empty.
  std::optional<CopySelection> selection() const;
  // The selection with its anchor, as positions: a view over a new layout of the same region
  // (another zoom or width) takes it over and draws it from there.
  struct SelectionState {
    std::optional<CopySelection> anchor, selection;
  };
  SelectionState selectionState() const;
  void setSelectionState(const SelectionState& state);

  // Hotspot focus; false (and VIEW_ERR_NO_HOTSPOT in `error`) when there is no further one.
  bool focusNext(bool forward, uint16_t* error = nullptr);
  // Embedded windows are told too (0x7074 with 2 to show, 3 to hide).
  void showAllHotspots(bool on);
  uint32_t focusedHotspot();

  // Highlights of hits (address order); rectangles are made for every laid-out item now and
  // for items laid out later by ApplyHighlights.
  void setHighlights(std::vector<HighlightEntry> entries);
  void applyHighlights(int item);
  // The rectangle of the n-th highlight in window coordinates; nothing when its FC is not laid
  // out. With a source of the region's FCs, those before the first item or after the last are
  // laid out (each against its neighbour, its highlights made) until the highlight's FC is.
  std::optional<platform::Rect> highlightRect(size_t n, FcSource* source = nullptr);
  // Highlight rectangles of an item's frames (relative to the FC), by frame index.
  const std::multimap<size_t, platform::Rect>* highlightsOf(int item) const;

  // Draws on another context's device with its fonts, characters placed at this context's
  // widths (a layout measured on the reference device, painted with real fonts).
  void setPaintContext(LayoutContext* paint) { paint_ = paint; }

  std::atomic<bool>& busy() { return *busy_; }
  void shareBusy(std::atomic<bool>* flag) { busy_ = flag; }

 private:
  struct Place {
    int item = -1;
    size_t frame = 0;
  };
  struct Focus {
    int item = -1;
    size_t frame = 0;
    uint32_t hotspot = 0;
    uint64_t serial = 0;  // of the item it was set on
  };
  struct Range {
    TextPosition start, end;  // end exclusive
  };

  void paintFrame(const LayoutItem& item, size_t index, platform::Point origin, bool pressed);
  void drawHighlights(int item, size_t frame, platform::Point origin);
  void drawBorder(const Frame& f, platform::Point at);
  void invertRange(const Range& r);
  void tellSelectedWindows();
  // Freed items take their highlight rectangles and the focus with them.
  void forgetFreed();
  bool freed(int item, uint64_t serial) const;
  std::optional<Place> frameAt(platform::Point p, bool nearest);
  int32_t positionIn(const LayoutItem& item, const Frame& f, int x, bool* over);
  int textWidth(const LayoutItem& item, const Frame& f, size_t chars);
  std::optional<Range> unitAt(int action, const LayoutItem& item, size_t frame, int32_t pos, int x);
  bool hotState(const Frame& f, const Focus& at) const;
  Focus focusAt(int item, size_t frame) const;

  platform::Device& device() { return paint_ ? paint_->device() : ctx_.device(); }
  LayoutContext& paintFonts() { return paint_ ? *paint_ : ctx_; }

  LayoutContext& ctx_;
  LayoutContext* paint_ = nullptr;
  std::atomic<bool> ownBusy_{false};
  std::atomic<bool>* busy_ = &ownBusy_;
  bool showAll_ = false;
  Focus focus_;
  std::optional<Range> anchor_;  // the anchor's unit
  std::optional<Range> selection_;
  std::set<uint32_t> selectedWindows_;  // windows last told they are selected
  std::vector<HighlightEntry> highlights_;
  std::map<int, std::multimap<size_t, platform::Rect>> rects_;  // item -> frame -> rectangles
  std::map<int, uint64_t> rectSerials_;  // item -> the serial of the item its rectangles were made for
  std::map<int, std::vector<std::pair<size_t, platform::Rect>>> hitRects_;  // item -> (hit, rect) in hit order
};

}  // namespace tb::layout
