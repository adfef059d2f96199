#pragma once
// CAboutDlg: the About box (dialog 100): the program's icon, its name and version, and a line
// about what it is for.

#include <QDialog>

namespace tb::app {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(const QIcon& icon, QWidget* parent = nullptr);
};

}  // namespace tb::app
