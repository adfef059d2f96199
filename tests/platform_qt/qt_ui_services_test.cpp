#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/qt/qt_ui_services.h"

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
  EXPECT_EQ(ui.AskDropPoint(), kDropBeforeFolder);

  WhenModal([](QWidget* w) { w->findChild<QPushButton*>("2")->click(); });
  EXPECT_EQ(ui.AskDropPoint(), kDialogCancel);

  WhenModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Problem");
    w->findChild<QAbstractButton*>(QString::number(int(MsgAnswer::No)))->click();
  });
  EXPECT_EQ(ui.MessageBox("Replace it?", "Problem", MsgIcon::Question, MsgButtons::YesNo), MsgAnswer::No);
}

TEST(QtUiServicesTest, WaitCursorNests) {
  UiApp();
  QtUiServices ui;
  ui.BeginWaitCursor();
  ui.BeginWaitCursor();
  ui.EndWaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui.EndWaitCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ui.EndWaitCursor();  // unmatched: ignored
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace tb::platform
