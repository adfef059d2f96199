#pragma once
// Display objects: one region of one topic of one title shown in one window, with layout,
// scrolling, painting, selection, copy, printing, hotspot hit testing and search-hit
// highlighting. Every function is a plain function over the opaque handle; most report failure
// through a 16-bit code (title.h) written to a caller-supplied location that may be null.
//
// Every function checks the handle's validity stamp first (TITLE_ERR_BAD_ARGUMENT, or the
// documented failure value, for anything that is not a live display object), catches running
// out of memory as TITLE_ERR_OUT_OF_MEMORY, and leaves everything unchanged when it fails. A
// layout, scroll or paint that arrives while another is running on the same display object
// (a paint from inside a scroll, say) returns TITLE_ERR_BUSY at once.
//
// Calling order for showing a topic:
//
//   tb::DisplayPtr d = tb::DisplayCreate(title, &err);
//   tb::DisplayAttachWindow(d.get(), window, &err);
//   int64_t a = tb::TitleAddressOfContext(title, "intro");     // or another lookup
//   tb::DisplayShowAt(d.get(), uint32_t(a), DISPLAY_REGION_SCROLLING, 0, &err);
//   tb::DisplaySetRect(d.get(), nullptr, &err);                 // lays out for the client area
//   tb::DisplayPaint(d.get(), device, update, &err);            // on every paint
//
// Scrolling, selection and highlights go in between; DisplayShowAt and DisplaySetRect again for
// every new topic. The display object is used from the thread that owns its window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "tomebox/navigation.h"
#include "tomebox/search.h"
#include "tomebox/title.h"

namespace tb {

namespace platform {
class Device;
class Window;
}  // namespace platform

struct DisplayObject;  // opaque

// Addresses in a title's topics (navigation.h has the lookups that make them):
// RecordAddress = block * 16384 + offset in the decompressed block; TopicAddress = block * 32768
// + characters before it in the block. Lookups return them as int64_t, -1 for none.
using RecordAddress = uint32_t;
using TopicAddress = uint32_t;

// Regions of a topic.
constexpr int DISPLAY_REGION_NON_SCROLLING = 0;
constexpr int DISPLAY_REGION_SCROLLING = 1;

// Zoom limits, in percent.
constexpr int DISPLAY_ZOOM_MIN = 20;
constexpr int DISPLAY_ZOOM_MAX = 500;
constexpr int DISPLAY_ZOOM_DEFAULT = 100;

// Scroll requests (the system scroll-bar codes). Code 5 (thumb tracking) is not a request here.
constexpr int DISPLAY_SCROLL_LINE_UP = 0;    // 16 pixels towards the start
constexpr int DISPLAY_SCROLL_LINE_DOWN = 1;  // 16 pixels towards the end
constexpr int DISPLAY_SCROLL_PAGE_UP = 2;
constexpr int DISPLAY_SCROLL_PAGE_DOWN = 3;
constexpr int DISPLAY_SCROLL_TO = 4;         // the position argument, 0..32767
constexpr int DISPLAY_SCROLL_TOP = 6;
constexpr int DISPLAY_SCROLL_BOTTOM = 7;
// Scroll positions run from 0 to this over the shown region.
constexpr int DISPLAY_SCROLL_MAX = 32767;
// A line step in pixels.
constexpr int DISPLAY_LINE_STEP = 16;

// Selection actions of DisplaySelectAt.
constexpr int DISPLAY_SELECT_CHAR = 1;       // start, or with the extend flag extend, at the point
constexpr int DISPLAY_SELECT_WORD = 2;
constexpr int DISPLAY_SELECT_SENTENCE = 3;
constexpr int DISPLAY_SELECT_PARAGRAPH = 4;
constexpr int DISPLAY_SELECT_ALL = 5;        // the whole region

// Copy formats of DisplayCopy: 0 plain text and rich text, 1 plain text only, the rich-text
// clipboard format (a fixed number in this program) rich text only; other codes as 0.
constexpr int DISPLAY_COPY_BOTH = 0;
constexpr int DISPLAY_COPY_TEXT = 1;
constexpr int DISPLAY_COPY_RTF = 0xC0A0;

// Frees a display object made by DisplayCreate: its layout, selection and copies. Ignored for
// anything that is not a live display object. (Use only on handles released from a DisplayPtr.)
void DisplayDestroy(DisplayObject* display);

struct DisplayDeleter {
  void operator()(DisplayObject* display) const { DisplayDestroy(display); }
};
// The owning handle: destroys the display object when it goes.
using DisplayPtr = std::unique_ptr<DisplayObject, DisplayDeleter>;

// ---------------------------------------------------------------------------------------------
// Life and settings

// A new display object, or null with TITLE_ERR_OUT_OF_MEMORY. With a title it takes the title's
// path, container and character maps and font tables, and holds the title open until it is
// destroyed; TITLE_ERR_BAD_TITLE when these cannot be
// had (a title without "|FONT", say). A null title gives a display object that can show nothing.
// Colours start black on white; scrolling is possible in both directions.
DisplayPtr DisplayCreate(Title* title, uint16_t* error);

// Shows in `window` (which must outlive the display object or be replaced first). Layout
// measures on an off-screen device made like the window's; DisplayPaint draws. The display
// moves no pixels of the window: it invalidates what changes, and scrolling reports how far
// the content moved. Always succeeds for a live display object.
void DisplayAttachWindow(DisplayObject* display, platform::Window* window, uint16_t* error);
// The attached window, null when none.
platform::Window* DisplayGetWindow(DisplayObject* display);

// Zoom in percent: TITLE_ERR_BAD_ARGUMENT outside 20..500, TITLE_ERR_UNCHANGED (and false) when
// it is the current value. Otherwise the fonts are made again and, when a topic is chosen and a
// layout rectangle is set, the topic is laid out again and the window invalidated; true.
bool DisplaySetZoom(DisplayObject* display, int percent, uint16_t* error);
// The zoom in percent; -1 for an invalid handle.
int DisplayGetZoom(DisplayObject* display);

// Kerning pairs are fetched and applied only for fonts taller than this many points (converted
// with the device's vertical resolution). Negative values become 0. Takes effect at the next
// layout.
void DisplaySetKerningThreshold(DisplayObject* display, int points);

// Text and background colours of the display (what the system window colours would give);
// take effect at the next layout. Printing always uses black on white.
void DisplaySetColours(DisplayObject* display, platform::Colour text, platform::Colour background);
// Whether the window can scroll horizontally and vertically (has the scroll bars); scroll
// ranges, scroll requests and DisplayScrollToHit move only in the directions allowed.
void DisplaySetScrollable(DisplayObject* display, bool horizontal, bool vertical);

// ---------------------------------------------------------------------------------------------
// Topic display

// Chooses what to show: the topic holding `address` (a RecordAddress) and its `region`.
//  - an address equal to the topic's scrolling or non-scrolling region start shows the region
//    asked for from its start;
//  - region 0 with an address in the scrolling region shows the non-scrolling region from its
//    start, offset 0;
//  - region 1 with an address in the non-scrolling region shows the scrolling region from its
//    start, offset 0;
//  - otherwise the region is shown from the address.
// `scrollOffset` is the part of the first layout item above the window top as a 16.16
// fraction of its height (0: from its top). TITLE_ERR_NO_LAYOUT when the address leads to no
// topic or the region chosen does not exist; nothing changes then. On success the layout is
// marked invalid: DisplaySetRect lays it out. TITLE_ERR_BAD_ARGUMENT for a region other than
// 0 or 1.
bool DisplayShowAt(DisplayObject* display, RecordAddress address, int region, int32_t scrollOffset, uint16_t* error);

// The values last set by DisplayShowAt, kept up to date by every layout and scroll: the
// RecordAddress of the first visible layout item, the region and the 16.16 scroll offset.
// False (outputs untouched) for an invalid handle. Any output may be null.
bool DisplayGetPosition(DisplayObject* display, RecordAddress* address, int* region, int32_t* scrollOffset);

// Lays out the chosen topic for `rect` (window coordinates; null: the window's client area).
// TITLE_ERR_NO_LAYOUT when no topic is chosen, TITLE_ERR_BUSY, TITLE_ERR_NO_WINDOW without a
// window or a device on it. Success makes the layout valid; a failure leaves none.
bool DisplaySetRect(DisplayObject* display, const platform::Rect* rect, uint16_t* error);

// Width and height of the laid-out frames (largest right edge, largest bottom edge + 1); 0, 0
// without a layout.
platform::Size DisplayGetExtent(DisplayObject* display);
// As DisplayGetExtent while the region fits the layout height; otherwise the height is an
// estimate for the whole region from the laid-out items' heights per record byte.
platform::Size DisplayEstimatedExtent(DisplayObject* display);

// Browse links of the shown topic: TopicAddress of the previous and next topic, -1 when none.
int64_t DisplayPrevTopic(DisplayObject* display);
int64_t DisplayNextTopic(DisplayObject* display);
// Topic number of the shown topic, -1 when none.
int32_t DisplayTopicNumber(DisplayObject* display);
// The shown topic's title and context string (Windows-1252), nothing when it has none.
std::optional<std::string> DisplayGetTitle(DisplayObject* display);
std::optional<std::string> DisplayGetContextString(DisplayObject* display);

// ---------------------------------------------------------------------------------------------
// Scrolling

struct DisplayScrollRanges {
  int horizontal = 0;  // 32767 when horizontal scrolling is possible, else 0
  int vertical = 0;
  bool operator==(const DisplayScrollRanges&) const = default;
};
DisplayScrollRanges DisplayScrollRange(DisplayObject* display);

// Scrolls vertically by `request` (DISPLAY_SCROLL_...; `position` for DISPLAY_SCROLL_TO) and
// returns the new position 0..32767, or -1. `scrolled` receives the pixels the content moved
// up (positive: towards the end); the caller moves the window's pixels by that much (a
// distance of the window's height or more means all of it is new). `updateA` and `updateB` are never written (they serve a
// partial-repaint mode that nothing here turns on). Errors: TITLE_ERR_BAD_ARGUMENT for another
// request (-1), TITLE_ERR_NO_LAYOUT without a valid layout (-1), TITLE_ERR_BUSY (-1),
// TITLE_ERR_CANNOT_SCROLL when nothing moved (the position is still returned).
int DisplayVScroll(DisplayObject* display, platform::Point* scrolled, platform::Rect* updateA, platform::Rect* updateB,
                   int request, int position, uint16_t* error);
// The current vertical position 0..32767, -1 when not laid out.
int DisplayVPosition(DisplayObject* display);
// As DisplayVScroll, horizontally over the layout's width.
int DisplayHScroll(DisplayObject* display, platform::Point* scrolled, int request, int position, uint16_t* error);
int DisplayHPosition(DisplayObject* display);

// ---------------------------------------------------------------------------------------------
// Selection, copy, highlights, painting, printing, hotspots

// Selection at a point (window coordinates): DISPLAY_SELECT_CHAR starts (extend false) or
// extends (extend true) the selection; the others select the word, sentence, paragraph or the
// whole region around it. The layout rectangle of the window is invalidated: the next paint
// shows the change. TITLE_ERR_NO_LAYOUT when not laid out; TITLE_ERR_NO_MORE for a point outside every laid-out item (the selection is cleared);
// TITLE_ERR_BAD_ARGUMENT for another action.
bool DisplaySelectAt(DisplayObject* display, int action, int x, int y, bool extend, uint16_t* error);
void DisplayClearSelection(DisplayObject* display, uint16_t* error);
bool DisplayHasSelection(DisplayObject* display);
// The selected text (Windows-1252, CR LF line ends; the plain text of a selection copy).
// TITLE_ERR_NO_SELECTION without a selection, TITLE_ERR_COPY_EMPTY when nothing came out.
std::optional<std::string> DisplayGetSelectedText(DisplayObject* display, uint16_t* error);

struct DisplayCopyData {
  std::string plain;  // Windows-1252, CR LF line ends; empty when not asked for
  std::string rtf;    // a whole rich-text document; empty when not asked for
};
// A copy of the whole shown region, or of the selection, in `format` (DISPLAY_COPY_...), made
// without disturbing the display. TITLE_ERR_NO_SELECTION when the selection is asked for and
// there is none, TITLE_ERR_NO_LAYOUT without a topic, TITLE_ERR_COPY_EMPTY when nothing came out.
std::optional<DisplayCopyData> DisplayCopy(DisplayObject* display, bool selectionOnly, int format, uint16_t* error);

// Attaches a highlight list (search.h; null removes them) and returns the one attached before,
// which goes back to the caller. The display keeps only the pointer: the list must stay alive
// while attached. With a topic shown and `redraw` set, the window is invalidated so that the
// next paint shows the new highlights in place of the old.
HighlightList* DisplaySetHighlights(DisplayObject* display, HighlightList* list, bool redraw, uint16_t* error);
HighlightList* DisplayGetHighlights(DisplayObject* display);
// Scrolls so that the n-th highlight (0-based) is centred in the window, in the directions
// where scrolling is possible, and invalidates the window. TITLE_ERR_HIGHLIGHT_NOT_FOUND when there is no such highlight or
// it is not in the shown region, TITLE_ERR_NO_LAYOUT, TITLE_ERR_BUSY.
bool DisplayScrollToHit(DisplayObject* display, uint32_t highlight, uint16_t* error);

// Paints the laid-out region on `device` (the window's, or a paint event's), the items meeting
// `update` (window coordinates), with the selection and highlights; the background is the
// caller's to erase. TITLE_ERR_NO_LAYOUT when not laid out,
// TITLE_ERR_BUSY when another operation is running.
bool DisplayPaint(DisplayObject* display, platform::Device& device, const platform::Rect& update, uint16_t* error);

// Begins (begin true) or ends a printed page; false fails the print with TITLE_ERR_PRINTER_PAGE.
using DisplayPageCallback = std::function<bool(bool begin, intptr_t value)>;
// Prints the shown region (or the selection) on `printer`, black on white, without disturbing
// the display: the region is laid out again on the printer at the page width. Pages begin and
// end through `callback` (or the device's own page calls when it is empty). `output` (in and
// out) is where printing starts on the current page; on return its top has moved below what
// was printed on the last page, which is left open. `hpos` (in and out) is the horizontal
// position: text past the right edge leaves where the next pass must start, 0 when none.
// Errors: TITLE_ERR_NO_SELECTION for selectionOnly without a selection, TITLE_ERR_PRINT_NO_WINDOW
// without a window, TITLE_ERR_NO_LAYOUT without a topic, TITLE_ERR_PRINTER_PAGE, TITLE_ERR_BUSY.
bool DisplayPrint(DisplayObject* display, platform::Device& printer, bool selectionOnly, const platform::Rect& page,
                  platform::Rect* output, int* hpos, const DisplayPageCallback& callback, intptr_t value,
                  uint16_t* error);

// What lies under a point.
constexpr uint32_t DISPLAY_HIT_HOTSPOT = 0x1;       // over a hotspot
constexpr uint32_t DISPLAY_HIT_IN_SELECTION = 0x2;  // inside the selection
constexpr uint32_t DISPLAY_HIT_TEXT = 0x4;          // over text
constexpr uint32_t DISPLAY_HIT_WINDOW = 0x8;        // over an embedded window
struct DisplayHitResult {
  uint32_t flags = 0;
  int what = 3;            // 0 text, 1 another frame, 2 an embedded window, 3 nothing
  int32_t style = -1;      // the text's font style number less one; -1 off text
  RecordAddress fc = 0xFFFFFFFFu;  // the record under the point
  int32_t position = 0;    // the character position in it
  uint32_t window = 0;     // the embedded window's number
};
// Hotspot kinds.
constexpr int DISPLAY_HOTSPOT_MACRO = 0;
constexpr int DISPLAY_HOTSPOT_JUMP_HASH = 1;      // target: a context hash
constexpr int DISPLAY_HOTSPOT_POPUP_HASH = 2;
constexpr int DISPLAY_HOTSPOT_OTHER = 3;
constexpr int DISPLAY_HOTSPOT_JUMP_ADDRESS = 4;   // target: a TopicAddress
constexpr int DISPLAY_HOTSPOT_POPUP_ADDRESS = 5;
constexpr int DISPLAY_HOTSPOT_JUMP_FILE = 6;      // text: "context>window@file" as stored
constexpr int DISPLAY_HOTSPOT_POPUP_FILE = 7;
struct DisplayHotspot {
  platform::Rect rect;  // window coordinates
  int kind = DISPLAY_HOTSPOT_OTHER;
  uint32_t target = 0;
  std::string text;     // macros and file targets, Windows-1252
  uint8_t leadByte = 0; // picture regions of kinds 6 and 7: the byte their data starts with
};
// True over a hotspot. `result` and `hotspot` may be null; the hotspot is filled only over one.
// TITLE_ERR_NO_LAYOUT when not laid out.
bool DisplayHitTest(DisplayObject* display, int x, int y, DisplayHitResult* result, DisplayHotspot* hotspot,
                    uint16_t* error);

}  // namespace tb
