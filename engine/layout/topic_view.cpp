/*
 * Draws the laid-out items of a topic and answers questions about them: what lies under a point,
 * what is selected, which hotspot has the focus and where search hits stand. The methods walk the
 * context's linked list of items; frame coordinates are relative to their item, so hscroll is
 * subtracted and item.y added on the way to the window, and the reverse for points coming in.
 * Focus and highlight rectangles are kept by item index together with the item's serial, and
 * forgetFreed must drop stale ones before they are used. Selection changes are shown by inverting
 * pixels, so each inversion is paired with a second one.
 */
#include "layout/topic_view.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "common/byte_cursor.h"
#include "layout/layout.h"

namespace tb::layout {
namespace {

using platform::Point;
using platform::Rect;

// Positions order by FC address first and by position inside the FC second; selection ends may be
// stored in either order and are sorted with this.
bool Before(const TextPosition& a, const TextPosition& b) {
  return a.fc != b.fc ? a.fc < b.fc : a.pos < b.pos;
}

bool Drawable(const Frame& f) { return !f.marker(); }

// The result is a view into the item's own text, so it must not outlive the item. Inserted frames
// and frames that are not text give an empty view, and the count is cut to the text that is really
// there.
std::string_view FrameChars(const LayoutItem& item, const Frame& f) {
  const auto text = item.fc.text();
  if (f.type != FRAME_TEXT || f.inserted || f.textOffset > text.size()) return {};
  return {reinterpret_cast<const char*>(text.data()) + f.textOffset,
          std::min<size_t>(f.count, text.size() - f.textOffset)};
}

bool Alnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool LowerOrDigit(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// One FC's characters in position order, markers that end sentences as '\n'.
struct Cell {
  int32_t pos;
  unsigned char ch;
  bool boundary;  // a paragraph end, line break, tab, extra-height line end or end marker
  bool paraEnd;
};

// Flattens the frames into one character list for the word, sentence and paragraph searches in
// unitAt. Breaks become '\n' cells with boundary set, a no-break space becomes a plain space, and
// other frames leave a gap in the positions.
std::vector<Cell> Cells(const LayoutItem& item) {
  std::vector<Cell> cells;
  for (const Frame& f : item.frames) {
    if (f.type == FRAME_TEXT) {
      const auto chars = FrameChars(item, f);
      for (size_t i = 0; i < chars.size(); ++i)
        cells.push_back({f.charPos + int32_t(i), static_cast<unsigned char>(chars[i]), false, false});
    } else if ((f.type >= FRAME_MARK_PARA_END && f.type <= FRAME_MARK_LINE_END_EXTRA) || f.type == FRAME_MARK_END ||
               (f.type >= FRAME_COPY_TAB && f.type <= FRAME_COPY_LINE_BREAK)) {
      cells.push_back({f.charPos, '\n', true, f.type == FRAME_MARK_PARA_END});
    } else if (f.type == FRAME_MARK_NBSP) {
      cells.push_back({f.charPos, ' ', false, false});
    }
  }
  // The searches step from cell to neighbouring cell, so the list must follow positions rather
  // than frame order. A stable sort keeps frame order where two cells share a position.
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.pos < b.pos; });
  return cells;
}

bool WordDelimiter(const std::vector<Cell>& s, size_t i) {
  const unsigned char c = s[i].ch;
  if (s[i].boundary) return true;
  switch (c) {
    case ' ': case '`': case '?': case '!': case ':': case '(': case ')': case ';': case '[': case ']':
    case '&': case '{': case '}': case '"': case 0x93: case 0x94:
      return true;
    case '.': case ',': case '\'':
      // These three split words only when no letter or digit follows: "3.14" and "can't" stay
      // whole, while the full stop in "end. " is a delimiter.
      return !(i + 1 < s.size() && !s[i + 1].boundary && Alnum(s[i + 1].ch));
    default:
      return false;
  }
}

// A sentence ends after s[i] when it is . ! : ? followed by a space and a character that is
// not a lower-case letter or digit.
bool SentenceEndsAfter(const std::vector<Cell>& s, size_t i) {
  if (s[i].boundary) return true;
  const unsigned char c = s[i].ch;
  if (c != '.' && c != '!' && c != ':' && c != '?') return false;
  // "Done. Next" ends a sentence after the full stop, "approx. five" does not. With fewer than two
  // cells after s[i] the answer is false, and the end of the text or a boundary closes the
  // sentence instead.
  return i + 2 < s.size() && s[i + 1].ch == ' ' && !s[i + 1].boundary && !LowerOrDigit(s[i + 2].ch);
}

}  // namespace

// The paired values differ only in bit 0x04, which does not change the kind; paintFrame reads the
// same bit to leave out a picture region's outline.
HotspotKind HotspotKindOf(uint8_t b) {
  switch (b) {
    case 0xC8: case 0xCC: return HOTSPOT_MACRO;
    case 0xE3: case 0xE7: return HOTSPOT_JUMP_HASH;
    case 0xE2: case 0xE6: return HOTSPOT_POPUP_HASH;
    case 0xE1: return HOTSPOT_JUMP_ADDRESS;
    case 0xE0: return HOTSPOT_POPUP_ADDRESS;
    case 0xEB: case 0xEF: return HOTSPOT_JUMP_FILE;
    case 0xEA: case 0xEE: return HOTSPOT_POPUP_FILE;
    default: return HOTSPOT_OTHER;
  }
}

TopicView::TopicView(LayoutContext& ctx) : ctx_(ctx) {}

int TopicView::textWidth(const LayoutItem& item, const Frame& f, size_t chars) {
  const auto s = FrameChars(item, f);
  // Callers may ask for more characters than the frame holds and then get the width of the whole
  // text. A count of zero returns before the font selection is touched.
  chars = std::min(chars, s.size());
  if (chars == 0) return 0;
  ctx_.SelectFont(f.font);
  return ctx_.MeasureText({reinterpret_cast<const uint8_t*>(s.data()), chars});
}

// Hotspot number 0 means that nothing has the focus, so it is ruled out before the comparison;
// otherwise hot frames numbered 0 would all light up.
bool TopicView::hotState(const Frame& f, const Focus& at) const {
  return (f.flags & FRAME_FLAG_HOT) && (showAll_ || (at.hotspot != 0 && f.hotspot == at.hotspot));
}

uint16_t TopicView::paint(const Rect& update, bool pressed) {
  // A paint that starts while another is running is turned away here. Release is declared after
  // this test, so the refused call does not clear the flag held by the running one, while each
  // later return does.
  if (busy_->exchange(true)) return VIEW_ERR_BUSY;
  struct Release {
    std::atomic<bool>* flag;
    ~Release() { flag->store(false); }
  } release{busy_};
  if (ctx_.firstItem() < 0) return VIEW_ERR_NO_LAYOUT;
  // Must come before any frame is drawn, since the focus and the rectangles are looked up by item
  // index and the index may by now belong to another item.
  forgetFreed();
  platform::Device& dev = device();
  platform::DeviceStateSaver saver(dev);
  dev.setBackgroundMode(platform::BackgroundMode::Transparent);
  for (int i = ctx_.firstItem(); i >= 0; i = ctx_.item(i)->next) {
    const LayoutItem& item = *ctx_.item(i);
    if (item.y + item.height < update.top || item.y > update.bottom) continue;
    const Point origin{-hscroll, item.y};
    for (size_t k = 0; k < item.frames.size(); ++k) {
      const Frame& f = item.frames[k];
      if (!Drawable(f)) continue;
      const Rect r = Rect{f.x, f.y, f.right() + 1, f.bottom() + 1}.translated(origin.x, origin.y);
      // A window frame is passed on even when its own box misses the update, so that an embedded
      // window in a painted item is still shown at its current place.
      if (f.type != FRAME_WINDOW && !r.intersects(update)) continue;
      if (frameFilter && !frameFilter(item, f)) continue;
      paintFrame(item, k, origin, pressed);
      (void)i;
    }
  }
  // The inversion works on finished pixels, so it follows all frames. It leaves the selection
  // visible, which is the state selectAt and clearSelection expect when they invert the same range
  // again to remove it.
  if (selection_) invertRange(*selection_);
  paintFonts().SelectFont(-1);  // the system font back; the current font is forgotten
  return 0;
}

void TopicView::paintFrame(const LayoutItem& item, size_t index, Point origin, bool pressed) {
  platform::Device& dev = device();
  const Frame& f = item.frames[index];
  const Point at{origin.x + f.x, origin.y + f.y};
  int itemIndex = -1;
  // The highlight rectangles are keyed by item index, so the index is recovered from the item's
  // address. It stays -1 for an item outside the list, and drawHighlights then finds nothing.
  for (int i = ctx_.firstItem(); i >= 0; i = ctx_.item(i)->next)
    if (ctx_.item(i) == &item) itemIndex = i;
  const bool copyRop = highlightRop == platform::Rop2::CopyPen;
  switch (f.type) {
    case FRAME_TEXT: {
      ctx_.SelectFont(f.font);
      const bool hot = f.flags & FRAME_FLAG_HOT;
      // Shown draws the text and inverts its box; Pressed inverts the box without drawing the
      // text. Showing all hotspots takes precedence, so a press changes nothing while showAll_ is
      // set.
      enum { Normal, Shown, Pressed } state = Normal;
      if (hot && showAll_) state = Shown;
      else if (hot && pressed && focus_.hotspot && f.hotspot == focus_.hotspot) state = Pressed;
      else if (hot && focus_.hotspot && f.hotspot == focus_.hotspot) state = Shown;
      // Order matters for the highlights. With a copying raster operation they would cover the
      // characters, so they go down before the text; with any other operation they are combined
      // with the drawn text afterwards. A hot frame that is shown or pressed gets them before its
      // inversion, and none at all when copying.
      if (state != Normal && !copyRop) drawHighlights(itemIndex, index, origin);
      if (state == Normal && copyRop) drawHighlights(itemIndex, index, origin);
      if (state != Pressed) {
        auto chars = FrameChars(item, f);
        int cutX = 0;
        if (cutRange && !chars.empty()) {
          // Only the characters inside the range, moved right past those before it.
          const RecordAddress fc = item.fc.address;
          size_t from = 0, to = chars.size();
          // Only the FCs at the two ends of the range are trimmed. For a frame of 8 characters at
          // position 10 and a range from 12 to 15 in the same FC, from is 2 and to is 5, which
          // draws positions 12 to 14.
          if (fc == cutRange->start.fc && cutRange->start.pos > f.charPos)
            from = std::min(chars.size(), size_t(cutRange->start.pos - f.charPos));
          if (fc == cutRange->end.fc && cutRange->end.pos < f.charPos + int32_t(chars.size()))
            to = cutRange->end.pos > f.charPos ? size_t(cutRange->end.pos - f.charPos) : 0;
          // Keeps the length below from wrapping around when the range ends before the first
          // character kept; the text is then empty and nothing is drawn.
          to = std::max(to, from);
          cutX = textWidth(item, f, from);
          chars = chars.substr(from, to - from);
        }
        if (!chars.empty()) {
          std::vector<int> widths;
          ctx_.MeasureText({reinterpret_cast<const uint8_t*>(chars.data()), chars.size()},
                           chars.size() < 128 || paint_ ? &widths : nullptr);
          const SelectedFont& font = paintFonts().SelectFont(f.font);
          dev.setTextColour(font.textColour);
          const int overhang = font.cached ? font.cached->metrics.overhang : 0;
          dev.textOut({at.x + cutX - overhang / 2, at.y}, chars, widths);
        }
      }
      if (state != Normal) dev.invertRect({at.x, at.y, at.x + f.width, at.y + ctx_.SelectFont(f.font).lineHeight()});
      if (state == Normal && !copyRop) drawHighlights(itemIndex, index, origin);
      break;
    }
    case FRAME_PICTURE:
      paintFonts().SelectFont(f.font);
      // A drawPicture callback replaces the picture store's own drawing completely; the focus
      // inversion below applies in both cases.
      if (drawPicture)
        drawPicture(dev, item, f, at);
      else
        ctx_.pictures().draw(dev, f.handle, at, false, ctx_.settings().textColour, ctx_.settings().backgroundColour);
      if (hotState(f, focus_)) dev.invertRect({at.x, at.y, at.x + f.width, at.y + f.height});
      break;
    case FRAME_PICTURE_HOTSPOT: {
      // The mask needs bits 0x80 and 0x40 set and 0x10 and 0x04 clear, so 0xE3 gets an outline and
      // 0xE7 does not. The pen test then picks dots for even values such as 0xE2, a popup, and a
      // solid line for 0xE3, a jump.
      if ((f.kind & 0xD4) == 0xC0) {
        platform::DeviceStateSaver s(dev);
        dev.selectPen({(f.kind & 0xF1) == 0xE0 ? platform::PenStyle::Dot : platform::PenStyle::Solid, 1,
                       ctx_.settings().textColour});
        dev.selectBrush({platform::BrushStyle::Null, platform::kWhite});
        dev.rectangle({at.x, at.y, at.x + f.width, at.y + f.height});
      }
      // Inset by one pixel on each side so that the outline drawn above is not inverted with the
      // interior.
      if (hotState(f, focus_)) dev.invertRect({at.x + 1, at.y + 1, at.x + f.width - 1, at.y + f.height - 1});
      break;
    }
    case FRAME_BORDER:
      drawBorder(f, at);
      break;
    case FRAME_PICTURE_REGION:
      // A picture region has no look of its own; it is present only to carry highlight rectangles.
      drawHighlights(itemIndex, index, origin);
      break;
    case FRAME_WINDOW:
      if (windows) windows->show(f.handle, dev, {at.x, at.y, at.x + f.width, at.y + f.height});
      break;
    default:
      break;
  }
}

void TopicView::drawBorder(const Frame& f, Point at) {
  platform::Device& dev = device();
  // The top three bits hold the style and the low five the sides: 1 for all, 2 top, 4 left, 8
  // bottom, 16 right. A border of 0x26 is style 1 with top and left lines, two pixels wide.
  const int style = (f.border >> 5) & 7;
  if (style >= 5) return;
  platform::DeviceStateSaver s(dev);
  const Rect box{at.x, at.y, at.x + f.width, at.y + f.height};
  const bool all = f.border & 1;
  const auto lines = [&](int inset, int width) {
    dev.selectPen({platform::PenStyle::Solid, width, ctx_.settings().textColour});
    const Rect r = box.inflated(-inset, -inset);
    // The right and bottom of a Rect lie just outside it, so the last column and row are one less.
    const int l = r.left, t = r.top, rt = r.right - 1, b = r.bottom - 1;
    const auto line = [&](Point p, Point q) {
      dev.moveTo(p);
      dev.lineTo(q);
    };
    if (all || (f.border & 2)) line({l, t}, {rt, t});
    if (all || (f.border & 4)) line({l, t}, {l, b});
    if (all || (f.border & 8)) line({l, b}, {rt, b});
    if (all || (f.border & 16)) line({rt, t}, {rt, b});
  };
  switch (style) {
    case 0: case 4: lines(2, 1); break;
    case 1: lines(3, 2); break;
    case 2: lines(4, 1); lines(2, 1); break;
    case 3: {
      lines(3, 1);
      // The shadow: one pixel outside on the right and bottom.
      dev.selectPen({platform::PenStyle::Solid, 1, ctx_.settings().textColour});
      const Rect r = box.inflated(-2, -2);
      // Starting one pixel below the top and ending one pixel in from the left offsets the shadow
      // from the box's corners.
      dev.moveTo({r.right - 1, r.top + 1});
      dev.lineTo({r.right - 1, r.bottom - 1});
      dev.lineTo({r.left + 1, r.bottom - 1});
      break;
    }
  }
}

void TopicView::drawHighlights(int item, size_t frame, Point origin) {
  auto it = rects_.find(item);
  if (it == rects_.end()) return;
  platform::Device& dev = device();
  const Frame& f = ctx_.item(item)->frames[frame];
  platform::DeviceStateSaver s(dev);
  // Without a pen the rectangle is filled only; an outline would go through the raster operation
  // too and widen the mark.
  dev.selectPen({platform::PenStyle::Null, 0, platform::kBlack});
  dev.selectBrush(highlightBrush);
  // Picture regions are inverted whatever highlightRop says, so the picture beneath stays visible.
  dev.setRop2(f.type == FRAME_PICTURE_REGION ? platform::Rop2::Not : highlightRop);
  auto [from, to] = it->second.equal_range(frame);
  for (auto r = from; r != to; ++r) dev.rectangle(r->second.translated(origin.x, origin.y));
}

// ---- hit testing ----

std::optional<TopicView::Place> TopicView::frameAt(Point p, bool nearest) {
  // The first item whose rows contain the point decides the answer; later items are not tried,
  // even if it has no matching frame. An exact hit wins at once, then the nearest text frame on
  // the same rows if asked for, then a border box.
  for (int i = ctx_.firstItem(); i >= 0; i = ctx_.item(i)->next) {
    const LayoutItem& item = *ctx_.item(i);
    // An item without height still owns one row, so it can be hit.
    if (p.y < item.y || p.y >= item.y + std::max(item.height, 1)) continue;
    const Point q{p.x + hscroll, p.y - item.y};
    std::optional<size_t> best;
    int bestDistance = INT_MAX;
    for (size_t k = 0; k < item.frames.size(); ++k) {
      const Frame& f = item.frames[k];
      if (!Drawable(f) || f.type == FRAME_PICTURE_REGION) continue;
      if (Rect{f.x, f.y, f.right(), f.bottom()}.contains(q) && f.type != FRAME_BORDER) {
        // A picture's hot regions follow it and lie on it: the region under the point answers.
        if (f.type == FRAME_PICTURE)
          for (size_t r = f.regionFirst; r < f.regionEnd && r < item.frames.size(); ++r) {
            const Frame& g = item.frames[r];
            if (g.type == FRAME_PICTURE_HOTSPOT && Rect{g.x, g.y, g.right(), g.bottom()}.contains(q))
              return Place{i, r};
          }
        return Place{i, k};
      }
      if (!nearest || f.type != FRAME_TEXT || q.y < f.y || q.y >= f.bottom()) continue;
      // Distances are counted in pixels from the frame's last column. For a frame from 10 up to
      // 50, both x 9 and x 50 are at distance 1. The strict comparison below keeps the earlier
      // frame on a tie.
      const int d = q.x < f.x ? f.x - q.x : q.x - f.right() + 1;
      if (d < bestDistance) bestDistance = d, best = k;
    }
    if (best) return Place{i, *best};
    for (size_t k = 0; k < item.frames.size(); ++k)  // a border box holds nothing nearer
      if (item.frames[k].type == FRAME_BORDER && Rect{item.frames[k].x, item.frames[k].y, item.frames[k].right(),
                                                      item.frames[k].bottom()}.contains(q))
        return Place{i, k};
    return std::nullopt;
  }
  return std::nullopt;
}

// Turns an x inside the item into a text position. A point left of the frame gives its first
// position and one past the text gives the position after the last character; over is set only
// when a character is really under the point.
int32_t TopicView::positionIn(const LayoutItem& item, const Frame& f, int x, bool* over) {
  *over = false;
  if (f.type != FRAME_TEXT) return f.charPos;
  if (x < f.x) return f.charPos;
  const auto chars = FrameChars(item, f);
  ctx_.SelectFont(f.font);
  std::vector<int> widths;
  ctx_.MeasureText({reinterpret_cast<const uint8_t*>(chars.data()), chars.size()}, &widths);
  int left = f.x;
  for (size_t i = 0; i < chars.size(); ++i) {
    // A missing width falls back to the frame's average. The division is reached only inside the
    // loop, where there is at least one character.
    const int w = i < widths.size() ? widths[i] : f.width / int(chars.size());
    if (x < left + w) {
      *over = true;
      return f.charPos + int32_t(i);
    }
    left += w;
  }
  return f.charPos + int32_t(chars.size());  // past the end: after the last character
}

// Returns true only for a hotspot, but result is filled for any frame found, so a caller placing a
// caret can use it after false. With the nearest text frame, the position is valid although the
// point lies outside the frame.
bool TopicView::hitTest(Point p, HitTestResult* result, HotspotRecord* record) {
  if (result) *result = HitTestResult{};
  auto place = frameAt(p, true);
  if (!place) return false;
  const LayoutItem& item = *ctx_.item(place->item);
  const Frame& f = item.frames[place->frame];
  const Point q{p.x + hscroll, p.y - item.y};
  bool overChar = false;
  const int32_t pos = positionIn(item, f, q.x, &overChar);
  const bool inside = Rect{f.x, f.y, f.right(), f.bottom()}.contains(q);
  if (result) {
    result->fc = item.fc.address;
    result->pos = pos;
    if (f.type == FRAME_TEXT) {
      result->what = HitWhat::Text;
      if (inside) result->flags |= HIT_TEXT;
      const SelectedFont& font = ctx_.SelectFont(f.font);
      // Styles are reported one below the descriptor's number, and -1 is also the answer when the
      // font has no cached entry.
      result->style = font.cached ? int32_t(font.cached->resolved.descriptor.styleNumber) - 1 : -1;
    } else if (f.type == FRAME_WINDOW) {
      result->what = HitWhat::Window;
      result->flags |= HIT_WINDOW;
      result->window = f.handle;
    } else {
      result->what = HitWhat::OtherFrame;
    }
    if (inSelection({item.fc.address, pos})) result->flags |= HIT_IN_SELECTION;
  }
  if (f.type == FRAME_WINDOW && inside && windows && windows->get(f.handle)) {
    // The window answers for its own regions, in its client coordinates.
    const Rect at = Rect{f.x, f.y, f.right(), f.bottom()}.translated(-hscroll, item.y);
    EwHotspot asked;
    // The rectangle goes out holding just the point and comes back holding the hotspot's own box,
    // both in the window's client coordinates. If the window reports no hotspot, the frame's own
    // hot flag is tried below.
    asked.rect = {p.x - at.left, p.y - at.top, 0, 0};
    asked.bufferSize = size_t(-1);
    if (windows->send(f.handle, EW_HIT_TEST, -1, &asked)) {
      if (result) result->flags |= HIT_HOTSPOT;
      if (record) {
        *record = HotspotRecord{};
        record->rect = asked.rect.translated(at.left, at.top);
        record->kind = HotspotKind(asked.kind);
        record->target = asked.target;
        record->text = asked.text;
        // Five bytes are the lead byte and the four-byte target, so anything shorter cannot hold
        // this form and is left as it came.
        if ((record->kind == HOTSPOT_JUMP_FILE || record->kind == HOTSPOT_POPUP_FILE) && record->text.size() >= 5) {
          // A picture region into another file hands over its data whole: byte, target, text.
          ByteCursor c(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(record->text.data()), record->text.size()));
          record->leadByte = c.u8();
          record->target = c.u32();
          // The text runs from offset 5 to the next NUL: with the NUL at 9, four characters are
          // kept. If there is none, the count is larger than the rest and substr stops at the end.
          record->text = record->text.substr(5, record->text.find('\0', 5) - 5);
        }
      }
      return true;
    }
  }
  // A frame chosen only because it was nearest must not act as a hotspot, hence the test on
  // inside.
  if (!(f.flags & FRAME_FLAG_HOT) || !inside) return false;
  if (result) result->flags |= HIT_HOTSPOT;
  if (record) {
    *record = HotspotRecord{};
    record->rect = Rect{f.x, f.y, f.right(), f.bottom()}.translated(-hscroll, item.y);
    if (f.type == FRAME_PICTURE_HOTSPOT) {
      record->kind = HotspotKindOf(f.kind);
      // The region's target and text are kept with its picture, the frame that owns its index.
      for (size_t k = place->frame; k-- > 0;) {
        const Frame& pic = item.frames[k];
        // The search runs backwards because regions follow their picture. The range check keeps a
        // region from being looked up in a different picture that happens to stand between.
        if (pic.type != FRAME_PICTURE || place->frame < pic.regionFirst || place->frame >= pic.regionEnd) continue;
        if (auto target = ctx_.pictures().regionTarget(pic.handle, f.handle)) {
          record->target = target->target;
          record->text = std::move(target->text);
          record->leadByte = target->leadByte;
        }
        break;
      }
    } else if (f.hotspotCmd >= 0 && size_t(f.hotspotCmd) <= item.fc.part2Offset) {
      const auto part1 = item.fc.part1();
      // hotspotCmd counts back from the end of part1: with 100 bytes there and a value of 12,
      // reading starts at offset 88.
      ByteCursor c(part1.subspan(part1.size() - size_t(f.hotspotCmd)));
      const uint8_t b = c.u8();
      if (c.ok()) {
        record->kind = HotspotKindOf(b);
        // Bits 0x10 and 0x08 clear mean a four-byte target, as for 0xE3. Commands such as 0xC8 or
        // 0xEB have 0x08 set and carry a 16-bit length followed by text, which is cut at its first
        // NUL.
        if ((b & 0xD8) == 0xC0) {
          record->target = c.u32();
        } else {
          const uint16_t n = c.u16();
          const auto bytes = c.bytes(n);
          record->text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
          if (const auto nul = record->text.find('\0'); nul != std::string::npos) record->text.resize(nul);
        }
      }
    }
  }
  // A hot frame counts as a hit even if its command could not be read; the record then has its
  // rectangle and otherwise default values.
  return true;
}

// ---- selection ----

std::optional<TopicView::Range> TopicView::unitAt(int action, const LayoutItem& item, size_t frame, int32_t pos,
                                                int x) {
  const Frame& f = item.frames[frame];
  const RecordAddress fc = item.fc.address;
  if (action >= SELECT_WORD && action <= SELECT_PARAGRAPH && f.type != FRAME_TEXT) {
    // A whole object, anchored on the side of its middle where the point is.
    Range r{{fc, f.firstPos}, {fc, f.lastPos + 1}};
    // The swapped range is deliberate: start is where the selection is anchored, and selection(),
    // invertRange and selectAt sort the ends before comparing.
    if (x < f.x + f.width / 2) std::swap(r.start, r.end);
    return r;
  }
  if (action == SELECT_CHAR) return Range{{fc, pos}, {fc, pos}};
  const auto s = Cells(item);
  size_t i = 0;
  while (i < s.size() && s[i].pos < pos) ++i;
  // The point is past the last cell, or the item has none, so the unit shrinks to an empty range
  // at pos.
  if (i >= s.size()) return Range{{fc, pos}, {fc, pos}};
  if (action == SELECT_WORD) {
    if (s[i].ch == ' ' || s[i].boundary) return Range{{fc, pos}, {fc, pos}};
    size_t a = i, b = i;
    while (a > 0 && !WordDelimiter(s, a - 1)) --a;
    while (b + 1 < s.size() && !WordDelimiter(s, b + 1)) ++b;
    // Positions are half-open, hence the + 1. In "say can't go" a point on the n gives a = 4 and b
    // = 8, the range 4 to 9.
    return Range{{fc, s[a].pos}, {fc, s[b].pos + 1}};
  }
  if (action == SELECT_SENTENCE) {
    // Walks back until the cell before is a boundary, or a space after a sentence end, then skips
    // leading quotes and spaces but never past the point. In "Hi. Go on." with the point at 7, the
    // start is 4.
    size_t a = i;
    while (a > 0 && !(s[a - 1].boundary || (a >= 2 && SentenceEndsAfter(s, a - 2) && s[a - 1].ch == ' '))) --a;
    while (a < i && !Alnum(s[a].ch)) ++a;
    size_t b = i;
    while (b < s.size() && !s[b].boundary && !SentenceEndsAfter(s, b)) ++b;
    // The closing punctuation belongs to the sentence and a boundary does not. If the cells run
    // out first, the sentence reaches to the item's last position.
    const int32_t end = b < s.size() ? (s[b].boundary ? s[b].pos : s[b].pos + 1) : item.positions;
    return Range{{fc, s[a].pos}, {fc, end}};
  }
  // Paragraph: from after the previous paragraph end to the next one, inclusive.
  size_t a = i;
  while (a > 0 && !s[a - 1].paraEnd) --a;
  size_t b = i;
  while (b < s.size() && !s[b].paraEnd) ++b;
  // With no earlier paragraph end the range starts at 0, not at the first cell, so objects ahead
  // of the text are included.
  return Range{{fc, a == 0 ? 0 : s[a].pos}, {fc, b < s.size() ? s[b].pos + 1 : item.positions}};
}

uint16_t TopicView::selectAt(int action, Point p, bool extend, bool draw) {
  std::optional<Range> unit;
  if (action == SELECT_ALL) {
    // Selecting all does not depend on the point. It starts at regionStart, or at the first
    // laid-out item if that is not set, and its end is not tied to the last item laid out.
    const RecordAddress start =
        regionStart != kNoAddress ? regionStart : ctx_.firstItem() >= 0 ? ctx_.item(ctx_.firstItem())->fc.address
                                                                        : kNoAddress;
    unit = Range{{start, 0}, {kNoAddress, kEndOfRegion}};
  } else {
    auto place = frameAt(p, true);
    if (!place) {
      clearSelection(draw);
      return VIEW_ERR_OUTSIDE;
    }
    const LayoutItem& item = *ctx_.item(place->item);
    bool over = false;
    const int x = p.x + hscroll;
    const int32_t pos = positionIn(item, item.frames[place->frame], x, &over);
    unit = unitAt(action, item, place->frame, pos, x);
  }
  // The old range has to be inverted before selection_ changes and the new one after, because a
  // second inversion of the same pixels is what restores them.
  if (draw && selection_) invertRange(*selection_);
  if (extend && anchor_) {
    // The anchor keeps its unit; the moving end takes the far side of the new one.
    const Range& a = *anchor_;
    const TextPosition aLo = Before(a.end, a.start) ? a.end : a.start;
    const TextPosition aHi = Before(a.end, a.start) ? a.start : a.end;
    const TextPosition uLo = Before(unit->end, unit->start) ? unit->end : unit->start;
    const TextPosition uHi = Before(unit->end, unit->start) ? unit->start : unit->end;
    // With the anchor unit at 10 to 15, a new unit at 20 to 24 gives 10 to 24. A new unit at 3 to
    // 6 gives start 15 and end 3, so the whole anchor unit stays selected in both directions.
    selection_ = Before(uLo, aLo) ? Range{aHi, uLo} : Range{aLo, uHi};
  } else {
    // Also reached when extending without an anchor; the new unit then becomes the anchor for
    // later extensions.
    anchor_ = unit;
    selection_ = unit;
  }
  if (draw && selection_) invertRange(*selection_);
  tellSelectedWindows();
  return 0;
}

void TopicView::clearSelection(bool draw) {
  if (draw && selection_) invertRange(*selection_);
  selection_.reset();
  anchor_.reset();
  tellSelectedWindows();
}

// Compares the embedded windows now in the selection with those told last time and messages only
// the ones that changed. A window counts as soon as its positions overlap the range.
void TopicView::tellSelectedWindows() {
  if (!windows) return;
  std::set<uint32_t> now;
  if (const auto s = selection())
    for (int i = ctx_.firstItem(); i >= 0; i = ctx_.item(i)->next) {
      const LayoutItem& item = *ctx_.item(i);
      for (const Frame& f : item.frames)
        if (f.type == FRAME_WINDOW && windows->get(f.handle) && Before({item.fc.address, f.charPos}, s->end) &&
            Before(s->start, {item.fc.address, f.lastPos + 1}))
          now.insert(f.handle);
    }
  platform::Colour white = platform::kWhite;
  for (const uint32_t w : selectedWindows_)
    if (!now.count(w)) windows->send(w, EW_SET_FOCUS, 0, &white);
  for (const uint32_t w : now)
    if (!selectedWindows_.count(w)) windows->send(w, EW_SET_FOCUS, 1, &white);
  // Stored after the messages, as both loops need the old set to find the differences.
  selectedWindows_ = std::move(now);
}

// A plain click leaves a range whose ends are equal; that is a caret position and does not count
// as a selection.
bool TopicView::HasSelection() const {
  return selection_ && (selection_->start.fc != selection_->end.fc || selection_->start.pos != selection_->end.pos);
}

std::optional<CopySelection> TopicView::selection() const {
  if (!HasSelection()) return std::nullopt;
  CopySelection s{selection_->start, selection_->end};
  if (Before(s.end, s.start)) std::swap(s.start, s.end);
  return s;
}

TopicView::SelectionState TopicView::selectionState() const {
  SelectionState s;
  if (anchor_) s.anchor = CopySelection{anchor_->start, anchor_->end};
  if (selection_) s.selection = CopySelection{selection_->start, selection_->end};
  return s;
}

// Restores the ends in the order they were saved, so a selection made backwards can still be
// extended. Nothing is inverted and no window is told here.
void TopicView::setSelectionState(const SelectionState& state) {
  anchor_.reset();
  selection_.reset();
  if (state.anchor) anchor_ = Range{state.anchor->start, state.anchor->end};
  if (state.selection) selection_ = Range{state.selection->start, state.selection->end};
}

bool TopicView::inSelection(const TextPosition& p) const {
  auto s = selection();
  return s && !Before(p, s->start) && Before(p, s->end);
}

// Toggles the range on the device; calling it twice with the same range and unchanged layout
// leaves the pixels as they were. An empty range does nothing.
void TopicView::invertRange(const Range& range) {
  CopySelection s{range.start, range.end};
  if (Before(s.end, s.start)) std::swap(s.start, s.end);
  if (!Before(s.start, s.end)) return;
  platform::Device& dev = device();
  for (int i = ctx_.firstItem(); i >= 0; i = ctx_.item(i)->next) {
    const LayoutItem& item = *ctx_.item(i);
    const RecordAddress fc = item.fc.address;
    const Point origin{-hscroll, item.y};
    // The line being inverted and the bottom of the line before it, which the inversion does
    // not reach above; frames of one line (a font change, a hotspot) share both.
    int lineBottom = INT_MIN, prevLineBottom = INT_MIN;
    for (size_t k = 0; k < item.frames.size(); ++k) {
      const Frame& f = item.frames[k];
      // Clips the range to this frame. The first FC counts from s.start.pos and the last up to
      // s.end.pos, FCs between them are taken whole, and INT_MAX or INT_MIN makes lo < hi fail for
      // FCs outside.
      const int32_t lo = std::max(f.charPos, fc == s.start.fc ? s.start.pos : (Before({fc, 0}, s.start) ? INT_MAX : 0));
      const int32_t hi = std::min(f.lastPos + 1, fc == s.end.fc ? s.end.pos : (Before(s.end, {fc, 0}) ? INT_MIN : INT_MAX));
      if (f.type == FRAME_TEXT) {
        // The line: text frames of this item whose extents reach this frame's middle.
        const int middle = f.y + f.height / 2;
        int top = f.y, bottom = f.bottom();
        for (const Frame& g : item.frames)
          if (g.type == FRAME_TEXT && g.y <= middle && g.bottom() > middle)
            top = std::min(top, g.y), bottom = std::max(bottom, g.bottom());
        if (top >= lineBottom) {
          prevLineBottom = lineBottom;
          lineBottom = bottom;
        }
        if (lo < hi) {
          const int left = f.x + textWidth(item, f, size_t(lo - f.charPos));
          const int right = f.x + textWidth(item, f, size_t(hi - f.charPos));
          dev.invertRect(Rect{left, std::max(top, prevLineBottom), right, bottom}.translated(origin.x, origin.y));
        }
      } else if (f.type == FRAME_PICTURE && lo < hi) {
        // A picture cannot be selected in part, so any overlap inverts its whole box.
        dev.invertRect(Rect{f.x, f.y, f.right(), f.bottom()}.translated(origin.x, origin.y));
      }
    }
  }
}

// ---- hotspot focus ----

TopicView::Focus TopicView::focusAt(int item, size_t frame) const {
  const LayoutItem& it = *ctx_.item(item);
  // The serial is stored with the index so that freed can later tell this item from another that
  // has taken over its slot.
  return {item, frame, it.frames[frame].hotspot, it.serial};
}

bool TopicView::freed(int item, uint64_t serial) const {
  const LayoutItem* it = ctx_.item(item);
  return !it || it->serial != serial;
}

// The context frees items on its own (scrolling, a new topic) and reuses their slots, and the
// hotspot counter restarts when all go: a focus or rectangles kept for a freed item would show
// on whatever took its place.
void TopicView::forgetFreed() {
  if (focus_.item >= 0 && freed(focus_.item, focus_.serial)) focus_ = {};
  // The three maps share the item index as key and are cleared together. Erasing returns the next
  // iterator, which keeps the walk valid.
  for (auto it = rectSerials_.begin(); it != rectSerials_.end();) {
    if (freed(it->first, it->second)) {
      rects_.erase(it->first);
      hitRects_.erase(it->first);
      it = rectSerials_.erase(it);
    } else {
      ++it;
    }
  }
}

uint32_t TopicView::focusedHotspot() {
  forgetFreed();
  return focus_.hotspot;
}

void TopicView::showAllHotspots(bool on) {
  // Switching either way drops the focus; embedded windows are told with 2 for on and 3 for off.
  showAll_ = on;
  focus_ = {};
  if (!windows) return;
  for (int i = ctx_.firstItem(); i >= 0; i = ctx_.item(i)->next)
    for (const Frame& f : ctx_.item(i)->frames)
      if (f.type == FRAME_WINDOW) windows->send(f.handle, EW_FOCUS, on ? 2 : 3);
}

bool TopicView::focusNext(bool forward, uint16_t* error) {
  forgetFreed();
  // Embedded windows take part as one stop each, moving their own focus inside while they can.
  auto windowOf = [&](int item, size_t frame) -> uint32_t {
    const Frame& f = ctx_.item(item)->frames[frame];
    return f.type == FRAME_WINDOW && windows && windows->get(f.handle) ? f.handle : 0;
  };
  auto accepts = [&](int item, size_t frame) {
    const uint32_t w = windowOf(item, frame);
    // Asking has an effect, as the window moves its own focus when it accepts. It is therefore
    // called last in the conditions below, only for a frame that would really be taken.
    return !w || windows->send(w, EW_FOCUS, forward ? 1 : 0) != 0;
  };
  std::vector<std::pair<int, size_t>> hot;  // every hot frame in window order
  for (int i = ctx_.firstItem(); i >= 0; i = ctx_.item(i)->next) {
    const LayoutItem& item = *ctx_.item(i);
    for (size_t k = 0; k < item.frames.size(); ++k)
      if (((item.frames[k].flags & FRAME_FLAG_HOT) || windowOf(i, k)) && Drawable(item.frames[k]) &&
          item.frames[k].hotspot)
        hot.emplace_back(i, k);
  }
  auto current = std::find(hot.begin(), hot.end(), std::make_pair(focus_.item, focus_.frame));
  const uint32_t fromWindow = current != hot.end() ? windowOf(current->first, current->second) : 0;
  // While the window can still move inside itself, focus_ stays on its frame and the call
  // succeeds.
  if (fromWindow && windows->send(fromWindow, EW_FOCUS, forward ? 1 : 0)) return true;  // still inside it
  std::optional<Focus> next;
  if (forward) {
    // A hotspot broken over several lines has several frames with one number, so frames with the
    // current number are passed over. Without a current frame the search starts at the first; it
    // does not wrap at the end.
    for (auto it = current == hot.end() ? hot.begin() : current + 1; it != hot.end(); ++it)
      if (ctx_.item(it->first)->frames[it->second].hotspot != focus_.hotspot && accepts(it->first, it->second)) {
        next = focusAt(it->first, it->second);
        break;
      }
  } else if (current != hot.end()) {
    // Going back meets the last frame of the previous hotspot first, so the walk goes on to that
    // hotspot's first frame before the focus is set.
    for (auto it = current; it != hot.begin();) {
      --it;
      if (ctx_.item(it->first)->frames[it->second].hotspot != focus_.hotspot && accepts(it->first, it->second)) {
        // Land on the first frame of that hotspot.
        const uint32_t h = ctx_.item(it->first)->frames[it->second].hotspot;
        while (it != hot.begin() && ctx_.item((it - 1)->first)->frames[(it - 1)->second].hotspot == h) --it;
        next = focusAt(it->first, it->second);
        break;
      }
    }
  } else if (!hot.empty()) {
    auto it = hot.end() - 1;
    const uint32_t h = ctx_.item(it->first)->frames[it->second].hotspot;
    while (it != hot.begin() && ctx_.item((it - 1)->first)->frames[(it - 1)->second].hotspot == h) --it;
    next = focusAt(it->first, it->second);
  }
  // The branch for going backwards without a focus chose its frame without asking the window, so
  // the question is put here. The other branches have already asked, and asking again would move
  // the window's focus twice.
  if (next && !forward && current == hot.end() && windowOf(next->item, next->frame) &&
      !accepts(next->item, next->frame))
    next.reset();
  // The window being left is told first, whether or not a new stop was found.
  if (fromWindow) windows->send(fromWindow, EW_SET_FOCUS, 0);
  if (!next) {
    // With the focus cleared, the next call starts again from the first or last hotspot, depending
    // on its direction.
    focus_ = {};
    if (error) *error = VIEW_ERR_NO_HOTSPOT;
    return false;
  }
  focus_ = *next;
  if (const uint32_t w = windowOf(next->item, next->frame)) windows->send(w, EW_SET_FOCUS, 1);
  return true;
}

// ---- highlights ----

void TopicView::setHighlights(std::vector<HighlightEntry> entries) {
  highlights_ = std::move(entries);
  rects_.clear();
  hitRects_.clear();
  rectSerials_.clear();
  // All rectangles depend on the entry list, so each laid-out item is worked out anew.
  for (int i = ctx_.firstItem(); i >= 0; i = ctx_.item(i)->next) applyHighlights(i);
}

const std::multimap<size_t, Rect>* TopicView::highlightsOf(int item) const {
  auto it = rects_.find(item);
  // Being const, this cannot call forgetFreed and checks the serial itself. The lookup with at()
  // finds its key because applyHighlights writes the serial before it adds rectangles.
  if (it == rects_.end() || freed(item, rectSerials_.at(item))) return nullptr;
  return &it->second;
}

void TopicView::applyHighlights(int index) {
  LayoutItem* item = ctx_.item(index);
  if (!item) return;
  rects_.erase(index);
  hitRects_.erase(index);
  // Recorded even when no hit falls in the item, so the entry always describes the item last
  // worked on at this index.
  rectSerials_[index] = item->serial;
  const uint32_t block = RecordBlock(item->fc.address);
  const uint32_t base = item->baseCount;
  // Windows keep their own highlights: they start over, and count the hits made on them.
  std::map<size_t, intptr_t> windowHits;
  if (windows)
    for (const Frame& f : item->frames)
      if (f.type == FRAME_WINDOW) windows->send(f.handle, EW_CLEAR_HIGHLIGHTS);
  for (size_t h = 0; h < highlights_.size(); ++h) {
    const HighlightEntry& e = highlights_[h];
    const uint32_t chars = e.address % 32768;
    // An address is block * 32768 + character count: 65636 is block 2, character 100. With a
    // baseCount of 80 the offset is 20, and a length of 5 makes last 24. A hit belongs only to the
    // item in which it starts.
    if (e.address / 32768 != block || chars < base || chars >= base + item->charCount || e.length == 0) continue;
    const int32_t offset = int32_t(chars - base);
    int32_t last = offset + e.length - 1;
    std::vector<std::pair<size_t, Rect>> rects;
    int32_t prevLast = -1;
    for (size_t k = 0; k < item->frames.size(); ++k) {
      const Frame& f = item->frames[k];
      if (!Drawable(f) || f.type == FRAME_BORDER) continue;
      if (f.lastPos < offset) continue;
      if (!rects.empty() || prevLast >= 0) {
        if (f.type != FRAME_TEXT) break;  // the walk goes on over text frames only
        // Widens the hit by the gap so that its length still counts characters. From 20 to 24,
        // with one frame ending at 22 and the next starting at 25, last becomes 26 and five
        // characters are covered.
        if (f.charPos > prevLast + 1) last += f.charPos - prevLast - 1;  // positions between frames do not count
      }
      if (f.charPos > last) break;
      if (f.type == FRAME_TEXT) {
        const int32_t a = std::max(offset, f.charPos), b = std::min(last, f.lastPos);
        const int left = f.x + textWidth(*item, f, size_t(a - f.charPos));
        // Position b is the last one covered, so its own width is included by the + 1.
        const int right = f.x + textWidth(*item, f, size_t(b - f.charPos + 1));
        rects.emplace_back(k, Rect{left, f.y, right, f.bottom() + 1});
        prevLast = f.lastPos;
      } else if (f.type == FRAME_WINDOW && windows && windows->get(f.handle)) {
        Rect r{};  // the window answers with the rectangle of its n-th highlight, client coordinates
        // The counter is kept per frame across all entries, so the second hit on the same window
        // asks for highlight 1.
        windows->send(f.handle, EW_HIGHLIGHT, windowHits[k]++, &r);
        if (!r.empty()) rects.emplace_back(k, r.translated(f.x, f.y));
        break;  // a hit on a window covers the window alone
      } else {
        rects.emplace_back(k, Rect{f.x, f.y, f.right(), f.bottom()});
        if (f.type == FRAME_WINDOW) break;  // a hit on a window covers the window alone
        prevLast = f.lastPos;
      }
    }
    // Rectangles of one hit on one line share their top and bottom.
    for (auto& [k, r] : rects) {
      int top = r.top, bottom = r.bottom;
      for (auto& [k2, r2] : rects)
        if (r2.top < bottom && r2.bottom > top) top = std::min(top, r2.top), bottom = std::max(bottom, r2.bottom);
      r.top = top, r.bottom = bottom;
    }
    for (auto& [k, r] : rects) {
      // The same rectangle is stored twice: by frame for drawHighlights, and by entry number for
      // highlightRect.
      rects_[index].emplace(k, r);
      hitRects_[index].emplace_back(h, r);
    }
  }
}

// Gives the window rectangle of hit n, using the first one stored for it. Without a source only
// laid-out items are searched; with one, neighbouring FCs are laid out until the hit's address is
// covered.
std::optional<Rect> TopicView::highlightRect(size_t n, FcSource* source) {
  if (n >= highlights_.size()) return std::nullopt;
  forgetFreed();
  // Addresses in (block, character count) order against an item's range of characters.
  const uint32_t address = highlights_[n].address;
  // Together with after, this tells on which side of an item the address lies; when both are false
  // the address is inside the item's characters.
  const auto before = [address](const LayoutItem& item) {
    const uint32_t block = RecordBlock(item.fc.address);
    return address / 32768 < block || (address / 32768 == block && address % 32768 < item.baseCount);
  };
  const auto after = [address](const LayoutItem& item) {
    const uint32_t block = RecordBlock(item.fc.address);
    return address / 32768 > block || (address / 32768 == block && address % 32768 >= item.baseCount + item.charCount);
  };
  for (;;) {
    for (int i = ctx_.firstItem(); i >= 0; i = ctx_.item(i)->next) {
      auto it = hitRects_.find(i);
      if (it == hitRects_.end()) continue;
      for (const auto& [h, r] : it->second)
        if (h == n) return r.translated(-hscroll, ctx_.item(i)->y);
    }
    if (!source || ctx_.firstItem() < 0) return std::nullopt;
    const LayoutItem& first = *ctx_.item(ctx_.firstItem());
    const LayoutItem& last = *ctx_.item(ctx_.lastItem());
    const bool up = before(first);
    if (!up && !after(last)) return std::nullopt;  // among the laid-out FCs, with no rectangle
    // One FC is added per round, next to the end that faces the address, and the loop then
    // searches again. Reaching the end of the source gives up.
    auto fc = source->adjacent(up ? first.fc : last.fc, up ? Direction::Backward : Direction::Forward);
    if (!fc) return std::nullopt;
    // Taken before LayOutFC changes the list, while first and last still name its ends.
    const int32_t edge = up ? first.y : last.y + last.height;
    const int index = LayOutFC(ctx_, std::move(*fc), up, false);
    if (index < 0) return std::nullopt;
    LayoutItem& added = *ctx_.item(index);
    // Joins the new item to the old edge without a gap: above, an edge of 0 and a height of 30
    // give y = -30; below, the item starts at the edge itself.
    added.y = up ? edge - added.height : edge;
    // Needed before the next round, which looks only at rectangles already stored.
    applyHighlights(index);
  }
}

}  // namespace tb::layout
