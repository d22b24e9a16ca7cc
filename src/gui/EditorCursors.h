#pragma once
// The canvas cursors: one per drawing tool (0..6) and one per selection mode
// (7 nothing pressed, 8 one organ selected, 9 several).
#include <QCursor>

namespace grix::gui {

QCursor editorCursor(int mode);

} // namespace grix::gui
