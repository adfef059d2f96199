/*
 * Shows a topic in two stacked panes, a heading region and a scrolling region, each with its own
 * display object on one shared title. ShowTopic drives the work: both panes load the address,
 * layOut divides the height, highlights and scroll bars follow, and the owner's callback comes
 * last. Clicks travel from a pane to the panel, which asks the owner's callback before it jumps or
 * opens a popup. A popup is the same class with a borrowed title, no scroll bars and its own
 * layout. Display objects must go before the title, and a highlight list must be detached before
 * it is freed.
 */
#include "views/topic_panel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

#include "platform/qt/qt_clipboard.h"
#include "platform/ui_services.h"
#include "views/cursors.h"

namespace tb::views {
namespace {

constexpr int kKerningThreshold = 100;
// Limits in bytes, applied by Cut to what the engine returns.
constexpr int kMaxTitle = 255, kMaxSelectedText = 1023;

// The text keeps this many pixels from the pane's left and right borders: a popup is its
// content's width plus 8, that is two 1-pixel borders and this margin on either side.
constexpr int kTextMargin = 3;

// The rectangle a display lays its text out in, inside a client area of that size.
platform::Rect TextRect(int width, int height) {
  // The right edge never falls left of the left one: a width of 394 gives 3 to 391, while a width
  // of 2 gives the empty span 3 to 3 instead of a negative one.
  return {kTextMargin, 0, std::max(kTextMargin, width - kTextMargin), height};
}

// A missing text becomes an empty string, so callers cannot tell it from a text that is empty.
std::string Cut(std::optional<std::string> text, size_t limit) {
  if (!text) return {};
  if (text->size() > limit) text->resize(limit);
  return std::move(*text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CTopicRegionWnd

CTopicRegionWnd::CTopicRegionWnd(CTopicPanel& panel, Title* title, int regionKind, bool scrollBars)
    : QFrame(&panel), panel_(panel), title_(title), region_(regionKind) {
  setObjectName(QString::number(regionKind == DISPLAY_REGION_SCROLLING ? kScrollingPaneId : kNonScrollingPaneId));
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(pal);
  // The heading pane and popups pass false and keep both bar pointers null; other methods test
  // hbar_ to learn which sort of pane this is.
  if (scrollBars) {
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_->setObjectName(QStringLiteral("HScroll"));
    vbar_->setObjectName(QStringLiteral("VScroll"));
    // The bars never take the focus, so using them leaves the keyboard with the canvas or the
    // query box.
    hbar_->setFocusPolicy(Qt::NoFocus);
    vbar_->setFocusPolicy(Qt::NoFocus);
    for (auto [bar, vertical] : {std::pair{hbar_, false}, std::pair{vbar_, true}}) {
      bar->setRange(0, 0);
      connect(bar, &QScrollBar::actionTriggered, this,
              [this, bar, vertical](int action) { onBarAction(bar, vertical, action); });
      // The content moves when the thumb is let go, as one jump to its position; during the drag
      // just the thumb moves.
      connect(bar, &QScrollBar::sliderReleased, this, [this, bar, vertical] {
        if (vertical) vScroll(DISPLAY_SCROLL_TO, bar->sliderPosition());
        else hScroll(DISPLAY_SCROLL_TO, bar->sliderPosition());
      });
    }
  }
  uint16_t error = 0;
  display_ = DisplayCreate(title, &error);
  // Without a display object the pane has no window: the other pane still works.
  if (!display_) return;
  window_ = std::make_unique<platform::QtWindow>(this);
  QWidget* c = window_->widget();
  c->setObjectName(QStringLiteral("Canvas"));
  // Without tracking Qt reports moves only while a button is down, and the cursor would not change
  // over hotspots.
  c->setMouseTracking(true);
  c->setFocusPolicy(Qt::StrongFocus);
  // The pane handles the canvas's mouse and wheel events in its own eventFilter, so the canvas
  // needs no class of its own.
  c->installEventFilter(this);
  window_->setPaintHandler([this](platform::Device& device, const platform::Rect& update) { paint(device, update); });
  DisplayAttachWindow(display_.get(), window_.get(), &error);
  DisplaySetKerningThreshold(display_.get(), kKerningThreshold);
  DisplaySetScrollable(display_.get(), scrollBars, scrollBars);
  placeCanvas();
}

CTopicRegionWnd::~CTopicRegionWnd() {
  // The display object goes before the window it draws in.
  display_.reset();
  window_.reset();
}

QWidget* CTopicRegionWnd::canvas() const { return window_ ? window_->widget() : nullptr; }

// Lets a new selection in one pane clear the one in its neighbour. The result can be null, so
// callers test it.
CTopicRegionWnd* CTopicRegionWnd::other() const {
  return this == panel_.scrollingPane() ? panel_.nonScrollingPane() : panel_.scrollingPane();
}

void CTopicRegionWnd::placeCanvas() {
  const QRect inside = contentsRect();
  int w = inside.width(), h = inside.height();
  if (hbar_) {
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The bars' strips are reserved even when there is nothing to scroll, which keeps the text
    // width steady. With 300 x 200 inside and bars of 16, the canvas gets 284 x 184. The clamp
    // covers a pane smaller than its bars.
    w = std::max(0, w - extent);
    h = std::max(0, h - extent);
    vbar_->setGeometry(inside.left() + w, inside.top(), extent, h);
    hbar_->setGeometry(inside.left(), inside.top() + h, w, extent);
  }
  if (QWidget* c = canvas()) c->setGeometry(inside.left(), inside.top(), w, h);
}

void CTopicRegionWnd::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  placeCanvas();
}

// Loads a topic's region without laying it out or making the pane visible; layOut or layOutPopup
// does that. On failure the pane hides itself, and content_ stays false, which turns its
// scrolling, painting and mouse methods into no-ops.
bool CTopicRegionWnd::showAt(RecordAddress address, int32_t scrollOffset) {
  uint16_t error = 0;
  content_ = display_ && DisplayShowAt(display_.get(), address, region_, scrollOffset, &error);
  if (!content_) {
    hide();
    return false;
  }
  if (hbar_) {
    // A provisional full range; updateScrollBars sets the real one once the layout gives an
    // extent.
    hbar_->setRange(0, DISPLAY_SCROLL_MAX);
    vbar_->setRange(0, DISPLAY_SCROLL_MAX);
  }
  return true;
}

void CTopicRegionWnd::setRectToClient() {
  if (!content_) return;
  // The canvas is placed first because the text rectangle is taken from its size.
  placeCanvas();
  const QWidget* c = canvas();
  if (!c) return;
  const platform::Rect text = TextRect(c->width(), c->height());
  uint16_t error = 0;
  DisplaySetRect(display_.get(), &text, &error);
}

// Takes the size of the whole panel, not of this pane. Call it after layout and after scrolling,
// since it reads the extent and the positions from the display.
void CTopicRegionWnd::updateScrollBars(QSize panelClient) {
  if (!content_ || !hbar_) return;
  const DisplayScrollRanges ranges = DisplayScrollRange(display_.get());
  const platform::Size extent = DisplayEstimatedExtent(display_.get());
  const ScrollBarSetting h = ScrollBarFor(ranges.horizontal, extent.width, panelClient.width());
  const ScrollBarSetting v = ScrollBarFor(ranges.vertical, extent.height, panelClient.height());
  // Qt counts a scroll bar's range without the page: positions 0 .. maximum - page + 1.
  for (auto [bar, s, pos] : {std::tuple{hbar_, h, DisplayHPosition(display_.get())},
                             std::tuple{vbar_, v, DisplayVPosition(display_.get())}}) {
    // For a range of 32767, an extent of 3200 and a client of 400, ScrollBarFor gives page 4096
    // and maximum 36862; 36862 - 4096 + 1 is 32767, the engine's range again. A page of 0 gives a
    // bar that cannot move.
    bar->setRange(0, s.page > 0 ? std::max(0, s.maximum - s.page + 1) : 0);
    bar->setPageStep(std::max(1, s.page));
    bar->setSingleStep(std::max(1, s.page / 8));
    bar->setValue(std::max(0, pos));
  }
}

void CTopicRegionWnd::onBarAction(QScrollBar* bar, bool vertical, int action) {
  int code = -1;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = DISPLAY_SCROLL_LINE_UP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = DISPLAY_SCROLL_LINE_DOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = DISPLAY_SCROLL_PAGE_UP; break;
    case QAbstractSlider::SliderPageStepAdd: code = DISPLAY_SCROLL_PAGE_DOWN; break;
    case QAbstractSlider::SliderToMinimum: code = DISPLAY_SCROLL_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = DISPLAY_SCROLL_BOTTOM; break;
    default: return;  // thumb tracking: the bar moves its thumb itself
  }
  // The bar would move by its own steps; the engine's answer decides where the thumb goes.
  const int before = bar->value();
  // Qt signals the action after moving the slider position but before adopting it as the value, so
  // putting it back here cancels Qt's own step.
  bar->setSliderPosition(before);
  if (vertical) vScroll(code);
  else hScroll(code);
}

// Scrolls the display, then brings thumb and pixels in line with its answer. Nothing happens
// without content or for a code outside 0 to 7.
void CTopicRegionWnd::vScroll(int code, int position) {
  if (!content_ || code < 0 || code > 7) return;
  // Code 5 follows a thumb being dragged: the thumb moves and the content stays.
  if (code == 5) {
    if (vbar_) vbar_->setSliderPosition(position);
    return;
  }
  platform::Point moved{};
  platform::Rect stripA{}, stripB{};
  uint16_t error = 0;
  const int result = DisplayVScroll(display_.get(), &moved, &stripA, &stripB, code, position, &error);
  // A jump can go any distance, so the whole canvas is painted anew instead of shifting pixels.
  if (code == DISPLAY_SCROLL_TO) {
    if (QWidget* c = canvas()) c->update();
    return;
  }
  // A negative result carries no new position, so the thumb stays where it was.
  if (result >= 0 && vbar_) vbar_->setSliderPosition(result);
  moveContent(0, moved.y);
  if (code <= DISPLAY_SCROLL_PAGE_DOWN && canvas()) {
    // Strips the engine asks to repaint at once (none in this program's mode).
    if (!stripA.empty()) canvas()->repaint(stripA.left, stripA.top, stripA.width(), stripA.height());
    if (!stripB.empty()) canvas()->repaint(stripB.left, stripB.top, stripB.width(), stripB.height());
  }
}

// Works like vScroll on the other axis, but without strips to repaint, and after a jump the thumb
// is set from the engine's answer.
void CTopicRegionWnd::hScroll(int code, int position) {
  if (!content_ || code < 0 || code > 7) return;
  if (code == 5) {
    if (hbar_) hbar_->setSliderPosition(position);
    return;
  }
  platform::Point moved{};
  uint16_t error = 0;
  const int result = DisplayHScroll(display_.get(), &moved, code, position, &error);
  if (code == DISPLAY_SCROLL_TO) {
    // The thumb follows where the engine went; a refused move puts it back at the start.
    if (hbar_) hbar_->setSliderPosition(std::max(0, result));
    if (result >= 0 && canvas()) canvas()->update();
    return;
  }
  if (result >= 0 && hbar_) hbar_->setSliderPosition(result);
  moveContent(moved.x, 0);
}

// The display reports how far its content moved; the pixels still good move with it and the
// rest is painted anew.
void CTopicRegionWnd::moveContent(int dx, int dy) {
  QWidget* c = canvas();
  if (!c || (dx == 0 && dy == 0)) return;
  // A move of a full canvas or more leaves no pixel to keep. On a canvas 100 high, a move of 20
  // shifts the picture by -20 and leaves 20 rows to paint; a move of 100 repaints everything.
  if (std::abs(dx) >= c->width() || std::abs(dy) >= c->height()) c->update();
  else window_->scroll(-dx, -dy);
}

void CTopicRegionWnd::paint(platform::Device& device, const platform::Rect& update) {
  // The display draws on the window's background, which is erased first (in the display's
  // background colour, white).
  device.fillRect(update, platform::Brush{platform::BrushStyle::Solid, {255, 255, 255}});
  // A pane without content still gets the white fill above, so no old text stays visible.
  if (!content_) return;
  uint16_t error = 0;
  DisplayPaint(display_.get(), device, update, &error);
}

void CTopicRegionWnd::applyCursor(PaneCursor cursor) {
  cursor_ = cursor;
  QWidget* c = canvas();
  if (!c) return;
  switch (cursor) {
    case PaneCursor::Arrow: c->setCursor(Qt::ArrowCursor); break;
    case PaneCursor::IBeam: c->setCursor(Qt::IBeamCursor); break;
    case PaneCursor::Hand130: c->setCursor(ProgramCursor(130)); break;
    case PaneCursor::Hand131: c->setCursor(ProgramCursor(131)); break;
    case PaneCursor::Hand132: c->setCursor(ProgramCursor(132)); break;
    case PaneCursor::Hand133: c->setCursor(ProgramCursor(133)); break;
  }
}

void CTopicRegionWnd::mouseMove(QPoint p) {
  if (!content_) return;
  uint16_t error = 0;
  // While the button is held Qt keeps sending moves to the canvas even from outside it, so p can
  // be negative or beyond the size. Each such move scrolls one line, up or down before sideways,
  // and the selection is then extended to the pointer.
  if (selecting_) {
    if (region_ == DISPLAY_REGION_SCROLLING && canvas()) {
      const QSize size = canvas()->size();
      if (p.y() < 0) vScroll(DISPLAY_SCROLL_LINE_UP);
      else if (p.y() >= size.height()) vScroll(DISPLAY_SCROLL_LINE_DOWN);
      else if (p.x() < 0) hScroll(DISPLAY_SCROLL_LINE_UP);
      else if (p.x() >= size.width()) hScroll(DISPLAY_SCROLL_LINE_DOWN);
    }
    DisplaySelectAt(display_.get(), DISPLAY_SELECT_CHAR, p.x(), p.y(), true, &error);
    return;
  }
  DisplayHitResult hit;
  const bool over = DisplayHitTest(display_.get(), p.x(), p.y(), &hit, nullptr, &error);
  applyCursor(CursorFor(over, hit.what));
}

// A hotspot wins over selecting. Elsewhere a press on text, which is what 0 stands for, starts a
// selection and sets selecting_, which mouseMove and leftUp depend on.
void CTopicRegionWnd::leftDown(QPoint p) {
  if (!content_) return;
  uint16_t error = 0;
  DisplayHitResult hit;
  DisplayHotspot hotspot;
  if (DisplayHitTest(display_.get(), p.x(), p.y(), &hit, &hotspot, &error)) {
    // Nothing may follow this call but the return: it can load another topic into this pane, and
    // the hit would no longer describe what is shown.
    panel_.followHotspot(*this, hit, hotspot, p);
    return;
  }
  if (hit.what != 0) return;
  // Clearing the other pane keeps the selection in one pane at a time, so Copy and the context
  // menu have one text to deal with.
  if (CTopicRegionWnd* o = other(); o && o->hasContent()) DisplayClearSelection(o->display(), &error);
  // False starts a new selection at the point; the calls in mouseMove and leftUp pass true to
  // extend it.
  DisplaySelectAt(display_.get(), DISPLAY_SELECT_CHAR, p.x(), p.y(), false, &error);
  selecting_ = true;
}

void CTopicRegionWnd::leftUp(QPoint p) {
  // A press on a hotspot or beside the text started no selection, so its release is ignored.
  if (!selecting_) return;
  selecting_ = false;
  uint16_t error = 0;
  if (content_) DisplaySelectAt(display_.get(), DISPLAY_SELECT_CHAR, p.x(), p.y(), true, &error);
}

void CTopicRegionWnd::doubleClick(QPoint p) {
  if (!content_) return;
  uint16_t error = 0;
  DisplayHitResult hit;
  if (DisplayHitTest(display_.get(), p.x(), p.y(), &hit, nullptr, &error) || hit.what != 0) return;
  if (CTopicRegionWnd* o = other(); o && o->hasContent()) DisplayClearSelection(o->display(), &error);
  // Selects the word under the pointer. selecting_ stays false, so dragging on from a double click
  // does not extend it.
  DisplaySelectAt(display_.get(), DISPLAY_SELECT_WORD, p.x(), p.y(), false, &error);
}

// The wheel scrolls by lines, as the line arrows of the scroll bar do.
void CTopicRegionWnd::wheel(QWheelEvent* event) {
  // Panes without scroll bars, the heading and popups, do not react to the wheel.
  if (!content_ || !hbar_) return;
  const bool horizontal = event->angleDelta().x() != 0 && event->angleDelta().y() == 0;
  // Fine-grained wheels send less than a notch of 120 at a time, so the rest is carried over:
  // three deltas of 50 make 150, which scrolls one notch and keeps 30. Division truncates towards
  // zero, so -150 likewise gives one notch and keeps -30.
  wheelRest_ += horizontal ? event->angleDelta().x() : event->angleDelta().y();
  const int lines = wheelRest_ / 120 * QApplication::wheelScrollLines();
  wheelRest_ %= 120;
  for (int i = 0; i < std::abs(lines); ++i) {
    const int code = lines > 0 ? DISPLAY_SCROLL_LINE_UP : DISPLAY_SCROLL_LINE_DOWN;
    if (horizontal) hScroll(code);
    else vScroll(code);
  }
}

bool CTopicRegionWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched != canvas()) return QFrame::eventFilter(watched, event);
  // In a popup moves still set the cursor, but presses, releases and double clicks are swallowed,
  // so no selection begins and no hotspot is followed there.
  const bool popup = panel_.isPopup();
  switch (event->type()) {
    case QEvent::MouseMove:
      mouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
      return true;
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      // A popup holds the mouse: presses inside it do nothing.
      if (popup) return true;
      if (e->button() == Qt::LeftButton) leftDown(e->position().toPoint());
      else if (e->button() == Qt::RightButton && content_) panel_.askContextMenu(region_, e->position().toPoint());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!popup && e->button() == Qt::LeftButton) leftUp(e->position().toPoint());
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!popup && e->button() == Qt::LeftButton) doubleClick(e->position().toPoint());
      return true;
    }
    case QEvent::Wheel:
      wheel(static_cast<QWheelEvent*>(event));
      return true;
    default:
      return QFrame::eventFilter(watched, event);
  }
}

// ---------------------------------------------------------------------------------------------
// CTopicPanel

CTopicPanel::CTopicPanel(QWidget* parent) : QFrame(parent) {
  // The same number as id101::kPanel, the id the form hands to its anchors.
  setObjectName(QStringLiteral("102"));
  setFrameShape(QFrame::NoFrame);
}

// A popup borrows the caller's title: ownsTitle_ is not set, so the destructor leaves the title
// open, and the title must outlive the popup.
CTopicPanel::CTopicPanel(QWidget* owner, Title* title) : QFrame(owner, Qt::Popup | Qt::FramelessWindowHint) {
  popup_ = true;
  title_ = title;
  setObjectName(QStringLiteral("Popup"));
  setAttribute(Qt::WA_DeleteOnClose);
  // The click that closes a popup does not reach the window under it.
  setAttribute(Qt::WA_NoMouseReplay);
  // Comes before createPanes, which gives the panes the panel's size at that moment.
  resize(kPopupWidth, kPopupHeight);
  createPanes(false);
}

CTopicPanel::~CTopicPanel() {
  // Takes our lists out of the displays while both still exist, so no display is left pointing at
  // a freed list. The comparison leaves alone a list that is not ours.
  for (auto& list : highlights_)
    if (list) {
      for (CTopicRegionWnd* pane : {nonScrolling_, scrolling_})
        if (pane && pane->display() && DisplayGetHighlights(pane->display()) == list.get())
          DisplaySetHighlights(pane->display(), nullptr, false, nullptr);
    }
  if (resultList_) TopicListFree(resultList_);
  if (restrictionList_) TopicListFree(restrictionList_);
  // The panes' display objects use the title: they go first.
  delete nonScrolling_;
  // Left to Qt, child widgets would be deleted in the base class destructor, after TitleClose
  // below.
  delete scrolling_;
  nonScrolling_ = scrolling_ = nullptr;
  if (ownsTitle_ && title_) TitleClose(title_);
}

// Needs title_ to be set. Both panes start at full size, and the heading stays hidden until a
// topic turns out to have one.
void CTopicPanel::createPanes(bool scrollBars) {
  nonScrolling_ = new CTopicRegionWnd(*this, title_, DISPLAY_REGION_NON_SCROLLING, false);
  scrolling_ = new CTopicRegionWnd(*this, title_, DISPLAY_REGION_SCROLLING, scrollBars);
  nonScrolling_->setGeometry(rect());
  scrolling_->setGeometry(rect());
  nonScrolling_->hide();
}

// Call this once per panel, as the view's first update does. If the title does not open, no panes
// exist, and ShowTopic and the queries on the shown topic find nothing to work on.
bool CTopicPanel::Open(const std::string& path) {
  title_ = TitleOpen(path);
  if (!title_) {
    platform::Ui().messageBox("** Failed to open title", "Error", platform::MsgIcon::Error);
    return false;
  }
  ownsTitle_ = true;
  createPanes(true);
  const int64_t contents = TitleContentsAddress(title_);
  // A title without a contents topic still counts as opened; the panel then stays empty until
  // ShowTopic is called.
  if (contents >= 0) ShowTopic(RecordAddress(contents), 0);
  return true;
}

// The popup deletes itself when it closes, so the returned pointer is good only until then. Its
// ShowTopic merely loads the panes; layOutPopup then sizes it and makes it visible.
CTopicPanel* CTopicPanel::openPopup(QWidget* owner, Title* title, RecordAddress address, QPoint screenPoint) {
  auto* popup = new CTopicPanel(owner, title);
  popup->ShowTopic(address, 0);
  popup->layOutPopup(screenPoint);
  return popup;
}

void CTopicPanel::layOutPopup(QPoint screenPoint) {
  QScreen* screen = QGuiApplication::screenAt(screenPoint);
  // A point outside the screens falls back to the primary one, and without a screen a size of 1024
  // x 768 is assumed.
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  QSize content(kPopupWidth, kPopupHeight);
  if (scrolling_->hasContent()) {
    scrolling_->setGeometry(0, 0, kPopupWidth, kPopupHeight);
    // Measures with the width that remains inside the pane's borders. The final width adds 8 to
    // the content's: two 1-pixel borders and a margin of 3 on either side, so the text gets back
    // exactly the width it asked for unless the limit cuts in.
    const platform::Rect client = TextRect(kPopupWidth - 2 * scrolling_->frameWidth(), kPopupHeight);
    uint16_t error = 0;
    DisplaySetRect(scrolling_->display(), &client, &error);
    const platform::Size extent = DisplayGetExtent(scrolling_->display());
    content = QSize(extent.width, extent.height);
  }
  // PlacePopup reckons with a screen that starts at 0, 0, so the origin is taken off and added
  // again: on a screen starting at 1920, a click at 2000 is handled as 80.
  const QRect placed = PlacePopup(screenPoint - area.topLeft(), QSize(kPopupWidth, kPopupHeight), content, area.size())
                           .translated(area.topLeft());
  setGeometry(placed);
  nonScrolling_->hide();
  scrolling_->setGeometry(0, 0, placed.width(), placed.height());
  // Lays the text out again for the final size, as the measuring above used the default one.
  scrolling_->setRectToClient();
  scrolling_->show();
  scrolling_->update();
  show();
}

// Answers which display speaks for the shown topic: the scrolling one if it has content, else the
// heading. It is null before Open or when neither loaded. The pane keeps ownership.
DisplayObject* CTopicPanel::activeDisplay() const {
  if (scrolling_ && scrolling_->hasContent()) return scrolling_->display();
  if (nonScrolling_ && nonScrolling_->hasContent()) return nonScrolling_->display();
  return nullptr;
}

// The order matters: layOut must know which panes have content, and the later steps work on the
// finished layout.
void CTopicPanel::ShowTopic(RecordAddress address, int32_t scrollOffset) {
  if (!scrolling_) return;
  nonScrolling_->showAt(address, scrollOffset);
  scrolling_->showAt(address, scrollOffset);
  if (popup_) return;  // laid out once, by layOutPopup
  layOut();
  refreshHighlights();
  // Follows refreshHighlights because that may scroll to the first hit; done earlier, the thumbs
  // would show the old position.
  scrolling_->updateScrollBars(contentsRect().size());
  // Last, so that the owner reads the new topic, its neighbours and its hits when it asks back.
  if (topicChanged_) topicChanged_(TopicNumber());
}

// Returns 0 when the topic's address was found and -1 otherwise; in that case the shown topic
// stays.
int CTopicPanel::ShowTopicNumber(int32_t topic) {
  const int64_t a = TitleAddressOfTopic(title_, topic);
  if (a < 0) return -1;
  ShowTopic(RecordAddress(a), 0);
  return 0;
}

bool CTopicPanel::HasPrevious() const {
  DisplayObject* d = activeDisplay();
  return d && DisplayPrevTopic(d) != -1;
}

bool CTopicPanel::HasNext() const {
  DisplayObject* d = activeDisplay();
  return d && DisplayNextTopic(d) != -1;
}

void CTopicPanel::GoPrevious() {
  DisplayObject* d = activeDisplay();
  // Kept in 64 bits, so that -1 for "none" stays apart from large unsigned addresses. The engine
  // names the neighbour by an address that must be turned into a record address before ShowTopic
  // can use it.
  const int64_t topic = d ? DisplayPrevTopic(d) : -1;
  if (topic < 0) return;
  const int64_t a = TitleRecordOfAddress(title_, uint32_t(topic));
  if (a >= 0) ShowTopic(RecordAddress(a), 0);
}

void CTopicPanel::GoNext() {
  DisplayObject* d = activeDisplay();
  const int64_t topic = d ? DisplayNextTopic(d) : -1;
  if (topic < 0) return;
  const int64_t a = TitleRecordOfAddress(title_, uint32_t(topic));
  if (a >= 0) ShowTopic(RecordAddress(a), 0);
}

// Gives the place the view stores in its history and bookmarks; empty when no topic is shown or
// the engine has no position.
std::optional<CTopicPanel::Position> CTopicPanel::position() const {
  DisplayObject* d = activeDisplay();
  Position p;
  if (!d || !DisplayGetPosition(d, &p.address, &p.region, &p.scrollOffset)) return std::nullopt;
  return p;
}

int32_t CTopicPanel::TopicNumber() const {
  DisplayObject* d = activeDisplay();
  return d ? DisplayTopicNumber(d) : -1;
}

std::string CTopicPanel::TopicTitle() const {
  DisplayObject* d = activeDisplay();
  return d ? Cut(DisplayGetTitle(d), kMaxTitle) : std::string();
}

std::string CTopicPanel::TopicContext() const {
  DisplayObject* d = activeDisplay();
  return d ? Cut(DisplayGetContextString(d), kMaxTitle) : std::string();
}

// Gives the heading the height it needs, within a limit, and the rest to the scrolling pane.
// Popups are left out, as layOutPopup places them.
void CTopicPanel::layOut() {
  if (popup_ || !scrolling_) return;
  // Nothing is drawn half laid out.
  setUpdatesEnabled(false);
  const QRect client = contentsRect();
  const int w = client.width(), h = client.height();
  int n = 0;
  if (nonScrolling_->hasContent()) {
    // Laid out for the whole panel first, to learn the height it needs.
    const int frame = nonScrolling_->frameWidth();
    const platform::Rect all = TextRect(w - 2 * frame, h);
    uint16_t error = 0;
    DisplaySetRect(nonScrolling_->display(), &all, &error);
    // With h = 400, a heading of 60 and borders of 2 gets 62 and leaves 338; one of 500 is held to
    // 300 and leaves 100. Without a heading n stays 0 and the text fills the panel.
    n = NonScrollingHeight(h, DisplayGetExtent(nonScrolling_->display()).height + 2 * frame);
    nonScrolling_->setGeometry(client.left(), client.top(), w, n);
    // Needed again because the text rectangle set for measuring had the height of the whole panel.
    nonScrolling_->setRectToClient();
    nonScrolling_->show();
    nonScrolling_->canvas()->update();
  }
  if (scrolling_->hasContent()) {
    scrolling_->setGeometry(client.left(), client.top() + n, w, h - n);
    scrolling_->setRectToClient();
    scrolling_->show();
    if (scrolling_->canvas()) scrolling_->canvas()->update();
  }
  setUpdatesEnabled(true);
}

void CTopicPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (popup_) return;
  layOut();
  if (scrolling_) scrolling_->updateScrollBars(contentsRect().size());
}

void CTopicPanel::SetZoom(int percent) {
  uint16_t error = 0;
  // Zooms the panes that have content; the layout below then measures the heading at its new size.
  for (CTopicRegionWnd* pane : {nonScrolling_, scrolling_})
    if (pane && pane->hasContent()) DisplaySetZoom(pane->display(), percent, &error);
  layOut();
  // The extent changes with the magnification; the thumbs follow it.
  if (scrolling_) scrolling_->updateScrollBars(contentsRect().size());
}

bool CTopicPanel::HasSelection() const {
  for (CTopicRegionWnd* pane : {nonScrolling_, scrolling_})
    if (pane && pane->hasContent() && DisplayHasSelection(pane->display())) return true;
  return false;
}

std::string CTopicPanel::SelectedText() const {
  // The order hardly matters, since starting a selection in one pane clears the other.
  for (CTopicRegionWnd* pane : {nonScrolling_, scrolling_})
    if (pane && pane->hasContent() && DisplayHasSelection(pane->display())) {
      uint16_t error = 0;
      return Cut(DisplayGetSelectedText(pane->display(), &error), kMaxSelectedText);
    }
  return {};
}

// 1 takes the heading pane whether or not it has a selection; other values take the pane with a
// selection, the scrolling one first, and do nothing if there is none.
void CTopicPanel::CopySelection(int which) {
  CTopicRegionWnd* from = nullptr;
  auto selected = [](CTopicRegionWnd* p) { return p && p->hasContent() && DisplayHasSelection(p->display()); };
  if (which == 1) from = nonScrolling_;
  else if (selected(scrolling_)) from = scrolling_;
  else if (selected(nonScrolling_)) from = nonScrolling_;
  if (!from || !from->display()) return;
  uint16_t error = 0;
  auto copy = DisplayCopy(from->display(), true, DISPLAY_COPY_BOTH, &error);
  // When the engine yields nothing, the clipboard keeps what it held.
  if (!copy) return;
  platform::QtClipboard clipboard;
  clipboard.setData({copy->plain, copy->rtf, std::nullopt});
}

void CTopicPanel::SetHighlight(bool on) {
  highlightOn_ = on;
  refreshHighlights();
}

void CTopicPanel::refreshHighlights() {
  for (int k = 0; k < 2; ++k) {
    CTopicRegionWnd* pane = k == 0 ? nonScrolling_ : scrolling_;
    // A pane without content keeps its former list, which its display may still point to, so the
    // list is not freed here.
    if (!pane || !pane->hasContent()) continue;
    HighlightList* list = nullptr;
    // The list stays null with highlighting off or no query result; handing that null to the
    // display below removes the old marks.
    if (highlightOn_ && hitInfo_) list = HitsOfTopic(hitInfo_, uint32_t(DisplayTopicNumber(pane->display())));
    uint16_t error = 0;
    // The list attached before is ours (highlights_[k]); it is freed once detached.
    DisplaySetHighlights(pane->display(), list, true, &error);
    highlights_[k].reset(list);
    // Just the scrolling pane moves to its first hit; the heading has nothing to scroll with.
    if (k == 1 && HighlightCount(list) > 0) ScrollToHit(0);
  }
}

int CTopicPanel::HitsInTopic() const {
  if (!hitInfo_ || !highlightOn_) return 0;
  const int32_t topic = TopicNumber();
  if (topic < 0) return 0;
  // A list built just for counting; the smart pointer frees it on return, and the lists attached
  // to the panes are not touched.
  std::unique_ptr<HighlightList, void (*)(HighlightList*)> list(HitsOfTopic(hitInfo_, uint32_t(topic)),
                                                                HighlightListFree);
  return int(HighlightCount(list.get()));
}

void CTopicPanel::ScrollToHit(uint32_t hit) {
  if (!scrolling_ || !scrolling_->hasContent()) return;
  uint16_t error = 0;
  DisplayScrollToHit(scrolling_->display(), hit, &error);
  // Sets the rectangles again and repaints. The scroll bars are not adjusted here, so a caller
  // that needs them right calls updateScrollBars afterwards, as ShowTopic does.
  layOut();
}

void CTopicPanel::ClearRestriction() {
  if (restrictionList_) TopicListFree(restrictionList_);
  // Cleared so that neither the destructor nor the next addition uses the freed list.
  restrictionList_ = nullptr;
}

// Merges one topic into the restriction of later queries; a topic that gives no list leaves the
// restriction as it was.
void CTopicPanel::AddTopicToRestriction(int32_t topic) {
  TopicList* l = TopicListOfTopic(title_, topic);
  if (!l) return;
  if (restrictionList_) {
    // The combination is a third list, so both inputs are freed after it is made. The new list is
    // the first operand, which matters for an operator that is not symmetric.
    TopicList* combined = TopicListCombine(combineOperator_, l, restrictionList_);
    TopicListFree(restrictionList_);
    TopicListFree(l);
    restrictionList_ = combined;
  } else {
    restrictionList_ = l;
  }
}

// Does for the topics of a group what AddTopicToRestriction does for one topic, with the same
// ownership rules.
void CTopicPanel::AddGroupToRestriction(const std::string& key) {
  TopicList* l = TopicListOfGroup(title_, key);
  if (!l) return;
  if (restrictionList_) {
    TopicList* combined = TopicListCombine(combineOperator_, l, restrictionList_);
    TopicListFree(restrictionList_);
    TopicListFree(l);
    restrictionList_ = combined;
  } else {
    restrictionList_ = l;
  }
}

bool CTopicPanel::RunQuery(const std::string& query) {
  if (resultList_) TopicListFree(resultList_);
  resultList_ = nullptr;
  // The hit data belongs to the previous query, so it is dropped with its result and set again
  // only when the new query succeeds. Marks on the shown topic change at the next ShowTopic or
  // SetHighlight.
  hitInfo_ = nullptr;
  QueryError error;
  fts::HitListHandle* hits = nullptr;
  resultList_ = QueryRun(title_, queryFlags_, query, restrictionList_, nearDistance_, &hits, &error);
  hitInfo_ = resultList_ ? hits : nullptr;
  // False means the query gave no list; the previous result is gone by then as well.
  return resultList_ != nullptr;
}

// A negative count from the engine is reported as 0, so callers can use it as a loop bound.
int CTopicPanel::ResultCount() const { return resultList_ ? std::max(0, TopicListCount(resultList_)) : 0; }
int CTopicPanel::RestrictionCount() const {
  return restrictionList_ ? std::max(0, TopicListCount(restrictionList_)) : 0;
}
int32_t CTopicPanel::ResultTopic(int i) const { return resultList_ ? TopicListItem(resultList_, i) : -1; }
int32_t CTopicPanel::RestrictionTopic(int i) const {
  return restrictionList_ ? TopicListItem(restrictionList_, i) : -1;
}
std::string CTopicPanel::ResultTitle(int i) { return titleOfListTopic(resultList_, i); }
std::string CTopicPanel::RestrictionTitle(int i) { return titleOfListTopic(restrictionList_, i); }

// Reads the title by showing the topic in the active display without painting, then puts the
// display back where it was.
std::string CTopicPanel::titleOfListTopic(TopicList* list, int i) {
  DisplayObject* d = activeDisplay();
  if (!list || !d) return {};
  const int64_t a = TitleAddressOfTopic(title_, TopicListItem(list, i));
  Position saved;
  // Stops before the display is touched if the topic is unknown or the present position cannot be
  // saved, because it could not be put back.
  if (a < 0 || !DisplayGetPosition(d, &saved.address, &saved.region, &saved.scrollOffset)) return {};
  uint16_t error = 0;
  // Tries the heading region first and falls back to the scrolling region when that cannot be
  // shown.
  if (!DisplayShowAt(d, RecordAddress(a), DISPLAY_REGION_NON_SCROLLING, 0, &error))
    DisplayShowAt(d, RecordAddress(a), DISPLAY_REGION_SCROLLING, 0, &error);
  std::string title = Cut(DisplayGetTitle(d), kMaxTitle);
  // The title has been copied by now; after this step the display stands at its old topic again.
  DisplayShowAt(d, saved.address, saved.region, saved.scrollOffset, &error);
  // The display wants laying out again after choosing a topic; its rectangle is as before.
  CTopicRegionWnd* pane = d == scrolling_->display() ? scrolling_ : nonScrolling_;
  // The scrolling pane keeps its size, so setting its rectangle is enough; for the heading the
  // split between the panes is worked out again.
  if (pane == scrolling_) pane->setRectToClient();
  else layOut();
  return title;
}

void CTopicPanel::followHotspot(CTopicRegionWnd& pane, const DisplayHitResult& hit, const DisplayHotspot& hotspot,
                                QPoint at) {
  // The owner is asked first and can end the matter by returning true. The view also records its
  // history in this call, so it must come before ShowTopic below.
  if (hotspot_ && hotspot_(hotspot.kind, hotspot.text, hotspot.target)) return;
  if (hit.what > 2) return;
  const int64_t d = TitleAddressOfHash(title_, hotspot.target);
  // A target the title does not know is ignored, and the shown topic stays.
  if (d < 0) return;
  if (hotspot.kind == DISPLAY_HOTSPOT_POPUP_HASH) {
    // The click point is relative to the canvas, while a popup is placed in screen coordinates.
    openPopup(this, title_, RecordAddress(d), pane.canvas()->mapToGlobal(at));
  } else {
    ShowTopic(RecordAddress(d), 0);
  }
}

void CTopicPanel::askContextMenu(int region, QPoint at) {
  // The 2 stands for the right button, which the view's handler checks before it builds a menu.
  if (context_) context_(region, 2, 0, at);
}

}  // namespace tb::views
