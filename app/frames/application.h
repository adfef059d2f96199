#pragma once
// The application object: the run-wide state (CtomeboxApp) with its window-bound members, the
// start-up sequence and the commands the application handles itself (57600 New, 57601 Open,
// 57606 Print Setup, 57664 About, 111 Tip of the Day).
//
// InitInstance, in order: the shared image list; the limit flags; the title I/O procedure;
// SetTitleSetDir with the command line's title set (LoadTitleSet); the main frame (with the
// splash when allowed); the view registry; the first document window; the main window shown;
// the tip of the day when allowed. A fatal condition returns its exit code for main.
//
// With no title set on the command line, the one opened last is used when it is still there;
// otherwise the user is asked for one with a file dialog. The title set opened is remembered
// (profile section "Recent", key "TitleSet").

#include <QIcon>
#include <QObject>
#include <QPixmap>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app_state.h"
#include "app/frames/commands.h"
#include "app/startup/command_line.h"
#include "app/startup/editor_launch.h"

class QPrinter;

namespace tb::app {

class CMainFrame;
class CChildFrame;

// A view that refreshes its printed-page display whenever the application is idle.
class RegisteredView {
 public:
  virtual ~RegisteredView() = default;
  virtual void refreshPageDisplay() = 0;
};

// The bookmark manager window while it is open (there is one at most). Whatever changes the
// bookmark tree elsewhere (Mark, "Copy to Bookmarks") asks it to rebuild its tree.
class BookmarkManagerWindow {
 public:
  virtual ~BookmarkManagerWindow() = default;
  // Rebuilds the tree from BookmarkRoot, selecting `item` (none: the last top-level entry).
  virtual void RefreshBookmarkTree(CDispList* item) = 0;
};

inline constexpr int kExitInitFailed = 1;

// The program's own help, a title set beside the program: "help" in its folder (a build tree)
// or share/tomebox/help (an installation). Empty when neither exists.
std::string FindHelpTitleSet(const std::filesystem::path& programDir);

class Application : public QObject, public CommandTarget {
  Q_OBJECT
 public:
  // Starts another viewer: argv without the program; 0 or the system's error number.
  using ViewerStarter = std::function<int(const std::vector<std::string>& arguments)>;

  Application(CommandLine commandLine, Options options);
  ~Application() override;

  StartupResult InitInstance();
  // Normalises the argument into TitleSetDir and loads the title set.
  StartupResult SetTitleSetDir(const std::string& argument);

  CtomeboxApp& state() { return state_; }
  const Options& options() const { return state_.options; }
  const CommandLine& commandLine() const { return commandLine_; }
  CMainFrame* mainFrame() const { return mainFrame_.get(); }
  QIcon frameIcon() const { return icon_; }
  const QList<QPixmap>& sharedImageList() const { return sharedImages_; }
  // The current folder when the program started (start-up moves to UserDir).
  const std::filesystem::path& startDir() const { return startDir_; }

  CChildFrame* openNewDocument();
  void offerTipOfTheDay();
  void showTipOfTheDay();
  void showAbout();

  // The open bookmark manager (none when it is closed); the window sets and clears it.
  BookmarkManagerWindow* bookmarkManager() const { return bookmarkManager_; }
  void setBookmarkManager(BookmarkManagerWindow* window) { bookmarkManager_ = window; }
  // Tells the open bookmark manager, if any, that the tree changed elsewhere.
  void bookmarksChanged() {
    if (bookmarkManager_) bookmarkManager_->RefreshBookmarkTree(nullptr);
  }

  void registerView(RegisteredView* view);
  void unregisterView(RegisteredView* view);
  size_t registeredViews() const { return viewRegistry_.size(); }
  void OnIdle();

  // Another viewer on `titleSetDir`, in the start folder. Tells the user when it fails.
  int startViewer(const std::string& titleSetDir);
  const std::string& helpTitleSet() const { return helpDir_; }

  void setProgramStarter(ProgramStarter starter) { programStarter_ = std::move(starter); }
  const ProgramStarter& programStarter() const { return programStarter_; }
  void setViewerStarter(ViewerStarter starter) { viewerStarter_ = std::move(starter); }
  void setHelpTitleSet(std::string dir) { helpDir_ = std::move(dir); }

  bool handlesCommand(int id) const override;
  void onCommand(int id) override;

 private:
  std::string chooseTitleSet();
  void openTitleSetInNewViewer();
  void showPrintSetup();
  void restoreFrameState();
  void saveFrameState();
  void exitInstance();

  CommandLine commandLine_;
  CtomeboxApp state_;
  std::filesystem::path startDir_;
  std::unique_ptr<CMainFrame> mainFrame_;
  QIcon icon_;
  QList<QPixmap> sharedImages_;
  std::map<std::string, RegisteredView*> viewRegistry_;
  BookmarkManagerWindow* bookmarkManager_ = nullptr;
  int documentCount_ = 0;
  std::unique_ptr<QPrinter> printer_;
  ProgramStarter programStarter_;
  ViewerStarter viewerStarter_;
  std::string helpDir_;
  bool ioProcInstalled_ = false;
};

}  // namespace tb::app
