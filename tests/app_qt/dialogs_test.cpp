// The tip of the day, the About box, the splash screen, the editor buttons and Help Topics.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>

#include "app/frames/about_dialog.h"
#include "app/frames/commands.h"
#include "app/frames/splash.h"
#include "app/frames/tip_dialog.h"
#include "app_fixture.h"

namespace tb::app::test {
namespace {

using ::testing::ElementsAre;

class TipDialogTest : public ::testing::Test {
 protected:
  // Qt needs a QApplication before the first widget is built, and these tests do not start the
  // viewer that would otherwise bring one.
  TipDialogTest() { UiApp(); }
  tb::testing::TempDir tmp;
  platform::ProfileFile profile{tmp.path() / "tomebox.ini"};
  TestUi ui;
  platform::ScopedUi useUi{ui};
};

// The dialog shows a tip as it opens and one more for each click on Next. Three tips from a file
// with two show the return to the start.
TEST_F(TipDialogTest, NextTipCyclesAndCloseKeepsTheCheckBox) {
  tmp.Write("tips.txt", "; tips\nFirst\n second is skipped\nSecond\n");
  std::vector<QString> shown;
  {
    // The scope matters: the dialog stores its place in the tips file when it is destroyed, and
    // `again` below reads it.
    CTipDlg dialog(profile, tmp.dir());
    // Windows and controls carry their numeric ids as object names, and the tests find them by
    // these.
    EXPECT_EQ(dialog.objectName(), "110");
    auto* next = dialog.findChild<QPushButton*>(QStringLiteral("1005"));
    auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("1003"));
    // findChild gives null for a missing control, so the pointers are checked before use.
    ASSERT_TRUE(next && check && dialog.findChild<QWidget*>(QStringLiteral("1001")));
    EXPECT_TRUE(check->isChecked());  // StartUp absent counts as 0
    shown.push_back(dialog.findChild<QLabel*>(QStringLiteral("1007"))->text());
    for (int i = 0; i < 2; ++i) {
      next->click();
      shown.push_back(dialog.tipText());
    }
    check->setChecked(false);
    // Button "1" accepts the dialog, and only this way of closing writes the check box.
    dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_THAT(shown, ElementsAre("First", "Second", "First"));
  EXPECT_EQ(profile.getString("Tip", "StartUp"), "1");
  // The next window starts after the last tip shown.
  CTipDlg again(profile, tmp.dir());
  // "First" was shown last, so "Second" follows.
  EXPECT_EQ(again.tipText(), "Second");
  EXPECT_FALSE(again.findChild<QCheckBox*>(QStringLiteral("1003"))->isChecked());
}

// Escape rejects the dialog: the check box is not stored, but the position is, because that
// happens however the window closes. "Only\n" is five bytes long, hence "5".
TEST_F(TipDialogTest, EscapeDoesNotWriteTheCheckBox) {
  tmp.Write("tips.txt", "Only\n");
  {
    CTipDlg dialog(profile, tmp.dir());
    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("1003"))->setChecked(false);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  EXPECT_EQ(profile.getString("Tip", "StartUp"), "");
  EXPECT_EQ(profile.getString("Tip", "FilePos"), "5");  // kept when the window goes
}

TEST_F(TipDialogTest, AMissingTipsFileSaysSoAndDisablesNext) {
  CTipDlg dialog(profile, tmp.dir());
  EXPECT_EQ(dialog.tipText(), "Tips file does not exist in the prescribed directory");
  // Next has nothing to read without a file.
  EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("1005"))->isEnabled());
}

TEST_F(AppTest, TheTipShowsAtStartUpOnlyWhenAskedFor) {
  tb::testing::CopyTitleSet(tb::testing::GoldenSet("letters1"), tmp.path() / "set");
  const std::string set = (tmp.path() / "set").string();
  QString seen;
  // Set up before the start because InitInstance does not return while the tip window is open. The
  // timer fires inside the dialog's own event loop and closes it from there.
  WhenModal([&](QWidget* w) {
    seen = w->objectName();
    w->findChild<QPushButton*>(QStringLiteral("1"))->click();
  });
  ASSERT_TRUE(Start(set, true).ok());
  EXPECT_EQ(seen, "110");
  // Start builds the new Application before its assignment destroys the old one, so without this
  // two viewers would exist for a moment.
  app.reset();

  // "StartUp" = 1: no tip window at start-up (though the tips move on by one), but command
  // 111 still shows it.
  profile.writeString("Tip", "StartUp", "1");
  const std::string position = profile.getString("Tip", "FilePos");
  // The first start left the process in the user's folder. The second has to begin in "start"
  // again to find the same user root.
  tb::testing::ScopedCurrentDir back(tmp.path() / "start");
  ASSERT_TRUE(Start(set, true).ok());
  EXPECT_NE(profile.getString("Tip", "FilePos"), position);
  QString tip;
  WhenModal([&](QWidget* w) {
    tip = static_cast<CTipDlg*>(w)->tipText();
    static_cast<QDialog*>(w)->reject();
  });
  // Returns only after the handler has closed the dialog, so `tip` is filled by the next line.
  frame().routeCommand(cmd::kTipOfTheDay);
  EXPECT_FALSE(tip.isEmpty());
}

TEST_F(AppTest, AboutBoxShowsNameVersionAndIcon) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  QString name;
  bool hasPicture = false;
  WhenModal([&](QWidget* w) {
    EXPECT_EQ(w->objectName(), "100");
    EXPECT_EQ(w->windowTitle(), "About tomebox");
    name = w->findChild<QLabel*>(QStringLiteral("AboutName"))->text();
    // The icon's label is not looked up by name; one label with a picture is enough.
    for (QLabel* l : w->findChildren<QLabel*>()) hasPicture |= !l->pixmap().isNull();
    // Closing the box lets routeCommand below return.
    w->findChild<QPushButton*>(QStringLiteral("1"))->click();
  });
  frame().routeCommand(cmd::kAppAbout);
  EXPECT_EQ(name, "tomebox Version " TOMEBOX_VERSION);
  EXPECT_TRUE(hasPicture);
}

TEST_F(AppTest, TheSplashClosesByItselfOrAtAKeyWhichItConsumes) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  CSplashWnd* splash = CSplashWnd::showSplashScreen(&frame());
  ASSERT_EQ(CSplashWnd::current(), splash);
  EXPECT_EQ(splash->objectName(), "106");
  // Runs the event loop while waiting, so the splash's own timing can close it, within three
  // seconds at most.
  QTRY_VERIFY_WITH_TIMEOUT(CSplashWnd::current() == nullptr, 3000);

  // A key or a click closes it at once and does nothing else.
  QLineEdit edit;
  edit.show();
  edit.activateWindow();
  // Key presses reach the line edit only once its window is active, so without this wait an empty
  // text would prove nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
  CSplashWnd::showSplashScreen(&frame());
  // The key goes to the line edit, not to the splash, which must therefore catch input meant for
  // other windows.
  QTest::keyClick(&edit, Qt::Key_A);
  EXPECT_EQ(CSplashWnd::current(), nullptr);
  EXPECT_EQ(edit.text(), "");
  // The same key now arrives, which shows that the splash stops catching input once it is closed.
  QTest::keyClick(&edit, Qt::Key_A);
  EXPECT_EQ(edit.text(), "a");
  CSplashWnd::showSplashScreen(&frame());
  // With the text "a" and the cursor at 0, a click near the right edge would move the cursor to 1.
  // Staying at 0 shows that the click was consumed.
  edit.setCursorPosition(0);
  QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 2, edit.height() / 2));
  EXPECT_EQ(CSplashWnd::current(), nullptr);
  EXPECT_EQ(edit.cursorPosition(), 0);  // the click did not move the cursor
}

TEST_F(AppTest, EditorButtonsStartTheirProgramsAndReportFailures) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  std::vector<std::vector<std::string>> started;
  int answer = 0;
  // Replaces the starter so that no program runs. The locals are captured by reference, so
  // changing `answer` later changes what the next start reports.
  app->setProgramStarter([&](const std::string&, const std::vector<std::string>& argv) {
    started.push_back(argv);
    return answer;
  });
  frame().dialogBar()->findChild<QPushButton*>(QStringLiteral("1062"))->click();
  ASSERT_EQ(started.size(), 1u);
  // UserDir ends in a separator, so the file name is simply appended.
  EXPECT_THAT(started[0], ElementsAre("xdg-open", app->state().UserDir + "notes.txt"));
  // From here on a start fails with "no such file", and the button must lead to the same message
  // as LaunchEditor gives on its own.
  answer = 2;
  frame().dialogBar()->findChild<QPushButton*>(QStringLiteral("1024"))->click();
  EXPECT_THAT(ui.script.texts(platform::Prompt::Kind::MessageBox),
              ElementsAre("Couldn't find wordpad. Check path settings in General Options"));
}

TEST_F(AppTest, HelpTopicsOpensTheProgramsOwnHelpInAnotherViewer) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  const std::string help = std::string(TOMEBOX_BINARY_DIR) + "/app/help";
  // The help set comes from the build, so its absence is reported as such instead of as a wrong
  // argument list below.
  ASSERT_TRUE(LooksLikeTitleSet(help)) << "the help title set was not built";
  app->setHelpTitleSet(help);
  std::vector<std::string> arguments;
  app->setViewerStarter([&](const std::vector<std::string>& a) {
    arguments = a;
    return 0;
  });
  frame().routeCommand(cmd::kHelpTopics);
  EXPECT_THAT(arguments, ElementsAre("--no-splash", help));

  // Without a help folder the user gets a prompt. The count covers the whole test, so the first
  // command raised none.
  app->setHelpTitleSet("");
  frame().routeCommand(cmd::kHelpTopics);
  EXPECT_EQ(ui.script.prompts.size(), 1u);
}

TEST_F(AppTest, OpenAsksForAnotherTitleSetAndOpensItInAViewerOfItsOwn) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  std::vector<std::string> arguments;
  app->setViewerStarter([&](const std::vector<std::string>& a) {
    arguments = a;
    return 0;
  });
  // The user picks a file, but the new viewer is given the folder it lies in.
  ui.fileAnswer = tb::testing::GoldenSet("letters2") + "/contents.lkt";
  frame().routeCommand(cmd::kFileOpen);
  // Shows that the question went through the scripted services, which also supplied the answer.
  ASSERT_FALSE(ui.fileRequests.empty());
  EXPECT_THAT(arguments, ElementsAre("--no-splash", tb::testing::GoldenSet("letters2")));
  // The folder is remembered as it was passed on, without the lower case and closing separator
  // that TitleSetDir has.
  EXPECT_EQ(profile.getString("Recent", "TitleSet"), tb::testing::GoldenSet("letters2"));
  // This viewer stays on its own title set.
  EXPECT_EQ(app->state().TitleSetDir, NormaliseTitleSetDir(tb::testing::GoldenSet("letters1")));
}

TEST_F(AppTest, PrintSetupShowsThePageDialog) {
  ASSERT_TRUE(Start(tb::testing::GoldenSet("letters1")).ok());
  bool shown = false;
  // The handler runs only if a modal dialog comes up, so `shown` stays false when the command
  // opens none. Rejecting the dialog lets the command return.
  WhenModal([&](QWidget* w) {
    shown = true;
    static_cast<QDialog*>(w)->reject();
  });
  frame().routeCommand(cmd::kFilePrintSetup);
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace tb::app::test
