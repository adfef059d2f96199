/*
 * Builds the main window and turns menu items, shortcuts and dialog-bar buttons into numbered
 * commands routed to whichever target handles them. The constructor creates the actions and shows
 * menu 128; loadFrame must come later, because it ties the bar's buttons to those actions.
 * Triggering a command action enters routeCommand, which gets a target from handlerFor and runs
 * it. updateCommandUi puts the same question for the enabled states, so what looks enabled matches
 * what would run. Changes of the active document window arrive at onSubWindowActivated, which
 * picks the menu and rewrites the title.
 */
#include "app/frames/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include "app/frames/application.h"
#include "app/frames/child_frame.h"
#include "app/frames/command_table.h"
#include "app/frames/dialog_units.h"
#include "app/frames/splash.h"
#include "app/frames/window_hooks.h"
#include "app/startup/editor_launch.h"
#include "platform/ui_services.h"

namespace tb::app {
namespace {

constexpr const char* kFrameTitle = "tomebox";
constexpr const char* kIdleMessage = "Ready";

struct Indicator {
  const char* text;
};
// The order must match the caps, num, scroll array in updateIndicators, which pairs them by index.
constexpr Indicator kIndicators[] = {{"CAP"}, {"NUM"}, {"SCRL"}};

// Dialog 155: the dialog bar's buttons at their template rectangles.
struct BarButton {
  int id;
  const char* text;
  const char* statusTip;
  int x, y, w, h;
};
constexpr BarButton kBarButtons[] = {
    {cmd::kBookmarks, "Bookmarks/Search Sets", "Open the bookmarks and search sets", 4, 3, 90, 14},
    {cmd::kWordPad, "Word Pad", "Start the word processor", 100, 3, 50, 14},
    {cmd::kNotePad, "Note Pad", "Start the text editor", 156, 3, 50, 14},
};
// In dialog units like the buttons, and must enclose them: the last one ends at 156 + 50 = 206
// across and 3 + 14 = 17 down.
constexpr int kBarWidth = 210, kBarHeight = 20;

bool IsWindowCommand(int id) {
  return id == cmd::kWindowCascade || id == cmd::kWindowTile || id == cmd::kWindowArrange;
}

QString PopupTitle(const QMenu* menu) { return menu->title(); }

}  // namespace

void EnsureTipOfTheDayItem(QMenuBar& bar, QAction* tip) {
  const QString helpTitle = QString::fromLatin1(kHelpPopupTitle);
  for (QAction* entry : bar.actions()) {
    QMenu* popup = entry->menu();
    if (!popup || PopupTitle(popup) != helpTitle) continue;
    const QList<QAction*> items = popup->actions();
    // The popups outlive a menu switch, so on a later showMenu the item is already in place;
    // without this test it would be inserted again.
    if (!items.isEmpty() && items.first()->text() == QString::fromLatin1(kTipItemText)) return;
    QAction* first = items.isEmpty() ? nullptr : items.first();
    // Both insertions go before the same old first item, giving tip, separator, old items. With an
    // empty popup `first` is null and both are simply appended.
    popup->insertAction(first, tip);
    popup->insertSeparator(first);
    return;
  }
  auto* popup = new QMenu(helpTitle, &bar);
  popup->addAction(tip);
  bar.addMenu(popup);
  bar.update();
}

CMainFrame::CMainFrame(Application& app) : app_(app), mdi_(new QMdiArea(this)) {
  setObjectName(QStringLiteral("128"));
  setWindowTitle(QString::fromLatin1(kFrameTitle));
  setWindowIcon(app.frameIcon());
  mdi_->setObjectName(QStringLiteral("MDIClient"));
  mdi_->setViewMode(QMdiArea::SubWindowView);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  // Must precede showMenu, which looks up actions, texts and popups with at() and would throw on
  // empty maps.
  buildActions();
  connect(mdi_, &QMdiArea::subWindowActivated, this, &CMainFrame::onSubWindowActivated);
  connect(qApp, &QApplication::focusChanged, this, &CMainFrame::updateCommandUi);
  // A key that may be an accelerator finds its command's enabling as it is now (a selection
  // made since the menu was last shown enables Copy).
  qApp->installEventFilter(this);
  lockKeys_ = SystemLockKeyProbe();
  connect(&indicatorTimer_, &QTimer::timeout, this, &CMainFrame::updateIndicators);
  showMenu(kMenuNoDocument);
  // A first start (no remembered place): most of the screen, in its middle.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Four fifths of the available area: 1920 x 1080 gives 1536 x 864, and the move below then
    // puts the corner at (959 - 767, 539 - 431) = (192, 108).
    resize(area.size() * 4 / 5);
    move(area.center() - rect().center());
  }
}

CMainFrame::~CMainFrame() {
  // Deleting the document windows can move the focus, which would otherwise call updateCommandUi
  // on a frame that is being torn down.
  disconnect(qApp, &QApplication::focusChanged, this, &CMainFrame::updateCommandUi);
  // The children go first: they may still ask the frame for routing while they close.
  for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
}

// Call once, after construction: the buttons need the actions from buildActions, and a second set
// of indicator labels would run past the three entries of kIndicators.
bool CMainFrame::loadFrame(bool splash) {
  QStatusBar* bar = statusBar();
  if (!bar) return false;
  bar->setObjectName(QStringLiteral("StatusBar"));
  auto* message = new QLabel(QString::fromLatin1(kIdleMessage), bar);
  message->setObjectName(QStringLiteral("MessagePane"));
  bar->addWidget(message, 1);
  for (const Indicator& ind : kIndicators) {
    auto* label = new QLabel(bar);
    label->setObjectName(QString::fromLatin1(ind.text));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The width is reserved from the text because the label is blank while its key is off; the
    // status bar would otherwise shift with each key press.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString::fromLatin1(ind.text)) + 12);
    bar->addPermanentWidget(label);
    indicators_.push_back(label);
  }

  dialogBar_ = new QToolBar(this);
  dialogBar_->setObjectName(QStringLiteral("104"));
  dialogBar_->setWindowTitle(QStringLiteral("My Dialog Bar"));
  dialogBar_->setMovable(false);
  dialogBar_->setFloatable(false);
  auto* form = new QWidget(dialogBar_);
  form->setObjectName(QStringLiteral("155"));
  const DialogUnits du(*form);
  // The buttons are placed by geometry without a layout, so the form has to be given its size.
  // With characters 7 wide and 16 high, 210 x 20 units become 1472 / 4 = 368 by 324 / 8 = 40
  // pixels.
  form->setFixedSize(du.size(kBarWidth, kBarHeight));
  for (const BarButton& b : kBarButtons) {
    auto* button = new QPushButton(QString::fromLatin1(b.text), form);
    button->setObjectName(QString::number(b.id));
    button->setToolTip(QString::fromLatin1(b.text));
    button->setStatusTip(QString::fromLatin1(b.statusTip));
    du.place(button, b.x, b.y, b.w, b.h);
    // The button is its command's face: it runs the command and shares its enabled state.
    QAction* command = actions_.at(b.id);
    command->setStatusTip(QString::fromLatin1(b.statusTip));
    // enabledChanged reports later changes only, so the starting state is copied by hand.
    button->setEnabled(command->isEnabled());
    connect(button, &QPushButton::clicked, command, &QAction::trigger);
    connect(command, &QAction::enabledChanged, button, &QPushButton::setEnabled);
  }
  dialogBar_->addWidget(form);
  addToolBar(Qt::TopToolBarArea, dialogBar_);
  QAction* toggle = dialogBar_->toggleViewAction();
  toggle->setData(cmd::kDialogBar);
  toggle->setText(QStringLiteral("My Dialog Bar"));
  toggle->setStatusTip(QStringLiteral("Show or hide My Dialog Bar"));
  toggle->setToolTip(QStringLiteral("Toggle My Dialog Bar"));
  // Qt's own toggle action joins the map so that action(104) finds it, but it does not go through
  // routeCommand; updateCommandUi therefore leaves it out.
  actions_[cmd::kDialogBar] = toggle;

  updateIndicators();
  // The probe is polled, so a lock key shows up within about a quarter of a second.
  indicatorTimer_.start(250);
  if (splash) CSplashWnd::showSplashScreen(this);
  updateCommandUi();
  return true;
}

void CMainFrame::buildActions() {
  auto make = [this](int id, const QString& text) {
    auto it = actions_.find(id);
    // An id met again keeps its first action and the new text is dropped; showMenu later sets the
    // text that belongs to the menu shown.
    if (it != actions_.end()) return it->second;
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setObjectName(QString::number(id));
    connect(action, &QAction::triggered, this, [this, id] { routeCommand(id); });
    // Accelerators work wherever the frame has focus, whichever menu is shown.
    addAction(action);
    actions_[id] = action;
    return action;
  };
  for (auto menu : {Menu128(), Menu129()})
    for (const MenuPopup& popup : menu)
      for (const MenuItem& item : popup.items) make(item.id, QString::fromLatin1(item.text));
  make(cmd::kTipOfTheDay, QString::fromLatin1(kTipItemText));
  for (const BarButton& b : kBarButtons) make(b.id, QString::fromLatin1(b.text));
  // setShortcuts replaces the whole list, so the sequences of an id are collected first: kEditCopy
  // gets Ctrl+C and Ctrl+Ins in one call.
  std::map<int, QList<QKeySequence>> keys;
  for (const Accelerator& a : Accelerators128()) keys[a.id].append(QKeySequence(QString::fromLatin1(a.keys)));
  for (auto& [id, sequences] : keys) {
    QAction* action = make(id, QString::fromLatin1(CommandName(id)));
    action->setShortcuts(sequences);
    action->setShortcutContext(Qt::WindowShortcut);
  }

  for (int resource : {kMenuNoDocument, kMenuDocument})
    for (const MenuPopup& popup : resource == kMenuNoDocument ? Menu128() : Menu129()) {
      // Owned by the frame, not the menu bar, so the popups survive the bar's clear() in showMenu
      // and can be shown again.
      auto* menu = new QMenu(QString::fromLatin1(popup.title), this);
      for (const MenuItem& item : popup.items) {
        menu->addAction(actions_.at(item.id));
        menuTexts_[resource][item.id] = QString::fromLatin1(item.text);
      }
      connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandUi);
      if (QString::fromLatin1(popup.title) == QStringLiteral("&Window"))
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillWindowList(menu); });
      menus_[resource].push_back(menu);
    }
}

void CMainFrame::showMenu(int resource) {
  // currentMenu_ starts at 0, so the constructor's first call gets past this test. Later calls
  // come with each window activation and mostly change nothing.
  if (resource == currentMenu_) return;
  currentMenu_ = resource;
  QMenuBar* bar = menuBar();
  bar->setObjectName(QString::number(resource));
  bar->clear();
  // One action per command: the menu shown gives it its text ("&New" or "&New database window").
  for (const auto& [id, text] : menuTexts_.at(resource)) actions_.at(id)->setText(text);
  for (QMenu* menu : menus_.at(resource)) bar->addMenu(menu);
  // Has to come after the popups are in the bar, since it searches the bar for the Help popup.
  EnsureTipOfTheDayItem(*bar, actions_.at(cmd::kTipOfTheDay));
}

QAction* CMainFrame::action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

CChildFrame* CMainFrame::activeChild() const { return qobject_cast<CChildFrame*>(mdi_->activeSubWindow()); }

std::vector<CChildFrame*> CMainFrame::children() const {
  std::vector<CChildFrame*> out;
  for (QMdiSubWindow* w : mdi_->subWindowList())
    if (auto* c = qobject_cast<CChildFrame*>(w)) out.push_back(c);
  return out;
}

void CMainFrame::addChild(CChildFrame* child) {
  mdi_->addSubWindow(child);
  // destroyed is emitted while the child is still being torn down. The zero timer waits for the
  // event loop, so the windows are counted after the child has gone.
  connect(child, &QObject::destroyed, this, [this] {
    // The last window gone: back to menu 128.
    QTimer::singleShot(0, this, &CMainFrame::onSubWindowActivated);
  });
  // The new window is already in the list, so a size of 1 means it is the first and it opens
  // maximised.
  if (mdi_->subWindowList().size() == 1)
    child->showMaximized();
  else
    child->show();
  mdi_->setActiveSubWindow(child);
  child->activatePane(0);
  // Called directly as well as through the activation signal, so menu, title and command states
  // are current when addChild returns.
  onSubWindowActivated();
}

// Picks the target by handlesCommand alone: a target that handles the command but has it disabled
// still ends the search. F6 in a text control, for example, passes up through the control's
// parents and, if none of them claims it, reaches the document window. The walk stops short of the
// child, which is asked separately so that it gets its turn even when the focus is elsewhere.
CommandTarget* CMainFrame::handlerFor(int id) const {
  if (CChildFrame* child = activeChild()) {
    for (QWidget* w = QApplication::focusWidget(); w && w != child; w = w->parentWidget())
      if (auto* target = dynamic_cast<CommandTarget*>(w); target && target->handlesCommand(id)) return target;
    if (child->handlesCommand(id)) return child;
  }
  if (handlesCommand(id)) return const_cast<CMainFrame*>(this);
  if (app_.handlesCommand(id)) return &app_;
  return nullptr;
}

bool CMainFrame::routedCommandEnabled(int id) const {
  CommandTarget* target = handlerFor(id);
  return target && target->isCommandEnabled(id);
}

void CMainFrame::routeCommand(int id) {
  CommandTarget* target = handlerFor(id);
  // Asked again at run time, because the action's enabled state dates from the last
  // updateCommandUi and the focus or selection may have changed since.
  if (!target || !target->isCommandEnabled(id)) return;
  target->onCommand(id);
  updateCommandUi();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends this event before it matches shortcuts, and a disabled action's shortcut does not
  // fire, so the refresh has to happen here. Keys going to other top-level windows are left alone,
  // and the event is passed on unconsumed.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this) updateCommandUi();
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::updateCommandUi() {
  for (auto& [id, action] : actions_)
    if (id != cmd::kDialogBar) action->setEnabled(routedCommandEnabled(id));
}

bool CMainFrame::handlesCommand(int id) const {
  switch (id) {
    // Without the hook the frame does not claim the command, so it goes on to the application and
    // is disabled if that does not handle it either. onCommand relies on this test and calls the
    // hook unchecked.
    case cmd::kGeneralOptions: return bool(Hooks().openOptions);
    case cmd::kBookmarks: return bool(Hooks().openBookmarkManager);
    case cmd::kWordPad:
    case cmd::kNotePad:
    case cmd::kHelpTopics:
    case cmd::kAppExit:
      return true;
    default:
      return IsWindowCommand(id);
  }
}

bool CMainFrame::isCommandEnabled(int id) const {
  if (IsWindowCommand(id)) return activeChild() != nullptr;
  return true;
}

void CMainFrame::onCommand(int id) {
  switch (id) {
    case cmd::kGeneralOptions: Hooks().openOptions(app_); break;
    case cmd::kBookmarks: Hooks().openBookmarkManager(app_); break;
    case cmd::kWordPad: LaunchEditor(app_.options(), kWordPad, app_.state().UserDir, app_.programStarter()); break;
    case cmd::kNotePad: LaunchEditor(app_.options(), kNotePad, app_.state().UserDir, app_.programStarter()); break;
    case cmd::kHelpTopics: showHelpTopics(); break;
    // Goes through closeEvent, so Exit and the window's close button both emit closing().
    case cmd::kAppExit: close(); break;
    case cmd::kWindowCascade: mdi_->cascadeSubWindows(); break;
    case cmd::kWindowTile: mdi_->tileSubWindows(); break;
    case cmd::kWindowArrange: arrangeIcons(); break;
    default: break;
  }
}

void CMainFrame::showHelpTopics() {
  if (app_.helpTitleSet().empty()) {
    platform::Ui().messageBox("The help title set of tomebox was not found beside the program.", "Problem",
                              platform::MsgIcon::Warning);
    return;
  }
  app_.startViewer(app_.helpTitleSet());
}

// Minimised windows in a row along the bottom of the MDI area.
void CMainFrame::arrangeIcons() {
  // Packs left to right by actual width: three minimised windows 160 wide land at x = 0, 160 and
  // 320. In an area 600 high, one 30 high gets y = 570.
  int x = 0;
  const int bottom = mdi_->viewport()->height();
  for (QMdiSubWindow* w : mdi_->subWindowList()) {
    if (!w->isMinimized()) continue;
    w->move(x, bottom - w->height());
    x += w->width();
  }
}

void CMainFrame::fillWindowList(QMenu* menu) {
  // Takes out what the previous showing added, separator included, and leaves the fixed Cascade,
  // Tile and Arrange items. deleteLater keeps the old actions alive until control is back in the
  // event loop.
  for (QAction* a : windowListActions_) {
    menu->removeAction(a);
    a->deleteLater();
  }
  windowListActions_.clear();
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
  if (windows.isEmpty()) return;
  windowListActions_.push_back(menu->addSeparator());
  int n = 0;
  for (QMdiSubWindow* w : windows) {
    // Gives "&1 Tomebox1", "&2 Tomebox2" and so on, the digit being the mnemonic. The title is
    // substituted last, so a percent sign in it is not taken for a placeholder.
    QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
    a->setCheckable(true);
    a->setChecked(w == mdi_->activeSubWindow());
    // Holds a raw window pointer, so the list must be rebuilt before it is shown; the aboutToShow
    // connection in buildActions sees to that.
    connect(a, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
    windowListActions_.push_back(a);
  }
}

void CMainFrame::onSubWindowActivated() {
  // Decided by the number of open windows, not by activeChild(), so menu 129 stays while windows
  // exist but none is active.
  showMenu(mdi_->subWindowList().isEmpty() ? kMenuNoDocument : kMenuDocument);
  updateTitle();
  updateCommandUi();
}

void CMainFrame::updateTitle() {
  QString title = QString::fromLatin1(kFrameTitle);
  if (CChildFrame* child = activeChild()) title += QStringLiteral(" - ") + child->document().name;
  setWindowTitle(title);
}

void CMainFrame::setLockKeyProbe(LockKeyProbe probe) {
  lockKeys_ = std::move(probe);
  updateIndicators();
}

void CMainFrame::updateIndicators() {
  // A missing probe and a probe that knows nothing both give an empty state, which blanks the
  // three labels.
  const std::optional<LockKeyState> state = lockKeys_ ? lockKeys_() : std::nullopt;
  const bool on[] = {state && state->caps, state && state->num, state && state->scroll};
  for (size_t i = 0; i < indicators_.size(); ++i)
    indicators_[i]->setText(on[i] ? QString::fromLatin1(kIndicators[i].text) : QString());
}

// Matches the object names set in loadFrame, such as "CAP", because the visible text is empty
// while a key is off. Null for an unknown name or before loadFrame.
QLabel* CMainFrame::indicator(const char* name) const {
  for (QLabel* label : indicators_)
    if (label->objectName() == QString::fromLatin1(name)) return label;
  return nullptr;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Emitted before the event is accepted, so directly connected listeners run while the frame and
  // its document windows still exist.
  emit closing();
  event->accept();
}

}  // namespace tb::app
