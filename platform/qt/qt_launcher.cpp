#include "platform/qt/qt_launcher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace tb::platform {

bool QtLauncher::launch(const std::string& program, const std::vector<std::string>& arguments) {
  // Paths and arguments are local 8-bit text here (the editor's file name comes from disk).
  QString exe = QString::fromLocal8Bit(program.data(), qsizetype(program.size()));
  if (exe.isEmpty()) return false;
  if (!exe.contains(QLatin1Char('/'))) {
    exe = QStandardPaths::findExecutable(exe);
    if (exe.isEmpty()) return false;
  }
  QStringList args;
  for (const auto& a : arguments) args << QString::fromLocal8Bit(a.data(), qsizetype(a.size()));
  return QProcess::startDetached(exe, args);
}

bool LaunchProgram(const std::string& path, const std::vector<std::string>& argv) {
  QtLauncher launcher;
  return launcher.launch(path, argv);
}

}  // namespace tb::platform
