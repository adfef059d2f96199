// tomebox: the viewer.

#include <QApplication>
#include <QByteArray>

#include <cstdio>
#include <memory>

#include "app/frames/application.h"
#include "app/frames/main_frame.h"
#include "app/frames/screenshot.h"
#include "app/startup/command_line.h"
#include "platform/paths.h"
#include "platform/profile_file.h"
#include "platform/qt/qt_ui_services.h"
#include "views/install.h"

int main(int argc, char** argv) {
  using namespace tb;
  // Screenshot mode draws offscreen; Qt must know before it starts.
  if (app::WantsScreenshot(argc, argv)) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tomebox"));
  QApplication::setApplicationVersion(QStringLiteral(TOMEBOX_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("tomebox"));

  std::vector<std::string> args;
  const QStringList qtArgs = QApplication::arguments();
  for (qsizetype i = 1; i < qtArgs.size(); ++i) args.push_back(qtArgs[i].toStdString());
  app::CommandLine cl = app::ParseCommandLine(args);
  if (cl.help) {
    std::fputs(app::kUsage, stdout);
    return 0;
  }
  if (cl.version) {
    std::puts("tomebox " TOMEBOX_VERSION);
    return 0;
  }
  if (!cl.error.empty()) {
    std::fprintf(stderr, "tomebox: %s\n%s", cl.error.c_str(), app::kUsage);
    return 2;
  }
  if (!cl.configDir.empty()) platform::SetConfigDir(cl.configDir);

  // In screenshot mode every message goes to standard error (the default services) and
  // nothing waits for an answer.
  std::unique_ptr<platform::QtUiServices> ui;
  std::unique_ptr<platform::ScopedUi> useUi;
  if (!cl.screenshot) {
    ui = std::make_unique<platform::QtUiServices>();
    useUi = std::make_unique<platform::ScopedUi>(*ui);
  }

  views::InstallViewWindows();
  app::Application application(cl, app::Options(platform::DefaultProfile()));
  const app::StartupResult started = application.InitInstance();
  if (!started.ok()) {
    // The system passes on only the low eight bits of an exit status (1000 is seen as 232).
    std::fprintf(stderr, "tomebox: start-up failed, exit code %d\n", started.exitCode);
    return started.exitCode;
  }
  if (cl.screenshot) return app::WriteScreenshot(application);

  // Messages from now on are centred on the main window.
  platform::QtUiServices framed(application.mainFrame());
  platform::ScopedUi useFramed(framed);
  const int result = QApplication::exec();
  return application.state().FatalExitCode ? application.state().FatalExitCode : result;
}
