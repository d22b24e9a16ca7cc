#pragma once
// The 16 x 16 images of the tool-bar commands, drawn by the program itself
// in one style: dark outline, white paper, one accent colour per subject.
#include <QIcon>

namespace grix::gui {

// Empty icon for a command without a tool-bar image.
QIcon commandIcon(int command);
// The program's own icon (a panel with a row of keys).
QIcon programIcon();

} // namespace grix::gui
