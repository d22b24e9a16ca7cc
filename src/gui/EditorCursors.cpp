#include "gui/EditorCursors.h"

#include "gui/CommandIcons.h"
#include "gui/Commands.h"

#include <QPainter>
#include <QPixmap>

namespace grix::gui {

namespace {

// A cross-hair whose centre is the hot spot, with the tool's own tool-bar
// image beside it so that the armed tool is seen under the pointer.
QCursor toolCursor(int command) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        const auto cross = [&p](const QColor &colour, int width) {
            p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(7, 0, 7, 5);
            p.drawLine(7, 9, 7, 14);
            p.drawLine(0, 7, 5, 7);
            p.drawLine(9, 7, 14, 7);
        };
        cross(Qt::white, 3);
        cross(Qt::black, 1);
        p.drawPixmap(14, 14, commandIcon(command).pixmap(16, 16));
    }
    return QCursor(pixmap, 7, 7);
}

} // namespace

QCursor editorCursor(int mode) {
    static const int tools[] = {ID_TOOL_STATIC, ID_TOOL_DYNAMIC, ID_TOOL_DATA, ID_TOOL_KEY,
                                ID_TOOL_LAMP,   ID_TOOL_BAR,     ID_TOOL_TREND};
    if (mode >= 0 && mode <= 6)
        return toolCursor(tools[mode]); // built when the mode changes, a 32 x 32 drawing
    switch (mode) {
    case 8:
        return QCursor(Qt::SizeAllCursor);
    case 9:
        return QCursor(Qt::DragMoveCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

} // namespace grix::gui
