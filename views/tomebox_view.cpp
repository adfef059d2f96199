/*
 * Turns the buttons, keys, menu entries and scroll-free controls of a form into calls on a topic
 * panel. The constructor builds the widgets and hooks into the application's events, but the panel
 * has no title until ensureFirstUpdate has run, either at the first show or from showContext.
 * Moves started here record the current position and then tell the panel to go; once the callbacks
 * are set, the panel reports the new topic to TopicChangedHandler, which refreshes the buttons and
 * texts. GoBack and the history dialog switch recording off while they work, so their moves leave
 * no entries.
 */
#include "views/tomebox_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <cstdio>
#include <filesystem>

#include "app/frames/child_frame.h"
#include "app/frames/dialog_units.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "tomebox/navigation.h"
#include "views/edit_commands.h"
#include "views/graphic_viewer.h"
#include "views/history_dialog.h"
#include "views/left_pane.h"

namespace tb::views {
namespace {

using platform::ToQString;

constexpr int kZoomLow = 50, kZoomHigh = 200, kZoomStep = 5, kZoomDefault = 100;
// Counted in bytes, and applied to the menu's text alone: the search itself takes the selection as
// the panel returns it.
constexpr size_t kMenuSelectionLimit = 64;
constexpr char kPlusMinus = char(0xB1);  // "±" in Windows-1252

// The style hint lets Qt pick another sans-serif face where the named one is not installed.
QFont FormFont(const char* face, int points) {
  QFont font(QString::fromLatin1(face));
  font.setPointSize(points);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace

CtomeboxView::CtomeboxView(app::Application& app, app::CChildFrame* frame, QWidget* parent)
    : QWidget(parent), app_(app), frame_(frame) {
  setObjectName(QStringLiteral("TopicView"));
  // Must come before buildForm, which converts its dialog units with this font; set later, the
  // controls would keep sizes computed for another font.
  setFont(FormFont("MS Sans Serif", 8));
  buildForm();
  app_.registerView(this);
  // The document window sees every key first, whichever of its controls has the focus.
  qApp->installEventFilter(this);
}

CtomeboxView::~CtomeboxView() {
  // Undoes the constructor in reverse order, while the view is still whole, so no key reaches
  // handleKey during destruction.
  qApp->removeEventFilter(this);
  app_.unregisterView(this);
}

// Positions are in dialog units. Controls take their numeric id as object name, and
// ensureFirstUpdate finds the "Cmplx" button by it, so changing a name breaks such lookups.
void CtomeboxView::buildForm() {
  const app::DialogUnits du(font());
  auto button = [&](int id, const char* text, int x, int y, int w, int h) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::number(id));
    // A click leaves the keyboard focus where it was, so an Edit command sent to the focused
    // widget still reaches, say, the query box after a button was pressed.
    b->setFocusPolicy(Qt::TabFocus);
    du.place(b, x, y, w, h);
    return b;
  };
  auto label = [&](int id, const char* text, int x, int y, int w, int h) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    // An id of 0 marks a label that needs no name, such as "% mag.".
    if (id) l->setObjectName(QString::number(id));
    du.place(l, x, y, w, h);
    return l;
  };
  query_ = new QComboBox(this);
  query_->setObjectName(QString::number(id101::kQuery));
  query_->setEditable(true);
  query_->setInsertPolicy(QComboBox::NoInsert);
  du.place(query_, 2, 1, 125, 14);
  prev_ = button(id101::kPrevTopic, "<<", 129, 1, 16, 14);
  next_ = button(id101::kNextTopic, ">>", 146, 1, 16, 14);
  button(id101::kPrevHit, "<<Hit", 163, 1, 24, 14);
  button(id101::kNextHit, ">> Hit", 188, 1, 26, 14);
  label(0, "% mag.", 218, 2, 36, 8);
  QLabel* zoomText = label(id101::kZoomText, "Static", 233, 14, 22, 8);
  zoom_ = new UpDown(id101::kZoom, zoomText, this);
  du.place(zoom_, 220, 11, 8, 15);
  auto* simple = new QRadioButton(QStringLiteral("Simple"), this);
  simple->setObjectName(QString::number(id101::kSimple));
  du.place(simple, 3, 15, 41, 10);
  auto* complex = new QRadioButton(QStringLiteral("Cmplx"), this);
  complex->setObjectName(QString::number(id101::kComplex));
  du.place(complex, 45, 15, 39, 10);
  // Makes the two radio buttons exclude each other. Neither is checked here; the first update
  // checks "Cmplx".
  auto* group = new QButtonGroup(this);
  group->addButton(simple);
  group->addButton(complex);
  hilite_ = button(id101::kHilite, "Hilite", 85, 15, 35, 10);
  hilite_->setCheckable(true);
  button(id101::kRunQuery, "Qry", 121, 15, 20, 14);
  QPushButton* mark = button(id101::kMark, "Mark", 142, 15, 24, 14);
  QPushButton* back = button(id101::kBack, "Back", 167, 15, 25, 14);
  QPushButton* hist = button(id101::kHistory, "Hist", 193, 15, 21, 14);
  // The form's values start empty: the statics lose their template texts at the first update.
  page_ = label(id101::kPageText, "", 3, 30, 30, 10);
  hits_ = label(id101::kHitsText, "", 40, 30, 39, 10);
  status_ = label(id101::kStatusText, "", 86, 30, 157, 10);
  panel_ = new CTopicPanel(this);
  // Replaces the NoFrame shape the panel gives itself, so its contentsRect, from which it lays out
  // its panes, lies inside the box.
  panel_->setFrameShape(QFrame::Box);
  du.place(panel_, 2, 44, 292, 267);
  resize(du.size(297, 312));

  connect(prev_, &QPushButton::clicked, this, &CtomeboxView::previousTopic);
  connect(next_, &QPushButton::clicked, this, &CtomeboxView::nextTopic);
  connect(mark, &QPushButton::clicked, this, &CtomeboxView::MarkTopic);
  connect(back, &QPushButton::clicked, this, &CtomeboxView::GoBack);
  connect(hist, &QPushButton::clicked, this, &CtomeboxView::showHistoryDialog);
  connect(hilite_, &QPushButton::toggled, this, [this](bool on) { panel_->SetHighlight(on); });
  zoom_->onChange = [this](int position, int change) {
    onZoom(position, change);
    return true;
  };
}

void CtomeboxView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ensureFirstUpdate();
}

void CtomeboxView::ensureFirstUpdate() {
  if (firstUpdateDone_) return;
  // Set before the steps below, so that a call coming back in while they run returns at once
  // instead of opening the title twice.
  firstUpdateDone_ = true;
  anchors_ = std::make_unique<ControlAnchors>(this);
  anchors_->add(id101::kPanel, 0, 0, 3, 3);
  // From here resizeEvent may use anchors_, which is null until the lines above. The first fit to
  // the present size is made by hand, since earlier resizes were skipped.
  layoutReady_ = true;
  anchors_->applyEdges(width(), height());
  zoom_->setStep(kZoomStep);
  zoom_->setRange(kZoomLow, kZoomHigh);
  zoom_->setPosition(kZoomDefault);
  history_.setRecording(true);
  // Open already shows the contents topic, but the callbacks are set further down, so
  // TopicChangedHandler does not run for that first topic.
  panel_->Open(app_.state().TitlePath);
  if (auto* complex = findChild<QRadioButton*>(QString::number(id101::kComplex))) complex->setChecked(true);
  if (CLeftPane1* left = leftPane()) left->PrepareContentsTree();
  // An empty value differs from any address, so the next UpdatePageDisplay cannot stop at its
  // "same position" test.
  lastPagePosition_.reset();
  panel_->SetTopicChangedCallback([this](int32_t topic) { TopicChangedHandler(topic); });
  panel_->SetHotspotCallback(
      [this](int kind, const std::string& text, uint32_t target) { return HotspotHandler(kind, text, target); });
  panel_->SetContextCallback([this](int region, int button, int, QPoint at) { ContextMenuHandler(region, button, at); });
}

void CtomeboxView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (layoutReady_) anchors_->applyEdges(width(), height());
}

CLeftPane1* CtomeboxView::leftPane() const {
  // Null without a frame, or when the frame's left pane is of another class; the caller tests for
  // it.
  return frame_ ? dynamic_cast<CLeftPane1*>(frame_->leftPane()) : nullptr;
}

void CtomeboxView::focusScrollingPane() {
  // The focus goes to the canvas inside the pane, which accepts it and receives the mouse; a pane
  // without a display object has no canvas.
  if (CTopicRegionWnd* pane = panel_->scrollingPane(); pane && pane->canvas()) pane->canvas()->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Showing topics and the history

void CtomeboxView::OpenItem(app::CDispList* item) {
  // A "T" item goes by topic number, a "B" item by address. Other kinds, and a "T" item with a
  // negative number, show nothing but still reset the current hit; a null item changes nothing.
  if (!item) return;
  if (item->Kind == "T") {
    if (item->TopicNo >= 0) {
      platform::WaitCursor wait;
      ShowTopicNumber(item->TopicNo);
    }
  } else if (item->Kind == "B") {
    platform::WaitCursor wait;
    // Address 0 means the place is known just by its context string. The address found is written
    // back into the item, so opening it again skips the lookup.
    if (item->Address == 0) {
      const int64_t a = TitleAddressOfContext(app_.state().TitleHandle, item->Context);
      if (a == -1) return;  // nothing shown, CurrentHit untouched
      item->Address = uint32_t(a);
      item->Offset = 0;
    }
    ShowPosition(item->Address, item->Offset);
  }
  currentHit_ = 0;
}

void CtomeboxView::ShowTopicNumber(int32_t topic) {
  // Has to precede the move: RecordHistory reads the position from the panel, and afterwards would
  // store the target instead of the place being left.
  RecordHistory();
  panel_->ShowTopicNumber(topic);
}

void CtomeboxView::ShowPosition(uint32_t address, uint32_t offset) {
  RecordHistory();
  panel_->ShowTopic(address, int32_t(offset));
}

bool CtomeboxView::showContext(std::string_view context) {
  // A caller may come before the view was ever shown. Without the first update the panel has no
  // panes, and ShowPosition would do nothing.
  ensureFirstUpdate();
  const int64_t a = TitleAddressOfContext(app_.state().TitleHandle, context);
  if (a < 0) return false;
  ShowPosition(uint32_t(a), 0);
  return true;
}

void CtomeboxView::RecordHistory() {
  // Nothing is recorded while recording is off, or when the panel has no position because no topic
  // is shown.
  if (!history_.recording()) return;
  const auto position = panel_->position();
  if (!position) return;
  // The signed offset is stored unsigned and cast back when shown; -1 becomes 4294967295 and
  // returns as -1.
  history_.record(panel_->TopicTitle(), panel_->TopicNumber(), position->address, uint32_t(position->scrollOffset));
}

void CtomeboxView::GoBack() {
  const auto back = history_.popNewest();
  if (!back) return;
  platform::WaitCursor wait;
  // With recording on, the place being left could be pushed as the newest entry, and repeated
  // presses of Back would swing between the same two topics.
  history_.setRecording(false);
  panel_->ShowTopic(back->address, int32_t(back->offset));
  history_.setRecording(true);
}

void CtomeboxView::previousTopic() {
  platform::WaitCursor wait;
  RecordHistory();
  // The button is disabled at the first topic, but Shift+Page Up arrives here regardless of its
  // state, hence the test.
  if (panel_->HasPrevious()) panel_->GoPrevious();
}

void CtomeboxView::nextTopic() {
  platform::WaitCursor wait;
  RecordHistory();
  if (panel_->HasNext()) panel_->GoNext();
}

void CtomeboxView::showHistoryDialog() {
  // The dialog gets this view and can move it; such moves are not recorded. The inner block
  // destroys the dialog before recording starts again.
  history_.setRecording(false);
  {
    CHistoryDlg dialog(history_.root(), *this);
    dialog.exec();
  }
  history_.setRecording(true);
}

// ---------------------------------------------------------------------------------------------
// Bookmarks and printed pages

std::pair<int32_t, std::string> CtomeboxView::PageAnchor() const {
  const app::CtomeboxApp& state = app_.state();
  const std::string c = panel_->TopicContext();
  // For "abc_tp_12" k is 3 and the group is "ABC"; with page 7 the name built below is "ABC_pn_7".
  // A marker at index 0 leaves no group name and counts as not found.
  const size_t k = c.find("_tp_");
  if (k == std::string::npos || k == 0) return {0, {}};
  if (!state.PagesAvailable) return {0, c};
  const std::string g = platform::AsciiUpper(c.substr(0, k));
  // Stays 0 when the group is unknown, has no page table, or the table gives no page for this
  // position.
  int32_t p = 0;
  if (auto it = state.GroupTable.find(g); it != state.GroupTable.end() && it->second.pageTable)
    if (const auto position = panel_->position())
      p = app::PageOfTopic(position->address, *it->second.pageTable).value_or(0);
  // TopicContext returns at most 255 bytes, so the group has at most 251; with "_pn_", ten digits
  // and the terminator that makes 266, which fits.
  char m[300];
  std::snprintf(m, sizeof m, "%s_pn_%u", g.c_str(), unsigned(p));
  const int64_t am = TitleAddressOfContext(state.TitleHandle, m);
  const int64_t ac = TitleAddressOfContext(state.TitleHandle, c);
  // The page's name is used if it exists and does not lie before the topic: a page at 500 for a
  // topic at 800 gives the topic's own context. If c is not found, its -1 becomes 4294967295,
  // which also leads to c.
  if (am == -1 || uint32_t(am) < uint32_t(ac)) return {p, c};
  return {p, m};
}

void CtomeboxView::MarkTopic() {
  app::CtomeboxApp& state = app_.state();
  if (!state.options.IsPermitted("MRKA")) {
    platform::Ui().messageBox("This function has been disabled by the administrator", "Sorry",
                              platform::MsgIcon::Warning);
    return;
  }
  const auto position = panel_->position();
  const auto [page, context] = PageAnchor();
  std::string label = panel_->TopicTitle();
  // Page 12 turns "Title" into "Title {p. 12±}"; page 0 means no page is known, and the title
  // stays as it is.
  if (page != 0) label += " {p. " + std::to_string(page) + kPlusMinus + "}";
  // Without a position the address is stored as 0, the value OpenItem takes as "look the context
  // up first".
  state.BookmarkRoot->AddChild("TNUM", "B", "", panel_->TopicNumber(), label, "", position ? position->address : 0,
                               position ? uint32_t(position->scrollOffset) : 0, page, context);
  app_.bookmarksChanged();
}

void CtomeboxView::UpdatePageDisplay() {
  const app::CtomeboxApp& state = app_.state();
  if (!state.PagesAvailable) return;
  const auto position = panel_->position();
  if (!position) return;
  // Compares the address alone, so a change of scroll offset at the same address does no new
  // lookup.
  if (lastPagePosition_ == position->address) return;
  // Stored before the lookups, so that an address which yields no page is not looked up again at
  // the next call.
  lastPagePosition_ = position->address;
  const std::string c = panel_->TopicContext();
  const size_t k = c.find("_tp_");
  if (k == std::string::npos || k == 0) {
    page_->clear();
    return;
  }
  const auto it = state.GroupTable.find(platform::AsciiUpper(c.substr(0, k)));
  if (it == state.GroupTable.end()) return;
  // A group without pages shows no page number.
  std::optional<int32_t> page;
  if (it->second.pageTable) page = app::PageOfTopic(position->address, *it->second.pageTable);
  if (page) page_->setText(ToQString("p#" + std::to_string(unsigned(*page)) + kPlusMinus));
  else page_->clear();
}

// ---------------------------------------------------------------------------------------------
// The panel's callbacks

void CtomeboxView::TopicChangedHandler(int32_t) {
  // The topic argument is not needed: the panel has already moved when it calls, so its state
  // describes the new topic.
  prev_->setEnabled(panel_->HasPrevious());
  next_->setEnabled(panel_->HasNext());
  UpdatePageDisplay();
  // The panel answers 0 while highlighting is off, so the text is blank then even if the last
  // query had hits here.
  const int n = panel_->HitsInTopic();
  if (n == 0) hits_->clear();
  else if (n == 1) hits_->setText(QStringLiteral("1 hit"));
  else hits_->setText(QStringLiteral("%1 hits").arg(n));
  currentHit_ = 0;
}

// The result tells the panel whether the click is dealt with: true stops it, false lets it go on
// to the hotspot's target.
bool CtomeboxView::HotspotHandler(int kind, const std::string& text, uint32_t target) {
  if (kind == DISPLAY_HOTSPOT_MACRO) {
    // The first letter selects the viewer and the rest names the picture: "pmap" opens "map".
    if (!text.empty() && text[0] == 'p') openGraphicViewer(text.substr(1));
    return false;
  }
  if (kind == DISPLAY_HOTSPOT_JUMP_HASH) {
    if (target == kCreditsHash) {
      platform::Ui().messageBox("tomebox, a viewer for reference titles.", "Credits", platform::MsgIcon::Warning);
      return true;
    }
    // The panel makes the jump itself after this returns, so this is the last moment to record the
    // place being left. Popups are not recorded, as the topic stays.
    RecordHistory();
  }
  return false;
}

void CtomeboxView::openGraphicViewer(const std::string& name) {
  const std::filesystem::path path = PicturePath(app_.state().TitleSetDir, name);
  CGraphicViewerDlg dialog(path, this);
  dialog.exec();
}

void CtomeboxView::ContextMenuHandler(int, int button, QPoint) {
  // 2 is the value the panel's askContextMenu passes for a right click.
  if (button != 2) return;
  QMenu menu(this);
  if (panel_->HasSelection()) {
    std::string text = panel_->SelectedText();
    if (text.size() > kMenuSelectionLimit) text.resize(kMenuSelectionLimit);
    menu.addAction(ToQString("Search for \"" + text + "\""))->setData(kCmdSearchSelection);
  }
  menu.addAction(QStringLiteral("Bookmark this topic"))->setData(kCmdBookmarkTopic);
  menu.addAction(QStringLiteral("Go back"))->setData(kCmdGoBack);
  // Opened at the mouse pointer, since the point passed in is relative to a pane's canvas. Null
  // when the menu is dismissed.
  if (QAction* chosen = menu.exec(QCursor::pos())) onContextCommand(chosen->data().toInt());
}

void CtomeboxView::onContextCommand(int command) {
  switch (command) {
    case kCmdSearchSelection: {
      // Read before the selection is cleared below, which would lose it, and read afresh because
      // the menu held a shortened copy.
      const std::string text = panel_->SelectedText();
      if (CTopicRegionWnd* pane = panel_->scrollingPane(); pane && pane->display())
        DisplayClearSelection(pane->display(), nullptr);
      if (text.empty()) return;
      RunSearch("\"" + text + "\"");
      break;
    }
    case kCmdGoBack: GoBack(); break;
    case kCmdBookmarkTopic: MarkTopic(); break;
    default: break;
  }
}

void CtomeboxView::RunSearch(const std::string& text) { query_->setEditText(ToQString(text)); }

void CtomeboxView::onZoom(int position, int change) {
  // At 100 a change of 5 gives 105; at 200 it gives 205, which is ignored without a relayout.
  const int v = position + change;
  if (v < kZoomLow || v > kZoomHigh) return;
  platform::WaitCursor wait;
  panel_->SetZoom(v);
}

// ---------------------------------------------------------------------------------------------
// Commands and keys

bool CtomeboxView::handlesCommand(int id) const { return IsEditCommand(id); }

bool CtomeboxView::isCommandEnabled(int id) const {
  // A selection in the panel is enough, wherever the focus is; otherwise the focused widget
  // decides.
  if ((id == app::cmd::kEditCopy || id == app::cmd::kEditCut) && panel_->HasSelection()) return true;
  return EditCommandEnabled(QApplication::focusWidget(), id);
}

void CtomeboxView::onCommand(int id) {
  // A selection in the panel takes precedence over the focused widget; 2 lets the panel pick the
  // pane that holds it, the scrolling one first.
  if (id == app::cmd::kEditCopy && panel_->HasSelection()) {
    panel_->CopySelection(2);
    return;
  }
  SendEditCommand(QApplication::focusWidget(), id);
}

bool CtomeboxView::handleKey(QKeyEvent* event, bool press) {
  CTopicRegionWnd* pane = panel_->scrollingPane();
  if (!pane || !pane->display()) return false;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const int key = event->key();
  // Return and Enter are taken on release; their press falls to the default below and goes on to
  // the focused widget.
  if (!press) return key == Qt::Key_Return || key == Qt::Key_Enter;  // runs the query box
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      focusScrollingPane();  // then the next or previous hit
      return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const bool up = key == Qt::Key_PageUp;
      focusScrollingPane();
      // Plain Page Up and Page Down scroll the text; with Shift they change the topic.
      if (!shift) pane->vScroll(up ? DISPLAY_SCROLL_PAGE_UP : DISPLAY_SCROLL_PAGE_DOWN);
      else if (up) previousTopic();
      else nextTopic();
      return true;
    }
    // The comma puts the focus move before the scroll, so an arrow pressed in the query box
    // scrolls the text and takes the focus there.
    case Qt::Key_Left: focusScrollingPane(), pane->hScroll(DISPLAY_SCROLL_LINE_UP); return true;
    case Qt::Key_Right: focusScrollingPane(), pane->hScroll(DISPLAY_SCROLL_LINE_DOWN); return true;
    case Qt::Key_Up: focusScrollingPane(), pane->vScroll(DISPLAY_SCROLL_LINE_UP); return true;
    case Qt::Key_Down: focusScrollingPane(), pane->vScroll(DISPLAY_SCROLL_LINE_DOWN); return true;
    default: return false;
  }
}

bool CtomeboxView::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The filter sits on the application and sees its events of all types, so the cheap test comes
  // first.
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  // Qt offers a key to the window object before the widget; that object is no QWidget, so the cast
  // drops it and the key is not handled twice.
  auto* w = qobject_cast<QWidget*>(watched);
  QWidget* frame = frame_ ? static_cast<QWidget*>(frame_) : this;
  // Only keys meant for this document window; its dialogs and popups keep theirs.
  if (!w || !firstUpdateDone_ || (w != frame && !frame->isAncestorOf(w)) || w->window() != frame->window()) return false;
  return handleKey(static_cast<QKeyEvent*>(event), type == QEvent::KeyPress);
}

}  // namespace tb::views
