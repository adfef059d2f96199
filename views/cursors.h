#pragma once
// The four pointing-hand cursors of the program's resources (130 to 133), drawn once per run:
// a plain hand for hotspots of unknown kind, and hands marked with a small window, a text
// caret and a frame for hotspots over embedded windows, text and other frames.

#include <QCursor>

namespace tb::views {

// 130, 131, 132 or 133; any other number gives the arrow.
const QCursor& ProgramCursor(int id);

}  // namespace tb::views
