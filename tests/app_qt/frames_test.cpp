// The main frame and its document windows: start-up on the sample and golden sets, menus,
// commands enabled per state, routing, pane switching, window state.

#include <QEventLoop>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>

#include <gmock/gmock.h>

#include "app/frames/child_frame.h"
#include "app/frames/command_table.h"
#include "app/frames/commands.h"
#include "app/frames/placeholder_panes.h"
#include "app/frames/window_hooks.h"
#include "app_fixture.h"
#include "app/core/bookmark_files.h"
#include "platform/qt/qt_text.h"

namespace tb::app::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The popups of the menu bar with their items ("-" for a separator).
std::vector<std::string> MenuBarText(QMenuBar* bar) {
  std::vector<std::string> out;
  for (QAction* popup : bar->actions()) {
    std::string line = popup->text().toStdString() + ":";
    // popup->menu() is used unchecked, so every top-level action must carry a menu. Item text
    // keeps its tab and shortcut, which is why expected strings look like "&New\tCtrl+N".
    for (QAction* item : popup->menu()->actions()) line += " " + (item->isSeparator() ? std::string("-") : item->text().toStdString());
    out.push_back(line);
  }
  return out;
}

// A built sample title set (the samples folder of the build), or empty.
std::string SampleSet() {
  const fs::path samples = fs::path(TOMEBOX_BINARY_DIR) / "samples";
  std::error_code ec;
  // With an error code passed in, a samples folder that cannot be opened gives an end iterator:
  // the loop does not run and the result is the empty string.
  for (const auto& entry : fs::directory_iterator(samples, ec))
    if (entry.is_directory() && LooksLikeTitleSet(entry.path().string())) return entry.path().string();
  return {};
}

// Needs an application whose start succeeded, since mainFrame() is dereferenced at once. The
// ASSERT macros leave this helper only, not the calling test, so the caller goes on after a
// failure here.
void ExpectStartedOn(Application& app, const std::string& set) {
  CMainFrame& frame = *app.mainFrame();
  EXPECT_TRUE(frame.isVisible());
  EXPECT_EQ(frame.currentMenu(), 129);
  ASSERT_EQ(frame.children().size(), 1u);
  CChildFrame* child = frame.activeChild();
  ASSERT_TRUE(child);
  // Document windows are numbered per application: StartsOnTheGoldenSets starts two applications
  // in one process and expects "Tomebox1" from both.
  EXPECT_EQ(child->windowTitle(), "Tomebox1");
  EXPECT_EQ(frame.windowTitle(), "tomebox - Tomebox1");
  EXPECT_TRUE(TitleIsValid(app.state().TitleHandle));
  // The state holds the normalised folder, so the path given to Start has to go through the same
  // function before the two can be compared.
  EXPECT_EQ(app.state().TitleSetDir, NormaliseTitleSetDir(set));
  // The topic view shows the title of the contents topic.
  auto* view = dynamic_cast<TopicViewPlaceholder*>(child->topicView());
  // The cast gives null if a makeTopicView hook has supplied another kind of view, so this check
  // also shows that the placeholder is in use.
  ASSERT_TRUE(view);
  const auto contents = TopicTitleAt(app.state().TitleHandle, ContentsTopicAddress(app.state().TitleHandle));
  // The title lookup may come back empty, and the next line dereferences it.
  ASSERT_TRUE(contents);
  EXPECT_EQ(view->topicTitle(), platform::ToQString(*contents));
  EXPECT_EQ(child->splitter()->count(), 2);
}

TEST_F(AppTest, StartsOnTheGoldenSets) {
  for (const std::string& set : {tb::testing::GoldenSet("letters1"), tb::testing::GoldenSet("letters2")}) {
    SCOPED_TRACE(set);
    tb::testing::ScopedCurrentDir back(tmp.path() / "start");
    ASSERT_TRUE(Start(set).ok());
    ExpectStartedOn(*app, set);
    // The first application is destroyed before the next Start, and before the working-directory
    // guard of this pass goes out of scope.
    app.reset();
  }
  // The scripted UI belongs to the fixture and collects prompts over both passes, so one check
  // after the loop covers both sets.
  EXPECT_TRUE(ui.script.prompts.empty());
}

TEST_F(AppTest, StartsOnTheSample) {
  const std::string sample = SampleSet();
  // SampleSet is empty both when there is no samples folder and when no folder in it passes
  // LooksLikeTitleSet. Either way the test is skipped instead of failing.
  if (sample.empty()) GTEST_SKIP() << "the built sample title set has no contents list";
  ASSERT_TRUE(Start(sample).ok());
  ExpectStartedOn(*app, sample);
  EXPECT_TRUE(ui.script.prompts.empty());
}

TEST_F(AppTest, AFatalStartUpReturnsItsCodeBeforeAnyWindow) {
  tb::testing::CopyTitleSet(tb::testing::GoldenSet("letters1"), tmp.path() / "set");
  // The damage is done to a copy, so the golden set that other tests start on stays whole.
  fs::remove(tmp.path() / "set" / "vares.000");
  // Inside the process the full code is visible. The shell would see 403 cut down to eight bits,
  // as the program tests show.
  EXPECT_EQ(Start((tmp.path() / "set").string()).exitCode, 403);
  // Start leaves app set even when it fails, so the missing frame can be asked for here.
  EXPECT_EQ(app->mainFrame(), nullptr);
  EXPECT_THAT(ui.script.texts(platform::Prompt::Kind::Warning), ElementsAre("Unable to open required file vares.000"));
}

TEST_F(AppTest, MenusFollowTheDocumentWindowsWithTheTipItemOnTop) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  // With a document open the bar is menu 129, which has Edit and Window popups; menu 128 below has
  // neither. In both, the tip item must come first under Help, with a separator between it and the
  // items that follow.
  EXPECT_THAT(MenuBarText(frame().menuBar()),
              ElementsAre("&File: &New database window\tCtrl+N Print Current Topic P&rint Setup... E&xit",
                          "&Edit: &Undo\tCtrl+Z &Copy\tCtrl+C &Paste\tCtrl+V", "&View: General Options",
                          "&Window: &Cascade &Tile &Arrange Icons",
                          "&Help: Ti&p of the Day... - &About tomebox... &Help Topics"));
  frame().mdiArea()->closeAllSubWindows();
  // Events posted while the windows close have to run before the frame's menu and title are read.
  QApplication::processEvents();
  EXPECT_EQ(frame().currentMenu(), 128);
  EXPECT_EQ(frame().windowTitle(), "tomebox");
  EXPECT_THAT(MenuBarText(frame().menuBar()),
              ElementsAre("&File: &New\tCtrl+N P&rint Setup... E&xit", "&View: General Options",
                          "&Help: Ti&p of the Day... - &About tomebox... &Help Topics"));
  // New opens another document window and brings menu 129 back.
  frame().routeCommand(cmd::kFileNew);
  EXPECT_EQ(frame().currentMenu(), 129);
  // The number is not used again: the first window is closed by now, yet the new one is the
  // second.
  EXPECT_EQ(frame().activeChild()->windowTitle(), "Tomebox2");
}

TEST(TipMenuRule, AMenuBarWithoutHelpGetsOne) {
  // A plain TEST has no AppTest fixture, so this call comes first: Qt needs a QApplication before
  // any widget is created.
  UiApp();
  QMenuBar bar;
  // The action is declared after the bar and so destroyed before it; a QAction takes itself off
  // the menus that show it when it is destroyed.
  QAction tip(QString::fromLatin1(kTipItemText));
  bar.addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
  EnsureTipOfTheDayItem(bar, &tip);
  EnsureTipOfTheDayItem(bar, &tip);  // once only
  // The new Help popup holds nothing but the tip item, so no separator is expected, unlike in the
  // frame's own menus. The second call must not add another item or another popup.
  EXPECT_THAT(MenuBarText(&bar), ElementsAre("&File: E&xit", "&Help: Ti&p of the Day..."));
}

TEST_F(AppTest, CommandsAreEnabledByWhatHandlesThem) {
  // The hooks live outside the fixture and outlast a test. Clearing them first keeps windows
  // supplied by another test from enabling commands that this table expects to be disabled.
  Hooks() = {};
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  // One row per command: its expected state with a document window open, then with all of them
  // closed. The commands that read true, false act on a document window, its panes or the
  // arrangement of windows, so they lose their handler when the last one closes.
  struct Case {
    int id;
    bool withDocument;
    bool withoutDocument;
  } cases[] = {
      {cmd::kFileNew, true, true},         {cmd::kFileOpen, true, true},
      {cmd::kFilePrintSetup, true, true},  {cmd::kAppExit, true, true},
      {cmd::kAppAbout, true, true},        {cmd::kHelpTopics, true, true},
      {cmd::kTipOfTheDay, true, true},     {cmd::kWordPad, true, true},
      {cmd::kNotePad, true, true},         {cmd::kEditUndo, true, false},
      {cmd::kEditCut, true, false},        {cmd::kEditCopy, true, false},
      {cmd::kEditPaste, true, false},      {cmd::kNextPane, true, false},
      {cmd::kPrevPane, true, false},       {cmd::kWindowCascade, true, false},
      {cmd::kWindowTile, true, false},     {cmd::kWindowArrange, true, false},
      // Nothing handles these yet: the options sheet and the bookmark manager are supplied by
      // their own windows, printing the topic by the topic view; save and print have no handler.
      {cmd::kGeneralOptions, false, false}, {cmd::kBookmarks, false, false},
      {cmd::kPrintCurrentTopic, false, false}, {cmd::kFileSave, false, false},
      {cmd::kFilePrint, false, false},
  };
  for (const Case& c : cases) {
    // The routing is asked directly here, and the next line reads the state shown by the menu
    // action. The two must agree, or a menu would offer a command that nothing handles.
    EXPECT_EQ(frame().routedCommandEnabled(c.id), c.withDocument) << c.id;
    EXPECT_EQ(frame().action(c.id)->isEnabled(), c.withDocument) << c.id;
  }
  // Buttons on the dialog bar are found by object name, which is a decimal number. 1013 belongs to
  // the bookmark manager: it is disabled while no hook supplies that window, and the click further
  // down reaches the hook.
  auto* bookmarks = frame().dialogBar()->findChild<QPushButton*>(QStringLiteral("1013"));
  ASSERT_TRUE(bookmarks);
  EXPECT_FALSE(bookmarks->isEnabled());
  EXPECT_TRUE(frame().dialogBar()->findChild<QPushButton*>(QStringLiteral("1062"))->isEnabled());

  frame().mdiArea()->closeAllSubWindows();
  QApplication::processEvents();
  // Same table, other column: for example Copy goes from enabled to disabled, while New stays
  // enabled throughout.
  for (const Case& c : cases) EXPECT_EQ(frame().action(c.id)->isEnabled(), c.withoutDocument) << c.id;

  // Supplied windows enable their commands, and the command reaches them.
  int options = 0, manager = 0;
  // Both hooks are set while no document window is open, so the two commands must work without
  // one.
  Hooks().openOptions = [&](Application&) { ++options; };
  Hooks().openBookmarkManager = [&](Application&) { ++manager; };
  // Setting a hook does not tell the frame. Without this refresh the action and the button would
  // still be disabled, and Qt ignores trigger() and click() on disabled ones, so both counters
  // would stay at 0.
  frame().updateCommandUi();
  EXPECT_TRUE(frame().action(cmd::kGeneralOptions)->isEnabled());
  frame().action(cmd::kGeneralOptions)->trigger();
  bookmarks->click();
  EXPECT_EQ(options, 1);
  EXPECT_EQ(manager, 1);
  // The lambdas refer to local counters, so they must not outlive this function.
  Hooks() = {};
}

// A topic view supplied from outside that handles two commands itself.
class HandlingView : public QWidget, public TopicPane, public CommandTarget {
 public:
  // A plain QWidget takes no focus from Tab or a mouse click; StrongFocus lets this one be the
  // focused pane.
  explicit HandlingView(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
  bool showContext(std::string_view) override { return true; }
  bool handlesCommand(int id) const override { return id == cmd::kEditCopy || id == cmd::kPrintCurrentTopic; }
  // Any command but Copy is counted as a print. That is right only as long as handlesCommand
  // accepts no more than these two.
  void onCommand(int id) override { ++(id == cmd::kEditCopy ? copies : prints); }
  int copies = 0, prints = 0;
};

TEST_F(AppTest, CommandsGoToTheFocusedPaneFirst) {
  HandlingView* view = nullptr;
  // Start opens the first document window, so the hook has to be in place before it. The new view
  // is given the parent widget and is deleted with it; the test keeps a plain pointer and must not
  // use it after the window has gone.
  Hooks().makeTopicView = [&](CChildFrame&, QWidget* parent) { return view = new HandlingView(parent); };
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  // The hook refers to the local variable view, so it is taken out again as soon as the first
  // window has been built.
  Hooks() = {};
  ASSERT_TRUE(view);
  frame().activateWindow();
  // Keyboard focus exists only in an active window, and activation comes from the window system
  // with a delay. The routing checks below depend on it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
  CChildFrame* child = frame().activeChild();
  EXPECT_TRUE(dynamic_cast<LeftPanePlaceholder*>(child->leftPane()));  // no left pane supplied
  // Pane 1 is the topic side and pane 0 the left side.
  child->activatePane(1);
  // Nothing else handles this command, as the table in CommandsAreEnabledByWhatHandlesThem shows,
  // so an enabled action proves that the view was asked.
  EXPECT_TRUE(frame().action(cmd::kPrintCurrentTopic)->isEnabled());
  frame().routeCommand(cmd::kEditCopy);
  // Copy went straight through the router, while this one takes the path of a menu click. Both
  // must end in the view's onCommand.
  frame().action(cmd::kPrintCurrentTopic)->trigger();
  EXPECT_EQ(view->copies, 1);
  EXPECT_EQ(view->prints, 1);
  // With the left pane active the view is not asked: Copy goes to the document window (which
  // passes it to the focused control) and the view's own command is disabled.
  child->activatePane(0);
  EXPECT_FALSE(frame().action(cmd::kPrintCurrentTopic)->isEnabled());
  frame().routeCommand(cmd::kEditCopy);
  EXPECT_EQ(view->copies, 1);
  // Copy is still enabled, because the document window handles it when no pane does.
  EXPECT_TRUE(frame().action(cmd::kEditCopy)->isEnabled());
}

TEST_F(AppTest, F6AndShiftF6MoveBetweenThePanes) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters2")).ok());
  frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
  CChildFrame* child = frame().activeChild();
  ASSERT_TRUE(child);
  child->activatePane(0);
  EXPECT_EQ(child->activePane(), 0);
  // The first key goes to the frame itself, the later ones to the widget with the focus. F6 has to
  // work from both places.
  QTest::keyClick(&frame(), Qt::Key_F6);
  EXPECT_EQ(child->activePane(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
  EXPECT_EQ(child->activePane(), 0);
  // With two panes both directions wrap round: Shift+F6 from pane 0 goes back past the first and
  // lands on pane 1.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(child->activePane(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(child->activePane(), 0);
  // Each document window switches its own panes.
  frame().routeCommand(cmd::kFileNew);
  CChildFrame* second = frame().activeChild();
  // New must have opened and activated another window; otherwise the checks below would look at
  // the first one again.
  ASSERT_NE(second, child);
  EXPECT_EQ(second->activePane(), 0);
  // The key is sent to the focused widget, so this also needs the new window to have taken the
  // focus when it opened.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
  EXPECT_EQ(second->activePane(), 1);
}

TEST_F(AppTest, LockIndicatorsShowWhatTheProbeReports) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  // The three flags stand for CAP, NUM and SCRL in that order. Setting a probe updates the
  // indicators at once, with no idle pass between; a key that is off shows an empty text.
  frame().setLockKeyProbe([] { return std::optional<LockKeyState>(LockKeyState{true, false, true}); });
  EXPECT_EQ(frame().indicator("CAP")->text(), "CAP");
  EXPECT_EQ(frame().indicator("NUM")->text(), "");
  EXPECT_EQ(frame().indicator("SCRL")->text(), "SCRL");
  // A probe that cannot tell returns no value, and the indicators then read as off.
  frame().setLockKeyProbe([] { return std::optional<LockKeyState>(); });
  EXPECT_EQ(frame().indicator("CAP")->text(), "");
}

TEST_F(AppTest, TheDialogBarTogglesWithCommand104) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  QToolBar* bar = frame().dialogBar();
  EXPECT_EQ(bar->objectName(), "104");
  EXPECT_TRUE(bar->findChild<QWidget*>(QStringLiteral("155")));
  // isVisible() is true only if the parents are shown too, so the frame must be on screen for this
  // check.
  EXPECT_TRUE(bar->isVisible());
  frame().action(cmd::kDialogBar)->trigger();
  EXPECT_FALSE(bar->isVisible());
  frame().action(cmd::kDialogBar)->trigger();
  EXPECT_TRUE(bar->isVisible());
}

TEST_F(AppTest, TheLastTitleSetAndTheWindowPlaceAreRemembered) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  frame().resize(700, 500);
  frame().close();
  // The first application must be gone before the second Start. The profile belongs to the fixture
  // and carries the settings from one to the other.
  app.reset();
  EXPECT_FALSE(profile.getString("MainFrame", "Geometry").empty());

  // No title set named: the remembered one, at the remembered size.
  tb::testing::ScopedCurrentDir back(tmp.path() / "start");
  ASSERT_TRUE(Start("").ok());
  EXPECT_EQ(app->state().TitleSetDir, NormaliseTitleSetDir(tb::testing::GoldenSet("letters1")));
  EXPECT_EQ(frame().size(), QSize(700, 500));
  // No file request was made, so the folder came from the profile and not from the user.
  EXPECT_TRUE(ui.fileRequests.empty());
}

TEST_F(AppTest, WithoutATitleSetTheUserIsAsked) {
  // The user picks a file, and the folder that holds it becomes the title set.
  ui.fileAnswer = tb::testing::GoldenSet("letters2") + "/LETTERS2.M14";
  ASSERT_TRUE(Start("").ok());
  ASSERT_EQ(ui.fileRequests.size(), 1u);
  EXPECT_EQ(app->state().TitleSetDir, NormaliseTitleSetDir(tb::testing::GoldenSet("letters2")));
  // The profile keeps the folder in lower case, so the expected path is lowered before comparing.
  EXPECT_EQ(profile.getString("Recent", "TitleSet"), platform::AsciiLower(tb::testing::GoldenSet("letters2")));
  app.reset();

  // Asked and cancelled: the root has no title set.
  profile.writeString("Recent", "TitleSet", (tmp.path() / "gone").string());
  // No answer stands for a cancelled file dialog.
  ui.fileAnswer.reset();
  tb::testing::ScopedCurrentDir back(tmp.path() / "start");
  EXPECT_EQ(Start("").exitCode, 100);
  // The count includes the request of the first start, so 2 means that the user was asked exactly
  // once more.
  EXPECT_EQ(ui.fileRequests.size(), 2u);
}

TEST_F(AppTest, BookmarksChangedSinceTheLastSaveAreWrittenAtExit) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  app->state().BookmarkRoot->AddChild("", "+", "", 0, "Kept at exit", "", 0, 0, 0, "");
  // Copied out now, because the state is gone once the application is destroyed on the next line.
  const std::string userDir = app->state().UserDir;
  app.reset();
  // The file name is appended as it is, so UserDir has to bring its own separator.
  std::ifstream in(userDir + "lkmarks.lkt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Kept at exit"), std::string::npos);
  // rfind with position 0 looks at the start only, so this tests that the file begins with the
  // header line naming the title file.
  EXPECT_EQ(text.rfind("LETTERS1.M14\r\n", 0), 0u);
}

TEST_F(AppTest, IdlePassesRefreshEveryRegisteredView) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  struct CountingView : RegisteredView {
    int refreshed = 0;
    void refreshPageDisplay() override { ++refreshed; }
  } a, b;
  // The application is handed plain pointers to locals and outlives them, so both views must be
  // unregistered before the test returns.
  app->registerView(&a);
  app->registerView(&b);
  EXPECT_EQ(app->registeredViews(), 2u);
  // This direct call gives the first refresh. The event loop below must add at least one more,
  // hence the lower limit of 2.
  app->OnIdle();
  // The event loop waits for the timer: it goes idle at least once.
  QEventLoop loop;
  QTimer::singleShot(20, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_GE(a.refreshed, 2);
  EXPECT_GE(b.refreshed, 2);
  app->unregisterView(&a);
  app->unregisterView(&b);
  EXPECT_EQ(app->registeredViews(), 0u);
}

}  // namespace
}  // namespace tb::app::test
