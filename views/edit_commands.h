#pragma once
// The Edit commands (Copy, Cut, Paste, Undo) as the panes send them to the focused control:
// only standard text controls take them, and each is enabled only when that control can do it.

class QWidget;

namespace tb::views {

bool IsEditCommand(int id);
// Whether `focus` (a standard text control, else nothing is) can carry out the command now.
bool EditCommandEnabled(QWidget* focus, int id);
// Sends the command to `focus` when it is a standard text control.
void SendEditCommand(QWidget* focus, int id);
bool EditHasSelection(QWidget* focus);

}  // namespace tb::views
