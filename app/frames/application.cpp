/*
 * Runs the application from start-up to shutdown around one CtomeboxApp state. InitInstance picks
 * a title set, loads it, builds the main frame and opens the first document; any failure returns
 * an exit code before the window is shown. After that, control arrives through onCommand for menu
 * commands and through OnIdle, which refreshes the registered views. The destructor runs
 * exitInstance, which takes everything down in an order that keeps shared data alive while
 * something still uses it, and which also copes with a start-up that stopped halfway.
 */
#include "app/frames/application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QByteArray>
#include <QPageSetupDialog>
#include <QPrinter>

#include <cstdio>
#include <system_error>

#include "app/frames/about_dialog.h"
#include "app/frames/child_frame.h"
#include "app/frames/main_frame.h"
#include "app/frames/pictures.h"
#include "app/frames/tip_dialog.h"
#include "app/startup/load_title_set.h"
#include "app/startup/title_set_dir.h"
#include "app/core/bookmark_files.h"
#include "platform/paths.h"
#include "platform/process_start.h"
#include "platform/ui_services.h"
#include "tomebox/title.h"
#include "tomebox/title_stream.h"

namespace tb::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRecentSection = "Recent";
constexpr const char* kRecentKey = "TitleSet";
constexpr const char* kFrameSection = "MainFrame";
// The document template's names: documents are "Tomebox1", "Tomebox2", ...
constexpr const char* kDocumentName = "Tomebox";

// Uses the error-code overload so that a deleted or unreadable current folder gives "/" and not an
// exception.
fs::path CurrentDir() {
  std::error_code ec;
  fs::path dir = fs::current_path(ec);
  return ec ? fs::path("/") : dir;
}

// Keeps the last character, so "/" stays "/" while "/a/b//" becomes "/a/b". Paths are trimmed this
// way before they are compared or stored.
std::string TrimSeparator(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

}  // namespace

std::string FindHelpTitleSet(const fs::path& programDir) {
  // The first match wins, so a "help" folder beside the program takes precedence over the
  // installed one.
  for (const fs::path& dir : {programDir / "help", programDir / ".." / "share" / "tomebox" / "help"}) {
    const std::string candidate = dir.lexically_normal().string();
    if (LooksLikeTitleSet(candidate)) return candidate;
  }
  return {};
}

Application::Application(CommandLine commandLine, Options options)
    : commandLine_(std::move(commandLine)),
      state_(std::move(options)),
      startDir_(CurrentDir()),
      programStarter_(SystemProgramStarter()),
      helpDir_(FindHelpTitleSet(platform::ModuleDir())) {
  // The lambda reads startDir_ through this when it is called, so it must not outlive the
  // application object.
  viewerStarter_ = [this](const std::vector<std::string>& arguments) {
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    std::vector<std::string> argv{"tomebox"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return platform::StartDetached(program, argv, startDir_);
  };
}

Application::~Application() { exitInstance(); }

StartupResult Application::InitInstance() {
  icon_ = AppIcon();
  sharedImages_ = SharedImages();
  state_.LimitToGroups = false;
  state_.LimitToBookmark = false;
  InstallTitleIoProc();
  ioProcInstalled_ = true;

  // The title I/O procedure is already installed here; on a failed return the destructor removes
  // it.
  if (StartupResult r = SetTitleSetDir(chooseTitleSet()); !r.ok()) return r;

  mainFrame_ = std::make_unique<CMainFrame>(*this);
  if (!mainFrame_->loadFrame(commandLine_.splash)) return {kExitInitFailed};
  viewRegistry_.clear();
  // aboutToBlock is emitted when the event loop has nothing left to do and is about to wait, which
  // serves as the idle moment.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, &Application::OnIdle);
  connect(mainFrame_.get(), &CMainFrame::closing, this, &Application::saveFrameState);

  openNewDocument();
  // A screenshot run ends here: the window is not shown, and neither the frame state nor the
  // remembered title set is touched.
  if (commandLine_.screenshot) return {};
  restoreFrameState();
  mainFrame_->show();
  mainFrame_->update();
  // The program's own help is not remembered, or the next start would open it in place of the
  // reader's title set. TitleSetDir is lower-case and ends with a separator, so both sides are
  // brought to one form before the comparison.
  if (TrimSeparator(state_.TitleSetDir) != TrimSeparator(platform::AsciiLower(helpDir_)))
    state_.options.file().writeString(kRecentSection, kRecentKey, TrimSeparator(state_.TitleSetDir));
  if (commandLine_.splash) offerTipOfTheDay();
  return {};
}

StartupResult Application::SetTitleSetDir(const std::string& argument) {
  state_.TitleSetDir = NormaliseTitleSetDir(argument);
  return LoadTitleSet(state_);
}

// Tries the command line, then the remembered folder, then a file dialog. The result is empty when
// the dialog is cancelled or when a screenshot run names no title set, as such a run must not wait
// for an answer.
std::string Application::chooseTitleSet() {
  if (!commandLine_.titleSet.empty()) return TitleSetFolderOf(commandLine_.titleSet);
  if (commandLine_.screenshot) return {};
  const std::string remembered = state_.options.file().getString(kRecentSection, kRecentKey);
  if (LooksLikeTitleSet(remembered)) return remembered;
  platform::UiServices::FileRequest request;
  request.caption = "Open a title set";
  request.directory = remembered.empty() ? startDir_.string() : fs::path(remembered).parent_path().string();
  request.filter = "Title sets (contents.lkt *.m14 *.M14);;All files (*)";
  if (auto chosen = platform::Ui().askFileName(request)) return TitleSetFolderOf(*chosen);
  return {};
}

CChildFrame* Application::openNewDocument() {
  if (!mainFrame_) return nullptr;
  // The counter is raised before use and never lowered, so names start at "Tomebox1" and are not
  // reused after a window closes.
  CtomeboxDoc doc{QString::fromLatin1(kDocumentName) + QString::number(++documentCount_)};
  auto* child = new CChildFrame(*this, std::move(doc));
  mainFrame_->addChild(child);
  return child;
}

void Application::showTipOfTheDay() {
  CTipDlg dialog(state_.options.file(), state_.TitleSetDir, mainFrame_.get());
  dialog.exec();
}

// The tip window is made at every start-up (so the tips move on by one), and shown only when
// its check box says so.
void Application::offerTipOfTheDay() {
  CTipDlg dialog(state_.options.file(), state_.TitleSetDir, mainFrame_.get());
  if (dialog.showsAtStartup()) dialog.exec();
}

void Application::showAbout() {
  CAboutDlg dialog(icon_, mainFrame_.get());
  dialog.exec();
}

void Application::registerView(RegisteredView* view) {
  char key[24];
  // The key is the view's address in hexadecimal, so registering a view twice leaves one entry. At
  // most 16 digits and the terminator are written, which fits the 24 bytes.
  std::snprintf(key, sizeof key, "%08llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(view)));
  viewRegistry_[key] = view;
}

void Application::unregisterView(RegisteredView* view) {
  std::erase_if(viewRegistry_, [view](const auto& entry) { return entry.second == view; });
}

void Application::OnIdle() {
  // A view must not unregister itself from within this call: erasing its entry would invalidate
  // the iterator of the loop.
  for (auto& [key, view] : viewRegistry_) view->refreshPageDisplay();
}

int Application::startViewer(const std::string& titleSetDir) {
  const int error = viewerStarter_({"--no-splash", TrimSeparator(titleSetDir)});
  if (error != 0) platform::Ui().messageBox(EditorStartMessage(error, "tomebox"), "Problem", platform::MsgIcon::Warning);
  return error;
}

// Keep these cases in step with onCommand, which ignores an identifier it does not list.
bool Application::handlesCommand(int id) const {
  switch (id) {
    case cmd::kFileNew:
    case cmd::kFileOpen:
    case cmd::kFilePrintSetup:
    case cmd::kAppAbout:
    case cmd::kTipOfTheDay:
      return true;
    default:
      return false;
  }
}

void Application::onCommand(int id) {
  switch (id) {
    case cmd::kFileNew: openNewDocument(); break;
    case cmd::kFileOpen: openTitleSetInNewViewer(); break;
    case cmd::kFilePrintSetup: showPrintSetup(); break;
    case cmd::kAppAbout: showAbout(); break;
    case cmd::kTipOfTheDay: showTipOfTheDay(); break;
    default: break;
  }
}

// The title set of this run stays open; another one opens in a viewer of its own.
void Application::openTitleSetInNewViewer() {
  platform::UiServices::FileRequest request;
  request.caption = "Open a title set";
  // Without the trim, parent_path of "/a/b/" would be "/a/b", and the dialog would open inside the
  // current title set rather than beside it.
  request.directory = fs::path(TrimSeparator(state_.TitleSetDir)).parent_path().string();
  request.filter = "Title sets (contents.lkt *.m14 *.M14);;All files (*)";
  auto chosen = platform::Ui().askFileName(request);
  if (!chosen) return;
  const std::string dir = TitleSetFolderOf(*chosen);
  // Remembered only once the viewer has started, so a failed start leaves the earlier entry in
  // place.
  if (startViewer(dir) == 0) state_.options.file().writeString(kRecentSection, kRecentKey, dir);
}

void Application::showPrintSetup() {
  // Made at first use and then kept, so the page settings chosen in the dialog last for the rest
  // of the run.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPageSetupDialog dialog(printer_.get(), mainFrame_.get());
  dialog.exec();
}

void Application::restoreFrameState() {
  const platform::ProfileFile& profile = state_.options.file();
  // The profile holds text, so Qt's binary state is stored as base64. An absent entry decodes to
  // an empty array, and the frame then keeps its default layout.
  const QByteArray geometry = QByteArray::fromBase64(QByteArray::fromStdString(profile.getString(kFrameSection, "Geometry")));
  const QByteArray windowState = QByteArray::fromBase64(QByteArray::fromStdString(profile.getString(kFrameSection, "State")));
  if (!geometry.isEmpty()) mainFrame_->restoreGeometry(geometry);
  if (!windowState.isEmpty()) mainFrame_->restoreState(windowState);
}

void Application::saveFrameState() {
  if (!mainFrame_ || commandLine_.screenshot) return;
  const platform::ProfileFile& profile = state_.options.file();
  profile.writeString(kFrameSection, "Geometry", mainFrame_->saveGeometry().toBase64().toStdString());
  profile.writeString(kFrameSection, "State", mainFrame_->saveState().toBase64().toStdString());
}

// The windows go first, because they use the state released below. Bookmarks are saved while
// BookmarkRoot still exists, and only if a title was opened. The groups are cleared before
// PageTableImage, since their page tables point into it. The title is closed before its I/O
// procedure is removed, the reverse of start-up.
void Application::exitInstance() {
  mainFrame_.reset();
  // Bookmarks the reader added since the last save point would otherwise be lost.
  if (state_.TitleHandle) SaveBookmarksIfModified(state_);
  viewRegistry_.clear();
  state_.GroupTable.clear();
  state_.DisplayListRoot.reset();
  state_.BookmarkRoot.reset();
  state_.SelectedBookmark = nullptr;
  state_.PageTableImage.clear();
  if (state_.TitleHandle) TitleClose(state_.TitleHandle);
  state_.TitleHandle = nullptr;
  if (ioProcInstalled_) RemoveTitleIoProc();
}

}  // namespace tb::app
