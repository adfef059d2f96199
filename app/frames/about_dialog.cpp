/*
 * Builds the whole About box in its constructor, with a fixed size and child widgets that the
 * dialog owns as their parent.
 */
#include "app/frames/about_dialog.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "app/frames/dialog_units.h"

#ifndef TOMEBOX_VERSION
// Must be a string literal, because it is joined to the neighbouring literal in the name label. A
// build that defines none shows "Version 0".
#define TOMEBOX_VERSION "0"
#endif

namespace tb::app {

CAboutDlg::CAboutDlg(const QIcon& icon, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("100"));
  setWindowTitle(QStringLiteral("About tomebox"));
  const DialogUnits du(*this);
  setFixedSize(du.size(235, 62));
  auto* picture = new QLabel(this);
  const QRect iconRect = du.rect(11, 10, 21, 21);
  picture->setGeometry(iconRect);
  // The pixmap is requested at the size of the converted rectangle, so the icon fits its label
  // whatever the dialog units come to.
  picture->setPixmap(icon.pixmap(iconRect.size()));
  auto* name = new QLabel(QStringLiteral("tomebox Version " TOMEBOX_VERSION), this);
  name->setObjectName(QStringLiteral("AboutName"));
  du.place(name, 40, 10, 130, 8);
  auto* notice = new QLabel(QStringLiteral("A reader for reference libraries published on CD-ROM:\n"
                                           "made to keep such titles readable on the desktop."),
                            this);
  notice->setObjectName(QStringLiteral("AboutNotice"));
  du.place(notice, 40, 25, 188, 20);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  // Lets Enter close the box through the same accept as a click.
  ok->setDefault(true);
  du.place(ok, 178, 7, 50, 14);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace tb::app
