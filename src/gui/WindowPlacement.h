#pragma once
// Where a remembered window comes back: its size and position from GRIX.INI,
// moved and shrunk as needed so that it lies on the desktop as it is now (a
// smaller screen, a screen gone, a panel that takes room). Dialogs that hold
// lists or logs remember their size the same way.
#include <QRect>
#include <QString>

#include <string>

class QDialog;
class QWidget;

namespace grix::gui {

// The frame rectangle `wanted` (outer size, decorations included) fitted into
// `available`: no larger, then moved inside. A null position (no remembered
// place) keeps the window where it is, only pulled inside.
QRect fitOnDesktop(QRect wanted, QRect available);

// Moves and resizes `window` to the remembered client rectangle, fitted to
// the desktop around it. `hasPosition` false keeps the current position.
void placeOnDesktop(QWidget &window, QRect remembered, bool hasPosition);

// A dialog takes its remembered size from section [DIALOGS] of the settings
// file (key: its object name) and writes it back whenever it closes.
void rememberDialogSize(QDialog &dialog, const std::string &iniPath);

} // namespace grix::gui
