#pragma once
// Where a remembered window comes back: its size and position from GRIX.INI,
// moved and shrunk as needed so that it lies on the desktop as it is now (a
// smaller screen, a screen gone, a panel that takes room). Dialogs that hold
// lists or logs remember their size the same way.
#include <QObject>
#include <QRect>
#include <QString>

#include <string>
#include <vector>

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

// A dialog laid out at fixed positions that may still grow: from its size at
// construction (its minimum), the widgets that take the room it gains, and
// the ones that keep their distance to its right or bottom edge.
class CGrowingLayout : public QObject {
public:
    explicit CGrowingLayout(QWidget &dialog);
    enum Edge { Width = 1, Height = 2, FollowRight = 4, FollowBottom = 8 };
    void add(QWidget *w, int edges);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QWidget *widget;
        QRect base;
        int edges;
    };
    QWidget &dialog_;
    QSize base_;
    std::vector<Entry> entries_;
};

} // namespace grix::gui
