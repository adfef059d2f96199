#pragma once
// Starting the viewer in-process for window tests: a QApplication, a temporary start folder
// and options file, scripted answers for every prompt.

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/frames/application.h"
#include "app/frames/child_frame.h"
#include "app/frames/main_frame.h"
#include "app/startup/title_set_dir.h"
#include "platform/paths.h"
#include "platform/scripted_ui.h"
#include "support/temp_dir.h"
#include "support/title_set_copy.h"
#include "tomebox/title.h"

namespace tb::app::test {

inline QApplication& UiApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "tests_app_qt";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among the exit handlers crashes once a window was shown.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Once the next modal dialog is up, hands it to `act` (which must end it).
inline void WhenModal(std::function<void(QWidget*)> act) {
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

// The scripted services, answering the file dialog too.
class TestUi : public platform::UiServices {
 public:
  platform::ScriptedUi script;
  std::optional<std::string> fileAnswer;
  std::vector<FileRequest> fileRequests;

  platform::MsgAnswer messageBox(std::string_view text, std::string_view caption, platform::MsgIcon icon,
                                 platform::MsgButtons buttons) override {
    return script.messageBox(text, caption, icon, buttons);
  }
  void ShowWarning(std::string_view text) override { script.ShowWarning(text); }
  void beginWaitCursor() override { script.beginWaitCursor(); }
  void endWaitCursor() override { script.endWaitCursor(); }
  int askDropPoint() override { return script.askDropPoint(); }
  std::optional<std::string> askFileName(const FileRequest& request) override {
    fileRequests.push_back(request);
    return fileAnswer;
  }
};

class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    UiApp();
    std::filesystem::create_directories(tmp.path() / "start");
  }

  // Starts the viewer on `titleSet` (no splash, no tip) from the start folder.
  StartupResult Start(const std::string& titleSet, bool splash = false) {
    CommandLine cl;
    cl.titleSet = titleSet;
    cl.splash = splash;
    app = std::make_unique<Application>(cl, Options(profile));
    return app->InitInstance();
  }
  CMainFrame& frame() { return *app->mainFrame(); }

  tb::testing::TempDir tmp;
  tb::testing::ScopedCurrentDir here{(std::filesystem::create_directories(tmp.path() / "start"), tmp.path() / "start")};
  platform::ProfileFile profile{tmp.path() / "cfg" / "tomebox.ini"};
  TestUi ui;
  platform::ScopedUi useUi{ui};
  std::unique_ptr<Application> app;
};

}  // namespace tb::app::test
