/*
 * Carries out edit commands on whatever widget the caller names, by testing it against Qt's three
 * text editor classes, which share no editing base class; any other widget, or null, counts as
 * disabled and is left alone.
 */
#include "views/edit_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/frames/commands.h"

namespace tb::views {
namespace {

// Calls f with the editor's concrete type, so one generic lambda serves all three classes. The
// comma drops f's own result: true means only that w is an editor.
template <typename F>
bool WithEditor(QWidget* w, F&& f) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return f(e), true;
  if (auto* e = qobject_cast<QTextEdit*>(w)) return f(e), true;
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return f(e), true;
  return false;
}

// A line edit answers for itself; the two multi-line editors keep their undo stack in the
// document.
bool CanUndo(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->isUndoAvailable();
  if (auto* e = qobject_cast<QTextEdit*>(w)) return e->document()->isUndoAvailable();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->document()->isUndoAvailable();
  return false;
}

}  // namespace

bool IsEditCommand(int id) {
  return id == app::cmd::kEditCopy || id == app::cmd::kEditCut || id == app::cmd::kEditPaste ||
         id == app::cmd::kEditUndo;
}

bool EditHasSelection(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->hasSelectedText();
  if (auto* e = qobject_cast<QTextEdit*>(w)) return e->textCursor().hasSelection();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->textCursor().hasSelection();
  return false;
}

bool EditCommandEnabled(QWidget* focus, int id) {
  // The empty lambda makes WithEditor a pure type test.
  if (!focus || !WithEditor(focus, [](auto*) {})) return false;
  switch (id) {
    case app::cmd::kEditCopy:
    case app::cmd::kEditCut: return EditHasSelection(focus);
    case app::cmd::kEditPaste: {
      // Paste depends on the clipboard alone, and clipboard data without text, such as a bare
      // image, leaves it disabled.
      const QMimeData* data = QApplication::clipboard()->mimeData();
      return data && data->hasText();
    }
    case app::cmd::kEditUndo: return CanUndo(focus);
    default: return false;
  }
}

void SendEditCommand(QWidget* focus, int id) {
  if (!focus) return;
  WithEditor(focus, [id](auto* e) {
    switch (id) {
      case app::cmd::kEditCopy: e->copy(); break;
      case app::cmd::kEditCut: e->cut(); break;
      case app::cmd::kEditPaste: e->paste(); break;
      case app::cmd::kEditUndo: e->undo(); break;
      default: break;
    }
  });
}

}  // namespace tb::views
