/*
 * Asks the user things through modal Qt dialogs and turns each outcome into the program's own
 * values. Each dialog blocks in exec() or a static file dialog call until it is answered, and
 * leaving without a choice becomes a definite answer: a fallback button, a cancel id, nullopt or
 * null. A chosen printer is returned as a device that owns it. The wait cursor is counted, so its
 * begin and end calls may nest but must be paired.
 */
#include "platform/qt/qt_ui_services.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/qt_device.h"
#include "platform/qt/qt_text.h"

namespace tb::platform {
namespace {

// A click ends the dialog's exec() with the button's id as the result. The id is also the object
// name, by which the button can be found. The dialog owns the button.
QPushButton* AddButton(QDialog& dialog, QHBoxLayout& row, int id, const char* text) {
  auto* b = new QPushButton(ToQString(text), &dialog);
  b->setObjectName(QString::number(id));
  row.addWidget(b);
  QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, id] { dialog.done(id); });
  return b;
}

// Owns the printer that its device draws on; listed first so that it outlives the device part.
struct PrinterHolder {
  std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
};

class PrinterDevice : private PrinterHolder, public QtDevice {
 public:
  // Bases are built in the order listed, so printer is already filled when QtDevice reads it; the
  // parameter p is empty by then. Destruction runs the other way, and the painter ends while the
  // printer still exists.
  explicit PrinterDevice(std::unique_ptr<QPrinter> p) : PrinterHolder{std::move(p)}, QtDevice(printer.get()) {}
};

}  // namespace

MsgAnswer QtUiServices::messageBox(std::string_view text, std::string_view caption, MsgIcon icon, MsgButtons buttons) {
  QMessageBox box(parent_);
  box.setText(ToQString(text));
  box.setWindowTitle(ToQString(caption));
  switch (icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::None: break;
  }
  struct Choice {
    QMessageBox::StandardButton button;
    MsgAnswer answer;
  };
  // The order within each list matters: the last entry is the answer for a box closed without a
  // choice, so No or Cancel stands last.
  std::vector<Choice> choices;
  switch (buttons) {
    case MsgButtons::Ok: choices = {{QMessageBox::Ok, MsgAnswer::Ok}}; break;
    case MsgButtons::OkCancel: choices = {{QMessageBox::Ok, MsgAnswer::Ok}, {QMessageBox::Cancel, MsgAnswer::Cancel}}; break;
    case MsgButtons::YesNo: choices = {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No}}; break;
    case MsgButtons::YesNoCancel:
      choices = {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No}, {QMessageBox::Cancel, MsgAnswer::Cancel}};
      break;
    case MsgButtons::RetryCancel: choices = {{QMessageBox::Retry, MsgAnswer::Retry}, {QMessageBox::Cancel, MsgAnswer::Cancel}}; break;
  }
  for (const auto& c : choices) {
    QAbstractButton* b = box.addButton(c.button);
    // Named by the answer's number rather than by its label, which Qt may translate.
    b->setObjectName(QString::number(int(c.answer)));
  }
  // Closing the box without a choice counts as its safe answer.
  const MsgAnswer safe = choices.size() == 1 ? choices[0].answer : choices.back().answer;
  box.exec();
  const auto clicked = box.standardButton(box.clickedButton());
  for (const auto& c : choices)
    if (c.button == clicked) return c.answer;
  return safe;
}

void QtUiServices::ShowWarning(std::string_view text) {
  QDialog dialog(parent_);
  dialog.setObjectName(QStringLiteral("135"));
  dialog.setWindowTitle(QStringLiteral("Warning"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* box = new QPlainTextEdit(ToQString(text), &dialog);
  box->setObjectName(QStringLiteral("1017"));
  box->setReadOnly(true);
  layout->addWidget(box);
  auto* row = new QHBoxLayout;
  row->addStretch();
  AddButton(dialog, *row, 1, "OK")->setDefault(true);
  layout->addLayout(row);
  dialog.exec();
}

void QtUiServices::beginWaitCursor() {
  // Qt stacks override cursors, so only the outermost call sets one. For begin, begin, end, end
  // the depth goes 1, 2, 1, 0, with the cursor set at the first step and restored at the last.
  if (waitDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUiServices::endWaitCursor() {
  // An end without a begin is ignored; it must not take away a cursor set elsewhere or upset the
  // count.
  if (waitDepth_ == 0) return;
  if (--waitDepth_ == 0) QApplication::restoreOverrideCursor();
}

int QtUiServices::askDropPoint() {
  QDialog dialog(parent_);
  dialog.setObjectName(QStringLiteral("152"));
  dialog.setWindowTitle(QStringLiteral("Select Drop Point"));
  auto* row = new QHBoxLayout(&dialog);
  AddButton(dialog, *row, kDropIntoFolder, "Move into folder")->setDefault(true);
  AddButton(dialog, *row, kDropBeforeFolder, "Move Before Folder");
  AddButton(dialog, *row, kDropAfterFolder, "Move After Folder");
  AddButton(dialog, *row, kDialogCancel, "Cancel");
  const int result = dialog.exec();
  // Escape or closing the window ends exec() with Qt's own rejected code instead of a button's id.
  // Whatever is not one of the three drop ids is reported as kDialogCancel.
  return result == kDropIntoFolder || result == kDropBeforeFolder || result == kDropAfterFolder ? result : kDialogCancel;
}

std::optional<std::string> QtUiServices::askFileName(const FileRequest& request) {
  // Caption and filter are the program's text; the folder, the proposed name and the answer are
  // paths, i.e. the file system's bytes, which Windows-1252 cannot carry.
  const QString caption = ToQString(request.caption);
  QString start = QFile::decodeName(QByteArray::fromStdString(request.directory));
  const QString name = QFile::decodeName(QByteArray::fromStdString(request.fileName));
  // The dialog takes folder and proposed name as one path: "/tmp" and "a.txt" become "/tmp/a.txt".
  // Without a name it just opens in the folder.
  if (!name.isEmpty()) start = start.isEmpty() ? name : start + '/' + name;
  const QString filter = ToQString(request.filter);
  const QString chosen = request.save ? QFileDialog::getSaveFileName(parent_, caption, start, filter)
                                      : QFileDialog::getOpenFileName(parent_, caption, start, filter);
  // Qt returns an empty name when the user cancels.
  if (chosen.isEmpty()) return std::nullopt;
  return QFile::encodeName(chosen).toStdString();
}

std::unique_ptr<Device> QtUiServices::askPrinter(std::string_view documentName) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(ToQString(documentName));
  QPrintDialog dialog(printer.get(), parent_);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  // The dialog has stored the user's choices in the printer by now, so the device reads the final
  // resolution and page size. Only ownership moves: the QPrinter keeps its address, which the
  // dialog still refers to until this function returns.
  return std::make_unique<PrinterDevice>(std::move(printer));
}

}  // namespace tb::platform
