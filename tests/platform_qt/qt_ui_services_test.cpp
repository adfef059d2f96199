#include <QApplication>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/qt/qt_ui_services.h"
#include "support/temp_dir.h"

namespace tb::platform {
namespace {

QApplication& UiApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "tests_platform_qt";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among the exit handlers crashes once a window was shown.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Once the next modal dialog is up, hands it to `act` (which must end it).
void WhenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      act(w);
    }
  });
  timer->start(5);
}

TEST(QtUiServicesTest, DialogsCarryTheirIdsAndAnswers) {
  UiApp();
  QtUiServices ui;
  QString seen;
  WhenModal([&](QWidget* w) {
    EXPECT_EQ(w->objectName(), "135");
    EXPECT_EQ(w->windowTitle(), "Warning");
    auto* text = w->findChild<QPlainTextEdit*>("1017");
    ASSERT_TRUE(text);
    seen = text->toPlainText();
    w->findChild<QPushButton*>("1")->click();
  });
  ui.ShowWarning("** Invalid drop point");
  EXPECT_EQ(seen, "** Invalid drop point");

  WhenModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Select Drop Point");
    w->findChild<QPushButton*>("1026")->click();
  });
  EXPECT_EQ(ui.askDropPoint(), kDropBeforeFolder);

  WhenModal([](QWidget* w) { w->findChild<QPushButton*>("2")->click(); });
  EXPECT_EQ(ui.askDropPoint(), kDialogCancel);

  WhenModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Problem");
    w->findChild<QAbstractButton*>(QString::number(int(MsgAnswer::No)))->click();
  });
  EXPECT_EQ(ui.messageBox("Replace it?", "Problem", MsgIcon::Question, MsgButtons::YesNo), MsgAnswer::No);
}

// Paths are the file system's bytes (UTF-8), not the Windows-1252 text of titles: a folder
// named in any script is offered, and the chosen path names the file it shows.
TEST(QtUiServicesTest, FileDialogsTakeAndGivePathsAsFileSystemBytes) {
  UiApp();
  tb::testing::TempDir tmp;
  const std::string folder = tmp.dir() + "B\xC3\xBC" "cher \xD0\x97\xD0\xB0\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4\xD0\xBA\xD0\xB8";
  std::filesystem::create_directories(folder);
  QtUiServices ui;
  QString shown;
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (!dialog) {
      static_cast<QDialog*>(w)->reject();
      return;
    }
    shown = dialog->directory().absolutePath();
    static_cast<QDialog*>(dialog)->accept();  // as its Save button does
  });
  const auto chosen = ui.askFileName({"Export bookmarks", folder, "Bookmark files (*.lkt)", "neu.lkt", true});
  EXPECT_EQ(shown, QString::fromUtf8(folder.c_str()));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, folder + "/neu.lkt");
  EXPECT_TRUE(std::ofstream(*chosen).good());
}

TEST(QtUiServicesTest, WaitCursorNests) {
  UiApp();
  QtUiServices ui;
  ui.beginWaitCursor();
  ui.beginWaitCursor();
  ui.endWaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui.endWaitCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ui.endWaitCursor();  // unmatched: ignored
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace tb::platform
