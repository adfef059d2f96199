#include "platform/qt/qt_launcher.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace tb::platform {

bool QtLauncher::launch(const std::string& program, const std::vector<std::string>& arguments) {
  // The program and its arguments (the file to edit) are paths: the file system's bytes.
  QString exe = QFile::decodeName(QByteArray::fromStdString(program));
  if (exe.isEmpty()) return false;
  if (!exe.contains(QLatin1Char('/'))) {
    exe = QStandardPaths::findExecutable(exe);
    if (exe.isEmpty()) return false;
  }
  QStringList args;
  for (const auto& a : arguments) args << QFile::decodeName(QByteArray::fromStdString(a));
  return QProcess::startDetached(exe, args);
}

bool LaunchProgram(const std::string& path, const std::vector<std::string>& argv) {
  QtLauncher launcher;
  return launcher.launch(path, argv);
}

}  // namespace tb::platform
