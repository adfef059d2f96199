#pragma once
// CMainFrame: the main window. Document windows live in its MDI area; the dialog bar (104,
// made from dialog 155) sits along the top in place of a toolbar; the status bar shows the
// message pane and the "CAP", "NUM" and "SCRL" indicators. Its menu bar is menu 128 while no
// document window is open and menu 129 while one is; accelerator table 128 holds whatever the
// menu shows.
//
// Every command (menu item, accelerator, dialog-bar button) is a QAction carrying its number
// as data, and is routed to the first target that handles it (see commands.h); commands that
// nothing handles are disabled.

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <map>
#include <vector>

#include "app/frames/commands.h"
#include "app/frames/lock_keys.h"

class QMenuBar;

namespace tb::app {

class Application;
class CChildFrame;

class CMainFrame : public QMainWindow, public CommandTarget {
  Q_OBJECT
 public:
  static constexpr int kMenuNoDocument = 128;
  static constexpr int kMenuDocument = 129;

  explicit CMainFrame(Application& app);
  ~CMainFrame() override;

  // The status bar, then the dialog bar; then the splash when `splash` allows it. False when
  // a bar could not be made.
  bool loadFrame(bool splash);

  QMdiArea* mdiArea() const { return mdi_; }
  QToolBar* dialogBar() const { return dialogBar_; }
  QAction* action(int id) const;
  CChildFrame* activeChild() const;
  std::vector<CChildFrame*> children() const;
  void addChild(CChildFrame* child);
  // 128 or 129.
  int currentMenu() const { return currentMenu_; }

  // Runs a command through the routing order; nothing when no target handles it or it is
  // disabled.
  void routeCommand(int id);
  // Whether the target the routing order picks for `id` has it enabled (the frame's own answer
  // as a target is isCommandEnabled).
  bool routedCommandEnabled(int id) const;
  void updateCommandUi();

  void setLockKeyProbe(LockKeyProbe probe);
  void updateIndicators();
  QLabel* indicator(const char* name) const;

  bool handlesCommand(int id) const override;
  bool isCommandEnabled(int id) const override;
  void onCommand(int id) override;

 signals:
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CommandTarget* handlerFor(int id) const;
  void buildActions();
  void showMenu(int resource);
  void onSubWindowActivated();
  void updateTitle();
  void fillWindowList(QMenu* menu);
  void arrangeIcons();
  void showHelpTopics();

  Application& app_;
  QMdiArea* mdi_;
  QToolBar* dialogBar_ = nullptr;
  std::map<int, QAction*> actions_;
  std::map<int, std::vector<QMenu*>> menus_;
  std::map<int, std::map<int, QString>> menuTexts_;
  std::vector<QAction*> windowListActions_;
  int currentMenu_ = 0;
  std::vector<QLabel*> indicators_;
  LockKeyProbe lockKeys_;
  QTimer indicatorTimer_;
};

// Menu rule of the tip of the day: the "&Help" popup of `bar` starts with "Ti&p of the Day..."
// (`tip`) and a separator; without a "&Help" popup one holding that item is appended.
void EnsureTipOfTheDayItem(QMenuBar& bar, QAction* tip);

}  // namespace tb::app
