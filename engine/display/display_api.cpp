// The display object's operations: choosing a topic region, laying it out through the window
// fill, scrolling it without laying it out again, and painting, selection, hit testing,
// highlights, copy and printing through the layout module's view.

#include <algorithm>
#include <map>
#include <new>

#include "display/display_ops.h"
#include "display/display_state.h"
#include "layout/copy.h"
#include "layout/display_layout.h"
#include "layout/layout.h"
#include "layout/print.h"
#include "platform/recording_device.h"
#include "platform/window.h"
#include "title/title_state.h"
#include "title/topic_title.h"
#include "tomebox/display.h"

namespace tb {

using display::AfterFill;
using display::AtRegionBottom;
using display::AtRegionTop;
using display::DisplayView;
using display::Extent;
using display::Guarded;
using display::LaidOut;
using display::LayOut;
using display::Live;
using display::MaxHScroll;
using display::ScrollBy;
using display::Set;
using display::ViewOf;
using platform::Point;
using platform::Rect;

namespace display {

// The view state sits in a slot that DisplayCreate fills. Live relies on a null result here to
// refuse a display without one.
DisplayView* ViewOf(DisplayObject& d) { return d.part<DisplayView>(DisplaySlot::View); }

}  // namespace display

namespace {

// The end (exclusive) of the shown region: the scrolling region's start for the non-scrolling
// region, the topic's end otherwise.
RecordAddress RegionEnd(const TopicInfo& info, int region) {
  // With a non-scrolling start of 100, a scrolling start of 300 and a topic end of 900, the
  // regions are [100, 300) and [300, 900). Without a scrolling start, the non-scrolling region
  // runs to the topic's end.
  const RecordAddress s = info.header.scrollingStart();
  if (region == DISPLAY_REGION_NON_SCROLLING && s != kNoAddress) return s;
  return info.header.topicEnd();
}

// Gives kNoAddress when the topic lacks the region; DisplayShowAt refuses such a start before it
// is stored in the display.
RecordAddress RegionStart(const TopicInfo& info, int region) {
  return region == DISPLAY_REGION_NON_SCROLLING ? info.header.nonScrollingStart() : info.header.scrollingStart();
}

// The record of [from, end) that holds `a`: the last one starting at or before it.
Result<FC> RecordHolding(TopicStore& store, RecordAddress a, RecordAddress from, RecordAddress end) {
  // An address at or before the region's start needs no search: the first record is the answer.
  if (a <= from) return store.LoadFcObject(from);
  auto block = store.loadNormalisedBlock(RecordBlock(a));
  if (!block) return block.status();
  RecordAddress r = block->header.first;
  // A record can begin in an earlier block than the address it holds. If this block has no first
  // record, or that one starts after the address, the search begins from the header's previous
  // record instead.
  if (r == kNoAddress || r > a) r = block->header.previous;
  // The previous record may belong to another region or topic, so the search never begins before
  // the region.
  if (r == kNoAddress || r < from) r = from;
  auto fc = store.LoadFcObject(r);
  // Walks on while the next record still starts at or before the address. With records at 100,
  // 140, 200 and 260, address 210 stops at 200. A link that does not go forward also ends the
  // walk, so a looped chain cannot hold it.
  while (fc && fc->next != kNoAddress && fc->next > fc->address && fc->next <= a && fc->next < end) {
    auto next = store.LoadFcObject(fc->next);
    // When a later record cannot be loaded, the last one that could be is used, so the display
    // still has a place to start from.
    if (!next) break;
    fc = std::move(next);
  }
  return fc;
}

}  // namespace

namespace display {

void Set(uint16_t* error, uint16_t code) {
  if (error) *error = code;
}

// A live display object with its view state, or null.
DisplayObject* Live(DisplayObject* d) {
  // The public operations begin with this check. Once it has passed, they use ViewOf's result
  // without testing it again.
  d = CheckDisplay(d);
  return d && ViewOf(*d) ? d : nullptr;
}

// The flag alone is not enough: DisplayShowAt can drop the view, and a fill may hold no items.
// Functions that walk the items or use the fill rely on all of these conditions.
bool LaidOut(const DisplayObject& d, const DisplayView& v) {
  return d.layoutValid && v.fill && v.view && v.ctx && v.ctx->firstItem() >= 0;
}

// The view is at the region's top when the region's first record starts at the window top or
// below, and at its bottom when the last laid-out record ends the region inside the window.
bool AtRegionTop(const DisplayView& v) {
  const layout::LayoutItem* first = v.ctx->item(v.ctx->firstItem());
  // A first item at y -15 has its top 15 pixels hidden above the window, so the region is not at
  // its top even though its first record is showing.
  return first && first->fc.address <= v.region.start && first->y >= 0;
}

bool AtRegionBottom(const DisplayView& v) {
  if (v.fill->atBottom()) return true;
  const layout::LayoutItem* last = v.ctx->item(v.ctx->lastItem());
  if (!last) return true;
  // The last item ends the region if it has no next record, if the next one lies at or past the
  // region's end, or if the link does not go forward. The third case keeps a damaged chain from
  // looking endless.
  const bool lastRecord = last->fc.next == kNoAddress || last->fc.next >= v.region.end || last->fc.next <= last->fc.address;
  return lastRecord && last->y + last->height <= v.fill->windowHeight();
}

// Keeps the display's position (first visible record and its hidden fraction) after a layout
// or a scroll, and gives items laid out since the highlights their rectangles.
void AfterFill(DisplayObject& d, DisplayView& v) {
  // LayOut starts from d.start and d.scrollOffset, so storing the position after each fill lets a
  // later layout with another width or zoom begin at the same record.
  if (const layout::LayoutItem* first = v.ctx->item(v.ctx->firstItem())) d.start = first->fc.address;
  d.scrollOffset = v.fill->scrollFraction();
  if (v.highlights) v.view->setHighlights(v.highlights->entries);
}

// Measures the frames of the items laid out at present, not of the whole region, so the result can
// change as scrolling brings in other records. Items without frames add nothing, and no frames at
// all give an empty size.
platform::Size Extent(const DisplayView& v) {
  int right = 0, bottom = -1;
  bool any = false;
  for (int i = v.ctx->firstItem(); i >= 0; i = v.ctx->item(i)->next) {
    const layout::LayoutItem& item = *v.ctx->item(i);
    for (const layout::Frame& f : item.frames) {
      any = true;
      right = std::max(right, f.right());
      bottom = std::max(bottom, item.y + f.y + f.height);
    }
  }
  return any ? platform::Size{right, bottom + 1} : platform::Size{};
}

// Content 900 pixels wide in a 640-pixel rectangle can move by 260; content that fits gives 0. It
// reads d.layoutRect, so that must be current.
int MaxHScroll(const DisplayObject& d, const DisplayView& v) {
  return std::max(0, Extent(v).width - d.layoutRect.width());
}

// Lays the chosen region out for `rect` from the display's position. The caller holds the
// busy flag.
uint16_t LayOut(DisplayObject& d, DisplayView& v, const Rect& rect) {
  // The position comes from DisplayShowAt and the window from DisplayAttachWindow, so both must
  // have run before a layout can succeed.
  if (!d.topic || d.start == kNoAddress || !d.title) return TITLE_ERR_NO_LAYOUT;
  if (!d.window) return TITLE_ERR_NO_WINDOW;
  TopicStore* store = TitleTopicStore(d.title);
  if (!store) return TITLE_ERR_NO_LAYOUT;
  if (!v.device) {
    // Layout measures on an off-screen device like the window's: a window's own device may be
    // drawn on and moved under us (scrolling moves its pixels), so it is held only briefly.
    std::unique_ptr<platform::Device> windowDevice = d.window->device();
    if (!windowDevice) return TITLE_ERR_NO_WINDOW;
    v.device = windowDevice->createMemoryDevice({1, 1});
    if (!v.device) return TITLE_ERR_NO_WINDOW;
  }
  // The returns above leave an earlier layout usable. From here on the context's items are
  // replaced, so the flag stays false until the new layout is complete, and a failure on the way
  // leaves nothing that counts as laid out.
  d.layoutValid = false;
  // The selection is held in positions: it outlives the layout (a new zoom or width) and is
  // drawn again from them.
  std::optional<layout::TopicView::SelectionState> selection;
  if (v.view) selection = v.view->selectionState();
  layout::LayoutContext* ctx = layout::DisplayLayoutContext(d, *v.device, rect.width());
  if (!ctx) return TITLE_ERR_OUT_OF_MEMORY;
  if (ctx != v.ctx) {  // fonts made anew: the view and fill belonged to the old context
    v.view.reset();
    v.fill.reset();
    v.ctx = ctx;
  }
  const RecordAddress from = RegionStart(*d.topic, d.region), to = RegionEnd(*d.topic, d.region);
  // The last topic of a title may have no end: its region runs to the end of "|TOPIC".
  const RecordAddress estimateEnd = to != kNoAddress ? to : MakeRecordAddress(store->blockCount(), 0);
  v.region = display::EstimateRegion(from, estimateEnd, d.topic->topicLength);
  v.source = std::make_unique<layout::TopicRegionSource>(*store, from, to);
  v.fill = std::make_unique<layout::WindowFill>(*ctx, *v.source, rect.height());
  // A stored start before the region is raised to the region's first record, so the fill never
  // begins outside the range its source covers.
  auto fc = RecordHolding(*store, std::max(d.start, from), from, to);
  if (!fc) return TITLE_ERR_NO_LAYOUT;
  const uint16_t code = v.fill->start(std::move(*fc), d.scrollOffset);
  // Other codes from the fill do not end the layout as long as at least one item stands; what was
  // laid out is then shown.
  if (code == layout::LAYOUT_ERR_OUT_OF_MEMORY || ctx->firstItem() < 0) {
    ctx->FreeAllLayoutItems();
    return TITLE_ERR_OUT_OF_MEMORY;
  }
  // A view that is still there keeps its own selection and is used again. Only a new one needs the
  // busy flag, the sources, the picture callback and the saved selection.
  if (!v.view) {
    v.view = std::make_unique<layout::TopicView>(*ctx);
    v.view->shareBusy(&d.busy);
    layout::DisplayLayout* state = layout::DisplayLayoutOf(d);
    layout::TitlePictureSource* pictures = state ? state->pictures.get() : nullptr;
    v.view->windows = state ? state->windows.get() : nullptr;  // drawn where they stand
    // The callback reads the colours through the display at each draw instead of copying them, so
    // pictures follow DisplaySetColours without a new layout. The display must therefore outlive
    // the view, which DisplayDestroy sees to.
    DisplayObject* owner = &d;
    if (pictures)
      v.view->drawPicture = [pictures, owner](platform::Device& dev, const layout::LayoutItem&, const layout::Frame& f,
                                              Point at) {
        pictures->draw(dev, f.handle, at, false, owner->textColour, owner->backgroundColour);
      };
    if (selection) v.view->setSelectionState(*selection);
  }
  v.view->regionStart = from;
  d.layoutRect = rect;
  d.layoutValid = true;
  ++v.layoutPasses;
  // The new width may allow less sideways movement: an offset of 300 becomes 120 when only 120 is
  // left. MaxHScroll reads d.layoutRect, so this must come after the new rectangle is stored.
  v.hscroll = std::clamp(v.hscroll, 0, MaxHScroll(d, v));
  v.view->hscroll = v.hscroll;
  AfterFill(d, v);
  return 0;
}

// The pixels the content moved up in the last fill, from the items that stayed.
int32_t Moved(const DisplayView& v, const std::map<RecordAddress, int32_t>& before, int32_t asked) {
  // An item that was at y 40 and is now at -10 has moved up by 50. The first item found in both
  // layouts is enough, since a scroll moves all of them by the same amount.
  for (int i = v.ctx->firstItem(); i >= 0; i = v.ctx->item(i)->next) {
    const layout::LayoutItem& item = *v.ctx->item(i);
    auto it = before.find(item.fc.address);
    if (it != before.end()) return it->second - item.y;
  }
  return asked;  // nothing stayed: the whole window was passed over
}

// Keyed by record address and not by item index, because a scroll adds and drops items and only
// the address ties a record to its earlier place.
std::map<RecordAddress, int32_t> Positions(const DisplayView& v) {
  std::map<RecordAddress, int32_t> at;
  for (int i = v.ctx->firstItem(); i >= 0; i = v.ctx->item(i)->next) at[v.ctx->item(i)->fc.address] = v.ctx->item(i)->y;
  return at;
}

// Scrolls the content up by `delta` pixels (down when negative); the pixels it moved. The
// window's pixels are the caller's to move, by the amount reported.
int32_t ScrollBy(DisplayObject& d, DisplayView& v, int32_t delta) {
  // Must be taken before the scroll, which changes the items' y values in place. The amount moved
  // can be smaller than delta, for instance at the end of the region, so it is measured and not
  // assumed.
  const auto before = Positions(v);
  v.fill->scroll(delta);  // a fill stopped early keeps the position reached
  const int32_t moved = Moved(v, before, delta);
  AfterFill(d, v);
  return moved;
}

}  // namespace display

namespace {

std::optional<layout::CopySelection> Selection(DisplayView& v) { return v.view ? v.view->selection() : std::nullopt; }

// A context of its own for copying and printing, so the display's layout stays as it is.
struct Duplicate {
  // Members are destroyed in reverse order, so the fallback device, declared first, outlives the
  // context that measures on it.
  std::unique_ptr<platform::Device> fallback;
  std::unique_ptr<layout::LayoutContext> ctx;
  std::unique_ptr<layout::TitlePictureSource> pictures;
  std::unique_ptr<layout::TitleWindowSource> windows;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

void DisplayDestroy(DisplayObject* display) {
  DisplayObject* d = CheckDisplay(display);
  if (!d) return;
  if (DisplayView* v = ViewOf(*d)) {
    // The view and the fill work on the layout context, so they go before it is dropped.
    v->view.reset();
    v->fill.reset();
  }
  // The layout context measures on the view's device: it goes first.
  if (layout::DisplayLayout* l = layout::DisplayLayoutOf(*d)) l->dropContext();
  // Read before the delete, since the pointer is a member of the display. The title is closed last
  // because the display and its parts refer to it until they are gone.
  Title* title = d->title;
  delete d;
  if (title) TitleClose(title);  // the display's own hold on it
}

DisplayPtr DisplayCreate(Title* title, uint16_t* error) {
  return Guarded(error, DisplayPtr(), [&] {
    // While d is a unique_ptr, a failed start just deletes the object. It becomes a DisplayPtr
    // only at the end, after the hold on the title has been taken, since DisplayDestroy gives that
    // hold back.
    std::unique_ptr<DisplayObject> d = NewDisplayObject(title, error);
    if (!d) return DisplayPtr();
    // The display keeps its title open for as long as it lives.
    if (d->title && !RetainTitle(d->title)) {
      Set(error, TITLE_ERR_BAD_TITLE);
      return DisplayPtr();
    }
    d->setPart(DisplaySlot::View, std::make_unique<DisplayView>());
    d->canScrollHorizontally = d->canScrollVertically = true;
    return DisplayPtr(d.release());
  });
}

void DisplayAttachWindow(DisplayObject* display, platform::Window* window, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT);
  Guarded(error, 0, [&] {
    // A new window needs a new measuring device, so everything built on the old one goes, users
    // first: view, fill, context, then device. Topic and position stay, and the next
    // DisplaySetRect lays them out again. Attaching the same window again changes nothing.
    if (d->window != window) {
      DisplayView& v = *ViewOf(*d);
      v.view.reset();
      v.fill.reset();
      v.ctx = nullptr;
      if (layout::DisplayLayout* l = layout::DisplayLayoutOf(*d)) l->dropContext();
      v.device.reset();
      d->window = window;
      d->layoutValid = false;
    }
    Set(error, 0);
    return 0;
  });
}

platform::Window* DisplayGetWindow(DisplayObject* display) {
  DisplayObject* d = Live(display);
  return d ? d->window : nullptr;
}

bool DisplaySetZoom(DisplayObject* display, int percent, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), false;
  if (percent < DISPLAY_ZOOM_MIN || percent > DISPLAY_ZOOM_MAX) return Set(error, TITLE_ERR_BAD_ARGUMENT), false;
  // An unchanged zoom returns false with a code of its own, so a caller can tell it from a bad
  // value and skip the redraw.
  if (percent == d->zoom) return Set(error, TITLE_ERR_UNCHANGED), false;
  return Guarded(error, false, [&] {
    DisplayView& v = *ViewOf(*d);
    // Without a finished layout the new zoom is only stored, and the next layout uses it. The busy
    // flag matters only when a layout has to be made now.
    const bool relayout = d->topic && d->layoutValid && d->window;
    DisplayBusyGuard busy(*d);
    if (relayout && !busy.acquired()) return Set(error, TITLE_ERR_BUSY), false;
    d->zoom = percent;
    Set(error, 0);
    if (relayout) {
      // The zoom has changed by this point, so the function still returns true when the new layout
      // fails; the failure shows only in error.
      if (const uint16_t code = LayOut(*d, v, d->layoutRect)) Set(error, code);
      d->window->invalidate();
    }
    return true;
  });
}

int DisplayGetZoom(DisplayObject* display) {
  DisplayObject* d = Live(display);
  return d ? d->zoom : -1;
}

void DisplaySetKerningThreshold(DisplayObject* display, int points) {
  // Negative thresholds are stored as 0. No new layout is made here, so a change shows once the
  // text is laid out again.
  if (DisplayObject* d = Live(display)) d->kerningThreshold = std::max(points, 0);
}

void DisplaySetColours(DisplayObject* display, platform::Colour text, platform::Colour background) {
  if (DisplayObject* d = Live(display)) {
    d->textColour = text;
    d->backgroundColour = background;
  }
}

void DisplaySetScrollable(DisplayObject* display, bool horizontal, bool vertical) {
  if (DisplayObject* d = Live(display)) {
    d->canScrollHorizontally = horizontal;
    d->canScrollVertically = vertical;
  }
}

// ---------------------------------------------------------------------------------------------

bool DisplayShowAt(DisplayObject* display, RecordAddress address, int region, int32_t scrollOffset, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), false;
  if (region != DISPLAY_REGION_NON_SCROLLING && region != DISPLAY_REGION_SCROLLING)
    return Set(error, TITLE_ERR_BAD_ARGUMENT), false;
  return Guarded(error, false, [&] {
    if (!d->title) return Set(error, TITLE_ERR_NO_LAYOUT), false;
    TopicInfo info;
    auto found = FindTopic(d->title, address, &info);
    if (!found) return Set(error, TITLE_ERR_NO_LAYOUT), false;
    const RecordAddress n = info.header.nonScrollingStart(), s = info.header.scrollingStart();
    RecordAddress start;
    int32_t offset = scrollOffset;
    // Take a non-scrolling start of 100 and a scrolling start of 300. Address 100 or 300 gives the
    // start of the region asked for, with the offset kept. Address 350 for the non-scrolling
    // region gives 100, and address 200 for the scrolling region gives 300, both with offset 0,
    // because an offset into another record would mean nothing. Other addresses are used as they
    // are.
    if (address == s || address == n) {
      start = region == DISPLAY_REGION_NON_SCROLLING ? n : s;
    } else if (region == DISPLAY_REGION_NON_SCROLLING && s != kNoAddress && address >= s) {
      start = n;
      offset = 0;
    } else {
      start = address;
      if (region == DISPLAY_REGION_SCROLLING && (s == kNoAddress || address < s)) {
        start = s;
        offset = 0;
      }
    }
    // Reached when the topic has no region of the kind asked for. Nothing in the display has
    // changed yet, so the earlier topic stays as it was.
    if (start == kNoAddress) return Set(error, TITLE_ERR_NO_LAYOUT), false;
    DisplayView& v = *ViewOf(*d);
    // Showing another place in the same region keeps the view, so the selection survives a jump
    // within the topic.
    if (!d->topic || d->topic->headerRecord != info.headerRecord || d->region != region) {
      // Another topic or region: its layout goes, and with it the selection and the focus
      // (their positions belong to the records shown before).
      v.view.reset();
      v.hscroll = 0;
    }
    d->topic = std::move(info);
    d->region = region;
    d->start = start;
    d->scrollOffset = offset;
    d->layoutValid = false;
    Set(error, 0);
    return true;
  });
}

bool DisplayGetPosition(DisplayObject* display, RecordAddress* address, int* region, int32_t* scrollOffset) {
  DisplayObject* d = Live(display);
  if (!d) return false;
  if (address) *address = d->start;
  if (region) *region = d->region;
  if (scrollOffset) *scrollOffset = d->scrollOffset;
  return true;
}

bool DisplaySetRect(DisplayObject* display, const Rect* rect, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), false;
  return Guarded(error, false, [&] {
    // Shares its code with a failed layout: without a topic and a start there is nothing to lay
    // out.
    if (!d->topic || d->start == kNoAddress) return Set(error, TITLE_ERR_NO_LAYOUT), false;
    DisplayBusyGuard busy(*d);
    if (!busy.acquired()) return Set(error, TITLE_ERR_BUSY), false;
    if (!d->window) return Set(error, TITLE_ERR_NO_WINDOW), false;
    // No rectangle means the window's whole client area. The window test has to come first, since
    // the area is asked of the window.
    const Rect r = rect ? *rect : d->window->clientRect();
    const uint16_t code = LayOut(*d, *ViewOf(*d), r);
    Set(error, code);
    return code == 0;
  });
}

platform::Size DisplayGetExtent(DisplayObject* display) {
  DisplayObject* d = Live(display);
  if (!d) return {};
  DisplayView& v = *ViewOf(*d);
  return LaidOut(*d, v) ? Extent(v) : platform::Size{};
}

platform::Size DisplayEstimatedExtent(DisplayObject* display) {
  DisplayObject* d = Live(display);
  if (!d) return {};
  DisplayView& v = *ViewOf(*d);
  if (!LaidOut(*d, v)) return {};
  platform::Size e = Extent(v);
  // With both ends in view, the items are the whole region and the measured size is exact.
  // Otherwise the height below is an estimate.
  if (AtRegionTop(v) && AtRegionBottom(v)) return e;
  int64_t heights = 0, sizes = 0;
  for (int i = v.ctx->firstItem(); i >= 0; i = v.ctx->item(i)->next) {
    heights += v.ctx->item(i)->height;
    sizes += v.ctx->item(i)->fc.recordSize;
  }
  // Scales the topic's length by the pixels per byte of the items laid out. If 3,000 bytes of
  // records take 600 pixels, a topic of 12,000 gives 2,400. The product is formed in 64 bits, and
  // a size sum of 0 is raised to 1 to avoid dividing by zero. The width is left as measured.
  const int64_t h = int64_t(d->topic->topicLength) * heights / std::max<int64_t>(sizes, 1);
  e.height = int(std::clamp<int64_t>(h, 0, INT32_MAX));
  return e;
}

int64_t DisplayPrevTopic(DisplayObject* display) {
  DisplayObject* d = Live(display);
  if (!d || !d->topic) return -1;
  // A topic without a link in this direction gives -1, the same answer as a display without a
  // topic. The 64-bit result leaves room for it beside the addresses.
  const TopicAddress a = d->topic->header.browsePrevious();
  return a == kNoAddress ? -1 : int64_t(a);
}

int64_t DisplayNextTopic(DisplayObject* display) {
  DisplayObject* d = Live(display);
  if (!d || !d->topic) return -1;
  const TopicAddress a = d->topic->header.browseNext();
  return a == kNoAddress ? -1 : int64_t(a);
}

int32_t DisplayTopicNumber(DisplayObject* display) {
  DisplayObject* d = Live(display);
  if (!d || !d->topic) return -1;
  const uint32_t n = d->topic->header.topicNumber();
  // Numbers too large for int32_t give -1, so they cannot come back as other negative values.
  return n > uint32_t(INT32_MAX) ? -1 : int32_t(n);
}

std::optional<std::string> DisplayGetTitle(DisplayObject* display) {
  DisplayObject* d = Live(display);
  // An empty title counts as no title, so a caller never gets an empty string here.
  if (!d || !d->topic || d->topic->title.empty()) return std::nullopt;
  return Guarded(nullptr, std::optional<std::string>(), [&] { return std::optional<std::string>(d->topic->title); });
}

std::optional<std::string> DisplayGetContextString(DisplayObject* display) {
  DisplayObject* d = Live(display);
  if (!d || !d->topic || d->topic->context.empty()) return std::nullopt;
  return Guarded(nullptr, std::optional<std::string>(), [&] { return std::optional<std::string>(d->topic->context); });
}

// ---------------------------------------------------------------------------------------------

bool DisplaySelectAt(DisplayObject* display, int action, int x, int y, bool extend, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), false;
  return Guarded(error, false, [&] {
    DisplayView& v = *ViewOf(*d);
    if (!LaidOut(*d, v)) return Set(error, TITLE_ERR_NO_LAYOUT), false;
    // The actions are tested as one range, so they must stay numbered without gaps from
    // DISPLAY_SELECT_CHAR to DISPLAY_SELECT_ALL.
    if (action < DISPLAY_SELECT_CHAR || action > DISPLAY_SELECT_ALL) return Set(error, TITLE_ERR_BAD_ARGUMENT), false;
    // The change shows at the next paint: layout's device is off-screen.
    const uint16_t code = v.view->selectAt(action, {x - d->layoutRect.left, y - d->layoutRect.top}, extend, false);
    // The view takes points relative to the layout rectangle, while x and y come in window
    // coordinates: with the rectangle's left at 20, x 50 becomes 30. The repaint is asked for
    // whatever code selectAt gives.
    if (d->window) d->window->invalidate(d->layoutRect);
    Set(error, code);
    return code == 0;
  });
}

void DisplayClearSelection(DisplayObject* display, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT);
  Guarded(error, 0, [&] {
    DisplayView& v = *ViewOf(*d);
    // Clearing when nothing is selected succeeds without a repaint. A selection can also exist
    // without a valid layout; it is then cleared, but there is nothing to draw again.
    if (v.view && v.view->HasSelection()) {
      v.view->clearSelection(false);
      if (d->window && LaidOut(*d, v)) d->window->invalidate(d->layoutRect);
    }
    Set(error, 0);
    return 0;
  });
}

bool DisplayHasSelection(DisplayObject* display) {
  DisplayObject* d = Live(display);
  if (!d) return false;
  DisplayView& v = *ViewOf(*d);
  return v.view && v.view->HasSelection();
}

namespace {

// Copies the region or a range of it on a layout context of its own.
uint16_t CopyOf(DisplayObject& d, DisplayView& v, const std::optional<layout::CopySelection>& range,
                layout::CopyFormat format, layout::CopyResult* out) {
  if (!d.topic || !d.title) return TITLE_ERR_NO_LAYOUT;
  TopicStore* store = TitleTopicStore(d.title);
  if (!store) return TITLE_ERR_NO_LAYOUT;
  Duplicate dup;
  // The display's off-screen device is used when there is one, so text is measured as in the
  // window. Otherwise the window's own device serves, and without a window a recording device, so
  // copying works before any layout.
  platform::Device* device = v.device.get();
  if (!device) {
    dup.fallback = d.window ? d.window->device() : nullptr;
    if (!dup.fallback) dup.fallback = std::make_unique<platform::RecordingDevice>();
    device = dup.fallback.get();
  }
  layout::LayoutSettings s;
  // The copy is laid out at the display's width; without a rectangle 2,000 pixels are used, the
  // same width as in TopicRtfDocument.
  s.width = d.layoutRect.empty() ? 2000 : d.layoutRect.width();
  s.zoom = d.zoom;
  s.textColour = d.textColour;
  s.backgroundColour = d.backgroundColour;
  s.kerningThreshold = d.kerningThreshold;
  dup.ctx = std::make_unique<layout::LayoutContext>(*device, d.fonts, s);
  layout::CopySource src;
  src.fetch = [store](RecordAddress a) { return store->LoadFcObject(a); };
  src.fonts = d.fonts;
  src.regionStart = RegionStart(*d.topic, d.region);
  src.regionEnd = RegionEnd(*d.topic, d.region);
  // Window frames are laid out again in the duplicate: its own windows answer for them.
  if (d.title) {
    dup.windows = std::make_unique<layout::TitleWindowSource>(d.title);
    dup.ctx->setWindowSource(dup.windows.get());
    src.windows = dup.windows.get();
  }
  auto r = layout::CopyRange(*dup.ctx, src, range, format);
  // The copy module's general failure goes out as "nothing to copy"; its other codes pass through
  // unchanged.
  if (!r) return r.code() == layout::COPY_ERR_FAILED ? TITLE_ERR_COPY_EMPTY : r.code();
  *out = std::move(*r);
  return 0;
}

}  // namespace

std::optional<std::string> DisplayGetSelectedText(DisplayObject* display, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), std::nullopt;
  return Guarded(error, std::optional<std::string>(), [&]() -> std::optional<std::string> {
    DisplayView& v = *ViewOf(*d);
    auto sel = Selection(v);
    if (!sel) return Set(error, TITLE_ERR_NO_SELECTION), std::nullopt;
    layout::CopyResult r;
    if (const uint16_t code = CopyOf(*d, v, sel, layout::CopyFormat::PlainOnly, &r)) return Set(error, code), std::nullopt;
    // A selection can cover something that has no text, so an empty result is reported as an error
    // instead of an empty string.
    if (r.plain.empty()) return Set(error, TITLE_ERR_COPY_EMPTY), std::nullopt;
    Set(error, 0);
    return std::move(r.plain);
  });
}

std::optional<DisplayCopyData> DisplayCopy(DisplayObject* display, bool selectionOnly, int format, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), std::nullopt;
  return Guarded(error, std::optional<DisplayCopyData>(), [&]() -> std::optional<DisplayCopyData> {
    DisplayView& v = *ViewOf(*d);
    std::optional<layout::CopySelection> sel;
    if (selectionOnly) {
      sel = Selection(v);
      if (!sel) return Set(error, TITLE_ERR_NO_SELECTION), std::nullopt;
    }
    // Any value other than the text and RTF formats means both, so an unknown format is not
    // refused.
    const layout::CopyFormat f = format == DISPLAY_COPY_TEXT  ? layout::CopyFormat::PlainOnly
                                 : format == DISPLAY_COPY_RTF ? layout::CopyFormat::RtfOnly
                                                              : layout::CopyFormat::Both;
    layout::CopyResult r;
    if (const uint16_t code = CopyOf(*d, v, sel, f, &r)) return Set(error, code), std::nullopt;
    // Tests the RTF body and not r.rtf, the text that is handed out. One of the two being filled
    // is enough, since a single format leaves the other empty.
    if (r.plain.empty() && r.rtfBody.empty()) return Set(error, TITLE_ERR_COPY_EMPTY), std::nullopt;
    Set(error, 0);
    DisplayCopyData out;
    if (f != layout::CopyFormat::RtfOnly) out.plain = std::move(r.plain);
    if (f != layout::CopyFormat::PlainOnly) out.rtf = std::move(r.rtf);
    return out;
  });
}

HighlightList* DisplaySetHighlights(DisplayObject* display, HighlightList* list, bool redraw, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), nullptr;
  return Guarded(error, static_cast<HighlightList*>(nullptr), [&] {
    DisplayView& v = *ViewOf(*d);
    // The list is not copied, and its entries are read again after each fill, so it must stay
    // alive while it is set. The old list goes back to the caller; passing null takes the
    // highlights off.
    HighlightList* old = v.highlights;
    v.highlights = list;
    if (v.view) v.view->setHighlights(list ? list->entries : std::vector<HighlightEntry>{});
    // The old highlights go and the new ones come at the next paint.
    if (redraw && d->topic && d->window) d->window->invalidate();
    Set(error, 0);
    return old;
  });
}

HighlightList* DisplayGetHighlights(DisplayObject* display) {
  DisplayObject* d = Live(display);
  return d ? ViewOf(*d)->highlights : nullptr;
}

bool DisplayScrollToHit(DisplayObject* display, uint32_t highlight, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), false;
  return Guarded(error, false, [&] {
    DisplayView& v = *ViewOf(*d);
    // Held for the whole call, because both LayOut and ScrollBy change the items and expect the
    // caller to hold it.
    DisplayBusyGuard busy(*d);
    if (!busy.acquired()) return Set(error, TITLE_ERR_BUSY), false;
    if (!LaidOut(*d, v)) return Set(error, TITLE_ERR_NO_LAYOUT), false;
    if (!v.highlights || highlight >= v.highlights->entries.size()) return Set(error, TITLE_ERR_HIGHLIGHT_NOT_FOUND), false;
    std::optional<Rect> r = v.view->highlightRect(highlight);
    if (!r) {
      // Not laid out: lay the region out from the hit's record, when it is in the region.
      const RecordAddress rec = AddressToRecord(d->title, v.highlights->entries[highlight].address).first;
      // The hit must lie in the region shown: laying out from a record of another topic or region
      // would show the wrong text.
      if (rec == kNoAddress || rec < v.region.start || rec >= v.region.end) return Set(error, TITLE_ERR_HIGHLIGHT_NOT_FOUND), false;
      // Kept so that a failed layout gives back the position shown before.
      const RecordAddress oldStart = d->start;
      const int32_t oldOffset = d->scrollOffset;
      d->start = rec;
      d->scrollOffset = 0;
      if (const uint16_t code = LayOut(*d, v, d->layoutRect)) {
        d->start = oldStart;
        d->scrollOffset = oldOffset;
        return Set(error, code), false;
      }
      r = v.view->highlightRect(highlight);
      if (!r) return Set(error, TITLE_ERR_HIGHLIGHT_NOT_FOUND), false;
    }
    const int height = d->layoutRect.height(), width = d->layoutRect.width();
    if (d->canScrollVertically) {
      // Brings the middle of the hit to the middle of the window. A hit from 500 to 520 in a
      // 400-pixel window gives 510 - 200 = 310 up; one from 40 to 60 gives -150, which is down.
      const int dy = (r->top + r->bottom) / 2 - height / 2;
      if (dy) ScrollBy(*d, v, dy);
    }
    if (d->canScrollHorizontally) {
      // The rectangle is in window coordinates: the content x is it plus the current offset.
      const int centre = (r->left + r->right) / 2 + v.hscroll;
      // A hit centred at content x 700 in a 640-pixel window asks for offset 380, cut to what
      // MaxHScroll allows. The earlier vertical scroll does not matter here, as only the left and
      // right edges are used.
      const int target = std::clamp(centre - width / 2, 0, MaxHScroll(*d, v));
      v.hscroll = target;
      v.view->hscroll = target;
    }
    if (d->window) d->window->invalidate(d->layoutRect);
    Set(error, 0);
    return true;
  });
}

bool DisplayPaint(DisplayObject* display, platform::Device& device, const Rect& update, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), false;
  return Guarded(error, false, [&] {
    DisplayView& v = *ViewOf(*d);
    // The flag is only looked at here, not taken: a paint asked for while a layout or scroll is
    // running is refused, since the items are changing.
    if (d->busy.load()) return Set(error, TITLE_ERR_BUSY), false;
    if (!LaidOut(*d, v)) return Set(error, TITLE_ERR_NO_LAYOUT), false;
    // Another device than the one measured on draws with fonts of its own at the layout's
    // character positions.
    std::unique_ptr<layout::LayoutContext> paintFonts;
    // The temporary context takes the layout's settings, so zoom and colours match; only the
    // device differs.
    if (&device != v.device.get()) {
      paintFonts = std::make_unique<layout::LayoutContext>(device, d->fonts, v.ctx->settings());
      v.view->setPaintContext(paintFonts.get());
    }
    // Takes the temporary context out of the view on each way out of this block. It is declared
    // after paintFonts and so destroyed first, and the view is never left pointing at a context
    // that is gone.
    struct Restore {
      layout::TopicView& view;
      ~Restore() { view.setPaintContext(nullptr); }
    } restore{*v.view};
    const Rect& lr = d->layoutRect;
    // Made before the origin is moved, so the state it saves is the caller's. The view draws from
    // (0, 0), hence the update rectangle is shifted back: with the layout at left 20, an update at
    // 50 becomes 30.
    platform::DeviceStateSaver saver(device);
    if (lr.left || lr.top) device.setViewportOrg({lr.left, lr.top});
    const uint16_t code = v.view->paint(update.translated(-lr.left, -lr.top));
    Set(error, code);
    return code == 0;
  });
}

bool DisplayPrint(DisplayObject* display, platform::Device& printer, bool selectionOnly, const Rect& page, Rect* output,
                  int* hpos, const DisplayPageCallback& callback, intptr_t value, uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), false;
  return Guarded(error, false, [&] {
    DisplayView& v = *ViewOf(*d);
    if (!d->window) return Set(error, TITLE_ERR_PRINT_NO_WINDOW), false;
    std::optional<layout::CopySelection> sel;
    if (selectionOnly) {
      sel = Selection(v);
      if (!sel) return Set(error, TITLE_ERR_NO_SELECTION), false;
    }
    if (!d->topic || !d->title) return Set(error, TITLE_ERR_NO_LAYOUT), false;
    TopicStore* store = TitleTopicStore(d->title);
    if (!store) return Set(error, TITLE_ERR_NO_LAYOUT), false;
    DisplayBusyGuard busy(*d);
    if (!busy.acquired()) return Set(error, TITLE_ERR_BUSY), false;

    // The duplicate: black on white at the page's width, from the range's first record.
    layout::LayoutSettings s;
    s.width = page.width();
    s.zoom = d->zoom;
    s.kerningThreshold = d->kerningThreshold;
    // Printing works on a context of its own, so the display's items, position and selection stay
    // as they are. The busy flag is held all the same.
    layout::LayoutContext ctx(printer, d->fonts, s);
    layout::TitlePictureSource pictures(d->title);
    ctx.setPictureSource(&pictures);
    layout::TitleWindowSource windows(d->title);  // made for the printer, drawn on the page
    windows.printer = true;
    ctx.setWindowSource(&windows);
    const RecordAddress from = RegionStart(*d->topic, d->region), to = RegionEnd(*d->topic, d->region);
    RecordAddress first = from, last = kNoAddress;
    // A selection made backwards has its end before its start, so the two records are put in
    // order. Without a selection last stays kNoAddress, which the loop never meets, and the whole
    // region is printed.
    if (sel) {
      first = std::min(sel->start.fc, sel->end.fc);
      last = std::max(sel->start.fc, sel->end.fc);
    }
    int y = 0;
    // Lays out the full range before the first page, stacking the records: heights of 30 and 20
    // put the third record at y 50. A record that cannot be loaded ends the range, and what was
    // laid out before it is still printed.
    for (RecordAddress a = first; a != kNoAddress && a < to;) {
      auto fc = store->LoadFcObject(a);
      if (!fc) break;
      const RecordAddress next = fc->next;
      const int index = layout::LayOutFC(ctx, std::move(*fc), false, false);
      if (index < 0) return Set(error, TITLE_ERR_OUT_OF_MEMORY), false;
      ctx.item(index)->y = y;
      y += ctx.item(index)->height;
      // Stops after the selection's last record, or when a link does not go forward, which would
      // otherwise repeat records for ever.
      if (a == last || next <= a) break;
      a = next;
    }
    if (ctx.firstItem() < 0) return Set(error, TITLE_ERR_NO_LAYOUT), false;
    layout::TopicView view(ctx);
    view.regionStart = from;
    view.windows = &windows;
    view.drawPicture = [&pictures](platform::Device& dev, const layout::LayoutItem&, const layout::Frame& f, Point at) {
      pictures.draw(dev, f.handle, at, false, platform::kBlack, platform::kWhite);
    };
    layout::PrintJob job;
    job.page = page;
    // output and hpos go both ways: a value passed in is the starting point for the job, and the
    // job's final value is written back even when printing fails. Without them the whole page and
    // 0 are used.
    job.output = output ? *output : page;
    job.hpos = hpos ? *hpos : 0;
    job.selection = sel;
    // The job's callback takes only the begin flag, so this wrapper adds the caller's value. With
    // no callback given, the job's stays empty.
    if (callback) job.pageCallback = [&](bool begin) { return callback(begin, value); };
    const uint16_t code = layout::PrintItems(ctx, view, job);
    if (output) *output = job.output;
    if (hpos) *hpos = job.hpos;
    Set(error, code);
    return code == 0;
  });
}

bool DisplayHitTest(DisplayObject* display, int x, int y, DisplayHitResult* result, DisplayHotspot* hotspot,
                    uint16_t* error) {
  DisplayObject* d = Live(display);
  if (!d) return Set(error, TITLE_ERR_BAD_ARGUMENT), false;
  return Guarded(error, false, [&] {
    DisplayView& v = *ViewOf(*d);
    if (!LaidOut(*d, v)) return Set(error, TITLE_ERR_NO_LAYOUT), false;
    layout::HitTestResult r;
    layout::HotspotRecord h;
    const int dx = d->layoutRect.left, dy = d->layoutRect.top;
    // A false result with error 0 means that there is no hotspot at the point; a failure sets a
    // code. result is filled in both cases where the test has run, hotspot only when one was hit.
    const bool over = v.view->hitTest({x - dx, y - dy}, &r, &h);
    if (result) *result = {r.flags, int(r.what), r.style, r.fc, r.pos, r.window};
    // The rectangle is moved back into window coordinates, undoing the shift applied to the point
    // above, so the caller can compare it with its own mouse position.
    if (hotspot && over) *hotspot = {h.rect.translated(dx, dy), int(h.kind), h.target, h.text, h.leadByte};
    Set(error, 0);
    return over;
  });
}

}  // namespace tb
