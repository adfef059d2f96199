// Text objects: paragraphs, lines and the run loop that breaks them.
//
// A line is filled by a loop of steps (a pending inline object, an inserted object, a run of
// text, or one command), each answering continue, break allowed, or an ending. Text is taken
// in whole units (non-spaces and the spaces after them) and measured in groups of at least
// 32 characters; the first group that does not fit is retried in halving sizes down to one
// unit. Every place a line may break saves the whole run state; a step that does not fit
// returns to the last saved state, drops the frames made after it and ends the line there.

#include <algorithm>
#include <cstring>
#include <optional>

#include "layout/object_layout.h"
#include "layout/text_shape.h"

namespace tb::layout {
namespace {

enum class Step { Continue, BreakAllowed, LineEnded, ParaEnded, TextEnded, Failed };

constexpr int kFirstGroupSize = 32;

struct PendingTab {
  bool active = false;
  uint16_t type = 0;
  int32_t stop = 0;
  size_t frameIndex = 0;
  int32_t start = 0;
};

struct SideObject {
  bool left = true;
  size_t frameFirst = 0, frameEnd = 0;
  int32_t width = 0, height = 0;
  int32_t charPos = 0, firstPos = 0;
  uint32_t hotspot = 0;
};
constexpr size_t kSideObjectBytes = 32;

// Everything a break point saves.
struct RunState {
  Running run;              // positions, hotspot, font, next inserted object
  size_t textOff = 0;       // in the text block
  size_t cmdOff = 0;        // in the command stream
  int32_t x = 0;
  size_t runStart = 0;      // the pending run
  uint32_t runCount = 0;
  int32_t runWidth = 0;
  int32_t runPos = 0;
  bool firstUnit = true;       // the line holds no complete unit yet
  bool lineHasContent = false;
  PendingTab tab;
  bool inlinePending = false;
  size_t inlineCmdOff = 0;
  bool holdsInline = false;
  uint32_t hotspotCounter = 0;
  size_t frameCount = 0, sideCount = 0;
};

bool IsBreakCommand(uint8_t c) {
  switch (c) {
    case CMD_LINE_BREAK: case CMD_PARA_END: case CMD_TAB: case CMD_LINE_END_EXTRA: case CMD_INLINE_OBJECT:
    case CMD_LEFT_OBJECT: case CMD_RIGHT_OBJECT: case CMD_SOFT_HYPHEN: case CMD_END:
      return true;
    default:
      return false;
  }
}

int32_t FloorDiv2(int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

class TextObjectLayout {
 public:
  TextObjectLayout(LayoutPass& pass, std::span<const uint8_t> commands, std::span<const uint8_t> text,
                   ParagraphFormat fmt, int32_t available, Running& run)
      : pass_(pass),
        ctx_(pass.ctx),
        cmds_(commands),
        text_(text),
        fmt_(std::move(fmt)),
        available_(available),
        outer_(run),
        sides_(ArrayRoom(kSideObjectBytes)) {
    st_.run = run;
    st_.run.hotspot = 0;
    st_.run.hotspotCmd = -1;
    st_.run.font = -1;
    const uint32_t base = pass.fcOffset(text.data());
    textBase_ = base >= pass.textBlockStart ? base - uint32_t(pass.textBlockStart) : 0;
    useShape_ = ctx_.shape.has_value() && pass.depth == 1;
  }

  bool run(ObjectResult* result) {
    const size_t firstFrame = pass_.frames.size();
    if (useShape_) {
      const int32_t top = ShapeTop(*ctx_.shape);
      if (top > 0) y_ = top;
    }
    Step r = Step::ParaEnded;
    while (r == Step::ParaEnded) {
      r = paragraph();
      if (r == Step::Failed) return false;
      if (r == Step::ParaEnded && atEndCommand()) {
        // An end directly after a paragraph end starts no paragraph.
        r = command();
        if (r == Step::Failed) return false;
        r = Step::TextEnded;
      }
    }
    int32_t right = 0, bottom = 0;
    bool any = false;
    for (size_t i = firstFrame; i < pass_.frames.size(); ++i) {
      const Frame& f = pass_.frames[i];
      if (f.marker()) continue;
      any = true;
      right = std::max(right, f.right());
      bottom = std::max(bottom, f.bottom());
    }
    if (active_) y_ = std::max({y_, activeBottom_, bottom});
    if (fmt_.alignment() == Alignment::Centred) right = std::max(right, baseRight());
    result->width = right;
    result->endY = y_;
    // The object reaches down to its final y where that is lower than its frames, so that an
    // empty paragraph keeps its height.
    result->height = std::max(any ? bottom + fmt_.spaceAfter : 0, y_);
    result->textUsed = std::min(st_.textOff, text_.size());
    outer_.pos = st_.run.pos;
    outer_.firstPos = st_.run.firstPos;
    outer_.insertedNext = st_.run.insertedNext;
    return true;
  }

 private:
  int32_t baseRight() const { return available_ - fmt_.rightIndent - fmt_.borderRight(); }

  bool atEndCommand() const {
    return st_.textOff < text_.size() && text_[st_.textOff] == 0 && st_.cmdOff < cmds_.size() &&
           cmds_[st_.cmdOff] == CMD_END && !st_.inlinePending && !insertedDue();
  }

  // --- paragraphs and lines -------------------------------------------------------------

  Step paragraph() {
    const int32_t paraFirstPos = st_.run.pos;
    const size_t paraFirstFrame = pass_.frames.size();
    y_ += fmt_.spaceBefore;
    const int32_t borderTop = y_;
    y_ += fmt_.borderTop();
    const int32_t linesTop = y_;
    Step r = Step::LineEnded;
    for (bool first = true; r == Step::LineEnded; first = false) {
      leftIndent_ = fmt_.leftIndent;
      rightLimit_ = baseRight();
      if (active_ && !activeLeft_) rightLimit_ = std::min(rightLimit_, activeLimit_);
      if (useShape_ && !applyShape(lineHeightEstimate())) {
        r = Step::TextEnded;
        break;
      }
      takeSideObject();
      int32_t x = leftIndent_ + fmt_.borderLeft();
      if (active_ && activeLeft_) x += activeWidth_;
      if (first) x += fmt_.firstIndent;
      const int32_t top = y_;
      r = line(x);
      if (r == Step::Failed) return r;
      if (active_ && emptyLine_ && !useShape_) {
        // Nothing fits beside the side object: every line until it ends is the same empty
        // line, so they are taken at once.
        const int32_t h = y_ - top;
        if (h <= 0) {
          active_ = false;  // no line would ever get past it
        } else if (activeBottom_ >= y_) {
          y_ += int32_t((int64_t(activeBottom_ - y_) / h + 1) * h);
        }
      }
      if (active_ && activeBottom_ < y_) active_ = false;
    }
    if (pass_.display() && y_ == linesTop && r != Step::TextEnded) y_ += ctx_.fontLineHeight(std::max(st_.run.font, 0));
    if (fmt_.hasBorder) {
      Frame b;
      b.type = FRAME_BORDER;
      b.x = fmt_.leftIndent + std::min(fmt_.firstIndent, 0);
      b.y = borderTop;
      int32_t right = baseRight();
      for (size_t i = paraFirstFrame; i < pass_.frames.size(); ++i)
        if (!pass_.frames[i].marker()) right = std::max(right, pass_.frames[i].right());
      b.width = right + fmt_.borderRight() - b.x;
      b.height = y_ - borderTop + fmt_.borderBottom();
      b.border = fmt_.border;
      b.firstPos = b.charPos = paraFirstPos;
      b.lastPos = st_.run.pos - 1;
      if (!pass_.frames.push(b)) return Step::Failed;
      y_ += fmt_.borderBottom();
    }
    y_ += fmt_.spaceAfter;
    return r;
  }

  // The height a line is expected to take, for the layout shape.
  int32_t lineHeightEstimate() {
    return pass_.display() ? ctx_.fontLineHeight(std::max(st_.run.font, 0)) : 0;
  }

  // Narrows the line to the shape at y_ for a line of height h; false below the shape.
  bool applyShape(int32_t h) {
    auto edges = ShapeEdges(*ctx_.shape, y_, h);
    if (!edges) return false;
    leftIndent_ = std::max(leftIndent_, edges->left);
    rightLimit_ = std::min(rightLimit_, edges->right);
    return true;
  }

  // At a line start with no side object active, the oldest pending one takes its place.
  void takeSideObject() {
    if (active_ || sideTaken_ >= sides_.size()) return;
    const SideObject& s = sides_[sideTaken_++];
    bool left = s.left;
    int32_t x = 0;
    if (!left) {
      const int32_t edge = rightLimit_ - s.width;
      if (edge >= 10) {
        x = edge;
        rightLimit_ = edge - 10;
        activeLimit_ = rightLimit_;
      } else {
        left = true;
      }
    }
    if (left) x = fmt_.leftIndent + std::min(fmt_.firstIndent, 0) + fmt_.borderLeft();
    for (size_t i = s.frameFirst; i < s.frameEnd && i < pass_.frames.size(); ++i) {
      Frame& f = pass_.frames[i];
      if (f.marker()) continue;
      f.x += x;
      f.y += y_;
    }
    active_ = true;
    activeLeft_ = left;
    activeWidth_ = s.width;
    activeBottom_ = y_ + s.height;
  }

  Step line(int32_t x) {
    lineTop_ = y_;
    lineStart_ = pass_.frames.size();
    lineExtra_ = 0;
    lineMaxFont_ = 0;
    st_.x = x;
    st_.firstUnit = true;
    st_.lineHasContent = false;
    st_.holdsInline = false;
    saveBreak(st_);  // the line start is the first break point
    const RunState start = st_;
    Step r = runLoop();
    if (r == Step::Failed) return r;
    emptyLine_ = r == Step::LineEnded && pass_.frames.size() == lineStart_ && st_.runCount == 0 &&
                 st_.textOff == start.textOff && st_.cmdOff == start.cmdOff && st_.run.pos == start.run.pos &&
                 st_.inlinePending == start.inlinePending && st_.run.insertedNext == start.run.insertedNext;
    if (!flush()) return Step::Failed;
    resolveTab();
    finishLine(r);
    return r;
  }

  void finishLine(Step ending) {
    int32_t a = 0, d = 0;
    auto onLine = [](const Frame& f) { return (f.flags & FRAME_FLAG_ON_LINE) && !f.side && !f.marker(); };
    for (size_t i = lineStart_; i < pass_.frames.size(); ++i) {
      const Frame& f = pass_.frames[i];
      if (!onLine(f)) continue;
      a = std::max(a, f.ascent);
      d = std::max(d, f.height - f.ascent);
    }
    for (size_t i = lineStart_; i < pass_.frames.size(); ++i) {
      Frame& f = pass_.frames[i];
      if (onLine(f)) f.y = lineTop_ + a - f.ascent;
    }
    int32_t h = fmt_.lineSpacing >= 0 || st_.holdsInline ? std::max(fmt_.lineSpacing, a + d + lineExtra_)
                                                          : -fmt_.lineSpacing;
    if (fmt_.alignment() != Alignment::Left) {
      for (size_t i = pass_.frames.size(); i-- > lineStart_;) {
        Frame& f = pass_.frames[i];
        if (f.type == FRAME_TEXT && !f.side) {
          if (!f.inserted) trimTrailingSpaces(f);
          break;
        }
      }
      std::optional<int32_t> lineEnd;
      for (size_t i = pass_.frames.size(); i-- > lineStart_;)
        if (onLine(pass_.frames[i])) {
          lineEnd = pass_.frames[i].right();
          break;
        }
      if (lineEnd) {
        const int32_t diff = rightLimit_ - *lineEnd;
        if (diff >= 0) {
          const int32_t shift = fmt_.alignment() == Alignment::Centred ? diff / 2 : diff;
          for (size_t i = lineStart_; i < pass_.frames.size(); ++i)
            if (onLine(pass_.frames[i])) pass_.frames[i].x += shift;
        }
      }
    }
    if (h == 0 && ending != Step::TextEnded && pass_.display()) h = ctx_.fontLineHeight(std::max(st_.run.font, 0));
    y_ += h;
  }

  void trimTrailingSpaces(Frame& f) {
    const uint32_t local = f.textOffset - textBase_;
    if (f.textOffset < textBase_ || local > text_.size() || f.count > text_.size() - local) return;
    uint32_t n = f.count;
    while (n > 0 && text_[local + n - 1] == ' ') --n;
    if (n == f.count) return;
    f.lastPos -= int32_t(f.count - n);
    f.count = n;
    if (pass_.display()) {
      ctx_.SelectFont(f.font);
      f.width = ctx_.MeasureText(text_.subspan(local, n));
    }
  }

  // --- the run loop -----------------------------------------------------------------------

  Step runLoop() {
    for (;;) {
      Step r;
      bool scanned = false;
      if (st_.inlinePending) {
        r = placeInline();
      } else if (insertedDue()) {
        r = placeInserted();
      } else if (st_.textOff < text_.size() && text_[st_.textOff] != 0) {
        r = scanText();
        scanned = true;
      } else {
        r = command();
      }
      if (r != Step::Continue && r != Step::BreakAllowed) return r;
      if (!scanned) {
        // The scanner tests its groups itself; every other step is tested here.
        if (!misfitAllowed() && st_.x + st_.runWidth > rightLimit_) {
          restore();
          return Step::LineEnded;
        }
        if (r == Step::BreakAllowed) recordBreak(st_);
        if (sideTaken_ < sides_.size() && !active_ && nothingOnLine()) return Step::LineEnded;
      }
    }
  }

  bool misfitAllowed() const {
    return pass_.extraction || fmt_.noWrap() || (st_.firstUnit && !active_);
  }

  bool nothingOnLine() const {
    for (size_t i = lineStart_; i < pass_.frames.size(); ++i)
      if (!pass_.frames[i].side) return false;
    return st_.runCount == 0;
  }

  void saveBreak(const RunState& s) {
    brk_ = s;
    brk_.frameCount = pass_.frames.size();
    brk_.sideCount = sides_.size();
    brk_.hotspotCounter = ctx_.hotspotCounter;
  }

  // Saves `s` as the last break point; content before it ends the line's first unit.
  void recordBreak(RunState s) {
    if (s.lineHasContent) {
      s.firstUnit = false;
      st_.firstUnit = false;
    }
    saveBreak(s);
  }

  void restore() {
    pass_.frames.truncate(brk_.frameCount);
    sides_.truncate(brk_.sideCount);
    ctx_.hotspotCounter = brk_.hotspotCounter;
    st_ = brk_;
    // A line broken right after an optional hyphen (nothing taken since) shows the hyphen.
    if (pass_.frames.size() > lineStart_ && st_.runCount == 0) {
      Frame& m = pass_.frames.back();
      if (m.type == FRAME_MARK_SOFT_HYPHEN && m.count == 1) {
        Frame& t = m;
        t.type = FRAME_TEXT;
        t.flags = (t.flags & FRAME_FLAG_HOT) | FRAME_FLAG_ON_LINE;
        t.x = st_.x;
        t.font = st_.run.font;
        if (pass_.display()) {
          const SelectedFont& font = ensureFont();
          const uint32_t local = t.textOffset - textBase_;
          t.width = local < text_.size() ? ctx_.MeasureText(text_.subspan(local, 1)) : 0;
          t.ascent = font.ascent();
          t.height = font.lineHeight();
        }
        st_.x += t.width;
      }
    }
  }

  const SelectedFont& ensureFont() { return ctx_.SelectFont(st_.run.font); }

  int32_t measure(size_t start, size_t count) {
    if (pass_.extraction || count == 0) return 0;
    ensureFont();
    return ctx_.MeasureText(text_.subspan(start, count));
  }

  // Makes the pending run a text frame; x moves past its width in any case.
  bool flush() {
    if (st_.runCount > 0) {
      Frame f;
      f.type = FRAME_TEXT;
      f.flags = FRAME_FLAG_ON_LINE;
      f.x = st_.x;
      f.width = st_.runWidth;
      if (pass_.display()) {
        const SelectedFont& font = ensureFont();
        f.ascent = font.ascent();
        f.height = font.lineHeight();
      }
      f.firstPos = st_.run.firstPos;
      f.charPos = st_.runPos;
      f.lastPos = st_.runPos + int32_t(st_.runCount) - 1;
      f.textOffset = textBase_ + uint32_t(st_.runStart);
      f.count = st_.runCount;
      f.font = st_.run.font;
      if (!AddFrame(pass_, f, st_.run)) return false;
      st_.run.firstPos = f.lastPos + 1;
    }
    st_.x += st_.runWidth;
    st_.runWidth = 0;
    st_.runCount = 0;
    return true;
  }

  // A marker (and in extraction mode its copy frame) carrying the positions given.
  bool addMarker(uint8_t type, int32_t charPos, int32_t lastPos, uint8_t copyType = 0, bool copyFirst = false) {
    Frame m;
    m.type = type;
    m.firstPos = st_.run.firstPos;
    m.charPos = charPos;
    m.lastPos = lastPos;
    Frame copy = m;
    copy.type = copyType;
    const bool withCopy = copyType && pass_.extraction;
    if (withCopy && copyFirst && !AddFrame(pass_, copy, st_.run)) return false;
    if (!AddFrame(pass_, m, st_.run)) return false;
    if (withCopy && !copyFirst && !AddFrame(pass_, copy, st_.run)) return false;
    st_.run.firstPos = lastPos + 1;
    return true;
  }

  void resolveTab() {
    if (!st_.tab.active) return;
    st_.tab.active = false;
    const int32_t end = st_.x;
    const int32_t amount =
        st_.tab.type == 1 ? st_.tab.stop - end : st_.tab.stop - FloorDiv2(st_.tab.start + end);
    if (amount <= 0) return;
    for (size_t i = st_.tab.frameIndex; i < pass_.frames.size(); ++i) {
      Frame& f = pass_.frames[i];
      if (!f.marker() && !f.side) f.x += amount;
    }
    st_.x = end + amount;
  }

  // --- text -------------------------------------------------------------------------------

  bool insertedDue() const {
    return st_.run.insertedNext < pass_.inserted.size() &&
           pass_.inserted[st_.run.insertedNext]->position <= st_.run.pos;
  }

  // Whether measuring a longer run may add the new part's width to the old one (with the
  // kerning of the pair where they meet): per-character widths are known.
  bool isAdditive() {
    if (pass_.extraction) return true;
    return ensureFont().cached->hasWidths;
  }

  // The width the run gains by the `taken` characters that follow its first `before` ones.
  int32_t measureMore(size_t start, size_t before, size_t taken) {
    if (pass_.extraction) return 0;
    int32_t w = measure(start + before, taken);
    const KerningTable& kerning = ctx_.current().cached->kerning;
    if (before > 0 && taken > 0 && !kerning.empty())
      w += kerning.amount(text_[start + before - 1], text_[start + before]);
    return w;
  }

  Step scanText() {
    st_.runStart = st_.textOff;
    st_.runPos = st_.run.pos;
    st_.runCount = 0;
    st_.runWidth = 0;
    size_t stop = nextNul(st_.textOff);
    if (st_.run.insertedNext < pass_.inserted.size()) {
      const int64_t ahead = int64_t(pass_.inserted[st_.run.insertedNext]->position) - st_.run.pos;
      if (ahead > 0 && uint64_t(ahead) < stop - st_.textOff) stop = st_.textOff + size_t(ahead);
    }
    const bool additive = isAdditive();
    int size = kFirstGroupSize;
    bool narrowing = false;
    for (;;) {
      const RunState groupStart = st_;
      int units = 0;
      do {
        while (st_.textOff < stop && text_[st_.textOff] != ' ') ++st_.textOff;
        while (st_.textOff < stop && text_[st_.textOff] == ' ') ++st_.textOff;
        ++units;
      } while (st_.textOff < stop && size > 0 && st_.textOff - groupStart.textOff < size_t(size));
      const size_t taken = st_.textOff - groupStart.textOff;
      st_.runCount += uint32_t(taken);
      st_.run.pos += int32_t(taken);
      st_.lineHasContent = true;
      st_.runWidth = additive ? groupStart.runWidth + measureMore(st_.runStart, groupStart.runCount, taken)
                              : measure(st_.runStart, st_.runCount);
      const bool atStop = st_.textOff >= stop;
      const bool fits = pass_.extraction || fmt_.noWrap() || (units == 1 && st_.firstUnit && !active_) ||
                        st_.x + st_.runWidth <= rightLimit_;
      if (fits) {
        recordScanBreak(atStop, stop);
        if (atStop) return Step::Continue;
        if (size == 0) return Step::LineEnded;  // ends at the break just recorded
        if (narrowing) size /= 2;
        continue;
      }
      if (size == 0) {
        restore();
        return Step::LineEnded;
      }
      st_ = groupStart;
      size /= 2;
      narrowing = true;
    }
  }

  // The first NUL at or after `from` (or the end of the text). Lines of one long run look for
  // the same NUL again and again; the last answer holds for every offset up to it.
  size_t nextNul(size_t from) {
    if (!nulKnown_ || from < nulFrom_ || from > nulAt_) {
      const void* p = from < text_.size() ? std::memchr(text_.data() + from, 0, text_.size() - from) : nullptr;
      nulAt_ = p ? size_t(static_cast<const uint8_t*>(p) - text_.data()) : text_.size();
      nulFrom_ = from;
      nulKnown_ = true;
    }
    return nulAt_;
  }

  // The break state a fitting group leaves: at its end after spaces or before a command that
  // breaks; before any other command after the last space inside the run, if there is one.
  void recordScanBreak(bool atStop, size_t stop) {
    const bool atCommand = atStop && stop < text_.size() && text_[stop] == 0;
    if (!atCommand) {
      recordBreak(st_);
      return;
    }
    if (st_.cmdOff < cmds_.size() && IsBreakCommand(cmds_[st_.cmdOff])) {
      recordBreak(st_);
      return;
    }
    size_t space = st_.textOff;
    while (space > st_.runStart && text_[space - 1] != ' ') --space;
    if (space == st_.runStart) return;  // no space: glued to what follows
    if (space == st_.textOff) {
      recordBreak(st_);
      return;
    }
    RunState s = st_;
    s.textOff = space;
    s.runCount = uint32_t(space - s.runStart);
    s.run.pos = s.runPos + int32_t(s.runCount);
    s.runWidth = measure(s.runStart, s.runCount);
    recordBreak(s);
  }

  // --- objects ----------------------------------------------------------------------------

  // Lays a nested object out at the line's x and hangs it on the baseline.
  Step placeOnLine(std::span<const uint8_t> object, std::span<const uint8_t> text, bool inserted) {
    Running& run = st_.run;
    const uint32_t hotspot = run.hotspot;
    const int32_t hotspotCmd = run.hotspotCmd;
    const int32_t pos = run.pos;
    ObjectResult res;
    if (!LayOutObject(pass_, object, text, available_, {st_.x, 0}, run, &res)) return Step::Failed;
    run.hotspot = hotspot;
    run.hotspotCmd = hotspotCmd;
    for (size_t i = res.frameFirst; i < res.frameEnd; ++i) {
      Frame& f = pass_.frames[i];
      if (f.marker()) continue;
      f.ascent = res.height - f.y;
      f.flags |= FRAME_FLAG_ON_LINE;
      if (inserted) {
        f.hotspotCmd = -1;
        f.inserted = true;
      } else if (hotspot && (f.type == FRAME_PICTURE || f.type == FRAME_WINDOW)) {
        f.flags |= FRAME_FLAG_HOT;
        f.hotspot = hotspot;
        f.hotspotCmd = hotspotCmd;
      }
    }
    if (inserted) run.pos = pos;  // an inserted object is not part of the FC's text
    run.firstPos = run.pos;
    if (!inserted) st_.textOff += res.textUsed;
    st_.x += res.width;
    st_.holdsInline = true;
    st_.lineHasContent = true;
    return Step::Continue;
  }

  Step placeInline() {
    st_.inlinePending = false;
    return placeOnLine(cmds_.subspan(st_.inlineCmdOff), text_.subspan(st_.textOff), false);
  }

  Step placeInserted() {
    const InsertedObject* o = pass_.inserted[st_.run.insertedNext++];
    if (!flush()) return Step::Failed;
    const auto* t = reinterpret_cast<const uint8_t*>(o->text.data());
    return placeOnLine(o->object, std::span<const uint8_t>(t, o->text.size()), true);
  }

  // A left or right object: laid out now at (0, 0), placed at the next line start.
  Step layOutSideObject(bool left, std::span<const uint8_t> object) {
    Running& run = st_.run;
    const uint32_t hotspot = run.hotspot;
    const int32_t hotspotCmd = run.hotspotCmd;
    SideObject s;
    s.left = left;
    s.charPos = run.pos;
    s.firstPos = run.firstPos;
    s.hotspot = hotspot;
    ObjectResult res;
    if (!LayOutObject(pass_, object, text_.subspan(st_.textOff), available_, {0, 0}, run, &res)) return Step::Failed;
    run.hotspot = hotspot;
    run.hotspotCmd = hotspotCmd;
    run.firstPos = run.pos;
    st_.textOff += res.textUsed;
    for (size_t i = res.frameFirst; i < res.frameEnd; ++i) {
      Frame& f = pass_.frames[i];
      f.side = true;
      if (hotspot && (f.type == FRAME_PICTURE || f.type == FRAME_WINDOW)) {
        f.flags |= FRAME_FLAG_HOT;
        f.hotspot = hotspot;
        f.hotspotCmd = hotspotCmd;
      }
    }
    s.frameFirst = res.frameFirst;
    s.frameEnd = res.frameEnd;
    s.width = res.width;
    s.height = res.height;
    if (!sides_.push(s)) return Step::Failed;
    return Step::LineEnded;
  }

  // --- commands ---------------------------------------------------------------------------

  Step command() {
    if (st_.textOff >= text_.size() || st_.cmdOff >= cmds_.size()) return Step::TextEnded;  // damaged
    const uint8_t c = cmds_[st_.cmdOff];
    const size_t at = st_.cmdOff;
    const auto rest = cmds_.subspan(at + 1);
    const bool isObject = c == CMD_INLINE_OBJECT || c == CMD_LEFT_OBJECT || c == CMD_RIGHT_OBJECT;
    size_t argSize = 0;
    if (isObject) {
      auto o = ReadObject(rest);
      if (!o) return Step::TextEnded;
      argSize = o->totalSize();
    } else {
      auto n = CommandArgumentSize(c, rest);
      if (!n) return Step::TextEnded;
      argSize = *n;
    }
    ByteCursor arg(rest.first(argSize));
    const int32_t p = st_.run.pos;
    beforeFlush(c, p);
    if (!flush()) return Step::Failed;
    st_.cmdOff = at + 1 + argSize;
    ++st_.textOff;  // the command's NUL
    if (!isObject) st_.run.pos += 1;

    switch (c) {
      case CMD_VFLD: case CMD_DTYPE: case CMD_SEARCH_MARK:
        return Step::Continue;
      case CMD_FONT:
        return fontCommand(arg.u16());
      case CMD_LINE_BREAK:
        return addMarker(FRAME_MARK_LINE_BREAK, p, p, FRAME_COPY_LINE_BREAK) ? Step::LineEnded : Step::Failed;
      case CMD_PARA_END:
        return addMarker(FRAME_MARK_PARA_END, p, p, FRAME_COPY_PARA_END) ? Step::ParaEnded : Step::Failed;
      case CMD_TAB:
        return tabCommand(p);
      case CMD_LINE_END_EXTRA:
        lineExtra_ = arg.u16();
        return addMarker(FRAME_MARK_LINE_END_EXTRA, p, p) ? Step::LineEnded : Step::Failed;
      case CMD_INLINE_OBJECT:
        st_.inlinePending = true;
        st_.inlineCmdOff = at + 1;
        return Step::BreakAllowed;
      case CMD_LEFT_OBJECT: case CMD_RIGHT_OBJECT:
        return layOutSideObject(c == CMD_LEFT_OBJECT, rest.first(argSize));
      case CMD_HOTSPOT_END:
        st_.run.hotspot = 0;
        st_.run.hotspotCmd = -1;
        return Step::Continue;
      case CMD_NBSP:
        return addMarker(FRAME_MARK_NBSP, p, p, FRAME_COPY_NBSP) ? Step::Continue : Step::Failed;
      case CMD_SOFT_HYPHEN:
        return softHyphenCommand(p);
      case CMD_END:
        return addMarker(FRAME_MARK_END, p, p, FRAME_COPY_TOPIC_END) ? Step::TextEnded : Step::Failed;
      default:
        // A hotspot start: the next number of the window's counter.
        st_.run.hotspot = ++ctx_.hotspotCounter;
        st_.run.hotspotCmd = int32_t(pass_.textBlockStart) - int32_t(pass_.fcOffset(cmds_.data() + at));
        return Step::Continue;
    }
  }

  Step fontCommand(uint16_t font) {
    st_.run.font = font;
    if (pass_.extraction) return Step::Continue;
    const SelectedFont& f = ensureFont();
    const int32_t h = f.lineHeight();
    if (h > lineMaxFont_) {
      lineMaxFont_ = h;
      // A taller font must still fit inside the shape down to the new line bottom.
      if (useShape_) {
        auto edges = ShapeEdges(*ctx_.shape, lineTop_, h);
        if (!edges) return Step::LineEnded;
        rightLimit_ = std::min(rightLimit_, edges->right);
      }
    }
    return Step::Continue;
  }

  Step tabCommand(int32_t p) {
    resolveTab();
    if (!addMarker(FRAME_MARK_TAB, p, p, FRAME_COPY_TAB, true)) return Step::Failed;
    int32_t stop = 0;
    uint16_t type = 0;
    bool found = false;
    for (const auto& t : fmt_.tabs)
      if (t.position > st_.x) {
        stop = t.position;
        type = t.type;
        found = true;
        break;
      }
    if (!found) {
      const int32_t interval = fmt_.tabInterval;
      stop = interval > 0 ? interval * (st_.x / interval + 1) : st_.x;
    }
    if (stop > rightLimit_ && !fmt_.noWrap()) return Step::LineEnded;
    if (type == 0) {
      st_.x = stop;
    } else {
      st_.tab = PendingTab{true, type, stop, pass_.frames.size(), st_.x};
    }
    return Step::BreakAllowed;
  }

  // Before the flush: the space of a non-breaking space joins the pending run's width (the
  // frame gets the width, not the character); an optional hyphen leaves the run, taking its
  // position with it, and waits in the marker in case the line breaks there.
  void beforeFlush(uint8_t c, int32_t p) {
    if (c == CMD_NBSP) {
      if (pass_.display()) {
        static constexpr uint8_t kSpace[1] = {' '};
        ensureFont();
        st_.runWidth += ctx_.MeasureText(kSpace);
      }
    } else if (c == CMD_SOFT_HYPHEN) {
      hyphen_ = st_.runCount > 0 && st_.runStart + st_.runCount == st_.textOff;
      if (hyphen_) {
        hyphenOffset_ = textBase_ + uint32_t(st_.textOff - 1);
        hyphenPos_ = p - 1;
        st_.runCount -= 1;
        st_.runWidth = measure(st_.runStart, st_.runCount);
      }
    }
  }

  Step softHyphenCommand(int32_t p) {
    if (!addMarker(FRAME_MARK_SOFT_HYPHEN, hyphen_ ? hyphenPos_ : p, p)) return Step::Failed;
    if (hyphen_) {
      pass_.frames.back().textOffset = hyphenOffset_;
      pass_.frames.back().count = 1;
    }
    return Step::BreakAllowed;
  }

  LayoutPass& pass_;
  LayoutContext& ctx_;
  std::span<const uint8_t> cmds_;
  std::span<const uint8_t> text_;
  ParagraphFormat fmt_;
  int32_t available_;
  Running& outer_;
  uint32_t textBase_ = 0;
  bool useShape_ = false;

  RunState st_;
  RunState brk_;
  int32_t y_ = 0;
  int32_t leftIndent_ = 0, rightLimit_ = 0;
  int32_t lineTop_ = 0;
  size_t lineStart_ = 0;
  int32_t lineExtra_ = 0;
  int32_t lineMaxFont_ = 0;
  bool emptyLine_ = false;  // the last line took nothing
  bool nulKnown_ = false;  // no NUL between nulFrom_ and nulAt_ (a NUL or the end)
  size_t nulFrom_ = 0, nulAt_ = 0;

  bool hyphen_ = false;
  uint32_t hyphenOffset_ = 0;
  int32_t hyphenPos_ = 0;

  BoundedArray<SideObject> sides_;
  size_t sideTaken_ = 0;
  bool active_ = false, activeLeft_ = false;
  int32_t activeWidth_ = 0, activeBottom_ = 0, activeLimit_ = 0;
};

}  // namespace

bool LayOutTextObject(LayoutPass& pass, const ObjectSpan& object, std::span<const uint8_t> text,
                      int32_t availableWidth, Running& run, ObjectResult* result) {
  ByteCursor c(object.data);
  ParagraphFormat fmt;
  if (!ReadParagraphFormat(c, &fmt)) return true;  // damaged: nothing to lay out
  fmt.scale(pass.ctx.dpiX(), pass.ctx.dpiY(), pass.ctx.settings().zoom);
  TextObjectLayout layout(pass, c.rest(), text, std::move(fmt), availableWidth, run);
  return layout.run(result);
}

}  // namespace tb::layout
