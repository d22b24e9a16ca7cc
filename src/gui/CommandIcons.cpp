/*
 * Draws the tool-bar command icons and the program icon with QPainter on a 16 by 16 unit grid.
 * drawingFor maps a command id to a lambda built from small shape helpers. render paints such a
 * lambda into a transparent square pixmap scaled to the wanted size, and commandIcon and
 * programIcon gather several sizes into one QIcon. Each helper sets its own pen and brush, so a
 * lambda that makes raw painter calls after a helper inherits whatever that helper left behind.
 */
#include "gui/CommandIcons.h"

#include "gui/Commands.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace grix::gui {

namespace {

// Palette shared by every drawing: outlines use kInk, paper fills use kPaper, and each subject
// takes one accent from the rest.
const QColor kInk(0x30, 0x30, 0x30);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kBlue(0x2f, 0x6c, 0xc8);
const QColor kYellow(0xe8, 0xb8, 0x4a);
const QColor kRed(0xd0, 0x30, 0x30);
const QColor kGreen(0x2e, 0x94, 0x3c);
const QColor kGrey(0xa0, 0xa0, 0xa0);

using Drawing = std::function<void(QPainter &)>;

// Square caps and miter joins keep line ends and corners square at 16 pixels, so strokes meet box
// corners without rounded gaps.
void pen(QPainter &p, const QColor &c, qreal w = 1.0) {
    QPen pn(c, w);
    pn.setCapStyle(Qt::SquareCap);
    pn.setJoinStyle(Qt::MiterJoin);
    p.setPen(pn);
}

// A crisp box: rect edges on pixel centres.
void box(QPainter &p, int x, int y, int w, int h, const QColor &fill, const QColor &line = kInk) {
    // With the half-pixel offset and w - 1, h - 1, a one-unit stroke covers exactly columns
    // x..x+w-1 and rows y..y+h-1; box(p, 1, 1, 14, 14) outlines columns 1 to 14.
    pen(p, line);
    p.setBrush(fill);
    p.drawRect(QRectF(x + 0.5, y + 0.5, w - 1, h - 1));
}

void line(QPainter &p, qreal x1, qreal y1, qreal x2, qreal y2, const QColor &c = kInk, qreal w = 1.0) {
    pen(p, c, w);
    p.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
}

// A paper sheet whose top-right corner is cut off by 4 units. The two lines after the path draw
// the folded flap as an L from (x+w-5, y) down to y+4, then right to x+w-1.
void page(QPainter &p, int x, int y, int w, int h) {
    QPainterPath path;
    path.moveTo(x + 0.5, y + 0.5);
    path.lineTo(x + w - 4.5, y + 0.5);
    path.lineTo(x + w - 0.5, y + 4.5);
    path.lineTo(x + w - 0.5, y + h - 0.5);
    path.lineTo(x + 0.5, y + h - 0.5);
    path.closeSubpath();
    pen(p, kInk);
    p.setBrush(kPaper);
    p.drawPath(path);
    line(p, x + w - 5, y, x + w - 5, y + 4);
    line(p, x + w - 5, y + 4, x + w - 1, y + 4);
}

// Rules are 2 units apart and stand for lines of text; textLines(p, 3, 5, 4, 3) puts them on rows
// 5, 7 and 9.
void textLines(QPainter &p, int x, int y, int w, int n, const QColor &c = kGrey) {
    for (int i = 0; i < n; ++i)
        line(p, x, y + 2 * i, x + w - 1, y + 2 * i, c);
}

// u is the unit direction and n its normal. The head's tip lies 1.5 units past `to` and its base 3
// units back and 6 wide, so it covers the square cap of the 2-wide shaft. From (8, 1) to (8, 8): u
// = (0, 1), n = (-1, 0), giving head points (8, 9.5), (5, 5) and (11, 5).
void arrow(QPainter &p, QPointF from, QPointF to, const QColor &c) {
    pen(p, c, 2.0);
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, n(-u.y(), u.x());
    QPolygonF head{to + u * 1.5, to - u * 3 + n * 3, to - u * 3 - n * 3};
    pen(p, c);
    p.setBrush(c);
    p.drawPolygon(head);
}

// The picture frame used by the picture commands.
void picture(QPainter &p, int x, int y) {
    // An 11 by 9 frame with a three-segment green zigzag as its landscape.
    box(p, x, y, 11, 9, kPaper);
    line(p, x + 2, y + 6, x + 4, y + 4, kGreen);
    line(p, x + 4, y + 4, x + 6, y + 6, kGreen);
    line(p, x + 6, y + 6, x + 8, y + 3, kGreen);
}

// Always drawn in the bottom-right corner: a 6-unit disc from 9.5 to 15.5 with a paper minus
// stroke, plus the vertical stroke when `plus` is set.
void badge(QPainter &p, bool plus, const QColor &c) {
    p.setBrush(c);
    pen(p, c);
    p.drawEllipse(QRectF(9.5, 9.5, 6, 6));
    line(p, 10.5, 12, 13.5, 12, kPaper);
    if (plus)
        line(p, 12, 10.5, 12, 13.5, kPaper);
}

// When not vertical, the guide is a vertical line at x = 1 or x = 14. With atEnd, the bars span
// 4..13 and 8..13 so their right edges touch the guide at 14; otherwise they start at 2, next to
// the guide at 1.
void alignBars(QPainter &p, bool vertical, bool atEnd) {
    // A guide line and two bars of different length pushed against it.
    if (!vertical) {
        const int gx = atEnd ? 14 : 1;
        line(p, gx, 1, gx, 14, kRed);
        box(p, atEnd ? 4 : 2, 3, 11 - (atEnd ? 0 : 0) - 1, 4, kBlue);
        box(p, atEnd ? 8 : 2, 9, 6, 4, kBlue);
    } else {
        const int gy = atEnd ? 14 : 1;
        line(p, 1, gy, 14, gy, kRed);
        box(p, 3, atEnd ? 4 : 2, 4, 10, kBlue);
        box(p, 9, atEnd ? 8 : 2, 4, 6, kBlue);
    }
}

// frontRaised picks which sheet is blue: the back one at (1, 1) or the front one at (5, 5). The
// arrow at x = 13 points up for forward moves and down for backward ones. toEnd starts it farther
// off and adds a bar at row 0 or row 15 to mean "all the way".
void stack(QPainter &p, bool frontRaised, bool arrowUp, bool toEnd) {
    // Two overlapping sheets; the blue one is the organ being moved.
    box(p, 1, 1, 9, 8, frontRaised ? kGrey.lighter(130) : kBlue);
    box(p, 5, 5, 9, 8, frontRaised ? kBlue : kGrey.lighter(130));
    const qreal x = 13;
    if (arrowUp)
        arrow(p, QPointF(x, toEnd ? 10 : 8), QPointF(x, 2), kGreen);
    else
        arrow(p, QPointF(x, toEnd ? 5 : 7), QPointF(x, 13), kGreen);
    if (toEnd)
        line(p, 11, arrowUp ? 0 : 15, 15, arrowUp ? 0 : 15, kGreen);
}

// NoAntialias keeps letter edges hard at these small pixel sizes. Setting the pen from a colour
// alone means the text ignores the cap and join styles that pen() sets.
void glyphText(QPainter &p, const QString &text, QRectF where, int pixelSize, bool bold, const QColor &c) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(c);
    p.drawText(where, Qt::AlignCenter, text);
}

// Any command without a case falls to default and gets an empty std::function, which commandIcon
// tests before rendering.
Drawing drawingFor(int command) {
    switch (command) {
    case ID_FILE_NEW:
        return [](QPainter &p) {
            page(p, 2, 1, 11, 14);
            badge(p, true, kGreen);
        };
    case ID_FILE_OPEN:
        return [](QPainter &p) {
            box(p, 1, 3, 12, 11, kYellow);
            box(p, 1, 2, 5, 2, kYellow);
            QPolygonF flap{{3.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}, {1.5, 13.5}};
            pen(p, kInk);
            p.setBrush(kYellow.lighter(120));
            p.drawPolygon(flap);
        };
    case ID_FILE_SAVE:
        return [](QPainter &p) {
            box(p, 1, 1, 14, 14, kBlue);
            box(p, 4, 1, 8, 5, kPaper);
            line(p, 9, 2, 9, 4, kInk);
            box(p, 3, 9, 10, 6, kPaper);
            textLines(p, 5, 11, 6, 2);
        };
    case ID_EDIT_CUT:
        return [](QPainter &p) {
            line(p, 5, 1, 9, 9, kInk);
            line(p, 10, 1, 6, 9, kInk);
            pen(p, kRed, 1.5);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(2, 9, 4.5, 4.5));
            p.drawEllipse(QRectF(8.5, 9, 4.5, 4.5));
        };
    case ID_EDIT_COPY:
        return [](QPainter &p) {
            page(p, 1, 1, 9, 11);
            textLines(p, 3, 5, 4, 3);
            page(p, 6, 4, 9, 11);
            textLines(p, 8, 8, 4, 3, kBlue);
        };
    case ID_EDIT_PASTE:
        return [](QPainter &p) {
            box(p, 1, 2, 10, 13, kYellow);
            box(p, 3, 1, 6, 3, kGrey);
            page(p, 6, 6, 9, 9);
            textLines(p, 8, 10, 4, 2, kBlue);
        };
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO: {
        // Redo reuses the undo drawing mirrored: the translate by 16 followed by a scale of -1
        // maps x to 16 - x. `undo` is captured by value because the lambda outlives this switch.
        const bool undo = command == ID_EDIT_UNDO;
        return [undo](QPainter &p) {
            if (!undo) {
                p.translate(16, 0);
                p.scale(-1, 1);
            }
            pen(p, kBlue, 2.0);
            p.setBrush(Qt::NoBrush);
            QPainterPath path;
            path.moveTo(4, 7);
            path.lineTo(10, 7);
            path.cubicTo(15, 7, 15, 14, 10, 14);
            path.lineTo(7, 14);
            p.drawPath(path);
            pen(p, kBlue);
            p.setBrush(kBlue);
            // The filled triangle at the left end of the path forms the arrowhead; the curved tail
            // runs right and back down to row 14.
            p.drawPolygon(QPolygonF{{1, 7}, {5.5, 2.5}, {5.5, 11.5}});
        };
    }
    case ID_EDIT_DELETE_ORGAN:
        return [](QPainter &p) {
            line(p, 3, 3, 12, 12, kRed, 2.5);
            line(p, 12, 3, 3, 12, kRed, 2.5);
        };
    case ID_ALIGN_LEFT:
        return [](QPainter &p) { alignBars(p, false, false); };
    case ID_ALIGN_RIGHT:
        return [](QPainter &p) { alignBars(p, false, true); };
    case ID_ALIGN_TOP:
        return [](QPainter &p) { alignBars(p, true, false); };
    case ID_ALIGN_BOTTOM:
        return [](QPainter &p) { alignBars(p, true, true); };
    case ID_TO_FRONT:
        return [](QPainter &p) { stack(p, true, true, true); };
    case ID_FORWARD:
        return [](QPainter &p) { stack(p, true, true, false); };
    case ID_BACKWARD:
        return [](QPainter &p) { stack(p, false, false, false); };
    case ID_TO_BACK:
        return [](QPainter &p) { stack(p, false, false, true); };
    case ID_NEW_PICTURE:
        return [](QPainter &p) {
            picture(p, 1, 2);
            badge(p, true, kGreen);
        };
    case ID_COPY_PICTURE:
        return [](QPainter &p) {
            box(p, 1, 1, 11, 9, kPaper);
            picture(p, 4, 5);
        };
    case ID_DELETE_PICTURE:
        return [](QPainter &p) {
            picture(p, 1, 2);
            badge(p, false, kRed);
        };
    case ID_PROJECT_SETTINGS:
        return [](QPainter &p) {
            page(p, 1, 1, 11, 14);
            textLines(p, 3, 5, 6, 4);
            pen(p, kInk);
            p.setBrush(kBlue);
            p.drawEllipse(QRectF(8.5, 8.5, 6, 6));
            p.setBrush(kPaper);
            p.drawEllipse(QRectF(10.5, 10.5, 2, 2));
        };
    case ID_RATION_SETTINGS:
        return [](QPainter &p) {
            box(p, 1, 2, 14, 12, kPaper);
            box(p, 1, 2, 14, 4, kBlue);
            line(p, 6, 2, 6, 13);
            line(p, 1, 9, 14, 9);
        };
    case ID_ALARM_SETTINGS:
        return [](QPainter &p) {
            QPainterPath bell;
            bell.moveTo(3, 12);
            bell.cubicTo(5, 10, 3, 3, 8, 3);
            bell.cubicTo(13, 3, 11, 10, 13, 12);
            bell.closeSubpath();
            pen(p, kInk);
            p.setBrush(kYellow);
            p.drawPath(bell);
            p.setBrush(kInk);
            p.drawEllipse(QRectF(6.5, 12, 3, 3));
            line(p, 2, 12, 13, 12);
            line(p, 8, 1, 8, 2);
        };
    case ID_DOT_VIEW:
        return [](QPainter &p) {
            box(p, 1, 2, 14, 12, kPaper);
            // A magnified glyph: dots on a grid.
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            // Each row is a 4-bit mask with bit 3 as the leftmost column, so 0b0110 lights columns
            // 1 and 2. The 1.5-unit squares on a 2-unit pitch leave visible gaps between the dots.
            const int rows[] = {0b0110, 0b1001, 0b1111, 0b1001, 0b1001};
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 4; ++x)
                    if (rows[y] >> (3 - x) & 1)
                        p.drawRect(QRectF(4 + 2 * x, 3 + 2 * y, 1.5, 1.5));
        };
    case ID_DOWNLOAD:
        return [](QPainter &p) {
            box(p, 2, 10, 12, 5, kGrey.lighter(130));
            line(p, 4, 12, 6, 12, kGreen);
            arrow(p, QPointF(8, 1), QPointF(8, 8), kBlue);
        };
    case ID_TOOL_STATIC:
        return [](QPainter &p) {
            box(p, 1, 2, 14, 12, kPaper);
            glyphText(p, QStringLiteral("A"), QRectF(1, 2, 14, 12), 11, true, kBlue);
        };
    case ID_TOOL_DYNAMIC:
        return [](QPainter &p) {
            box(p, 1, 2, 14, 12, kPaper);
            glyphText(p, QStringLiteral("A"), QRectF(1, 2, 9, 12), 10, true, kBlue);
            p.setBrush(kGreen);
            pen(p, kGreen);
            p.drawPolygon(QPolygonF{{10, 6}, {14, 6}, {12, 3.5}});
            p.drawPolygon(QPolygonF{{10, 9}, {14, 9}, {12, 11.5}});
        };
    case ID_TOOL_DATA:
        return [](QPainter &p) {
            box(p, 0, 3, 16, 10, kPaper);
            glyphText(p, QStringLiteral("12"), QRectF(0, 3, 16, 10), 9, true, kInk);
        };
    case ID_TOOL_KEY:
        return [](QPainter &p) {
            box(p, 1, 2, 14, 13, kGrey.lighter(130));
            box(p, 2, 3, 12, 9, kPaper);
            glyphText(p, QStringLiteral("F"), QRectF(2, 3, 12, 9), 9, true, kBlue);
        };
    case ID_TOOL_LAMP:
        return [](QPainter &p) {
            pen(p, kInk);
            p.setBrush(kYellow);
            p.drawEllipse(QRectF(3.5, 1.5, 9, 9));
            box(p, 5, 10, 6, 5, kGrey);
            line(p, 6, 12, 9, 12);
        };
    case ID_TOOL_BAR:
        return [](QPainter &p) {
            line(p, 1, 14, 14, 14);
            box(p, 2, 8, 3, 6, kBlue);
            box(p, 6, 4, 3, 10, kBlue);
            box(p, 10, 1, 3, 13, kBlue);
        };
    case ID_TOOL_TREND:
        return [](QPainter &p) {
            line(p, 1, 1, 1, 14);
            line(p, 1, 14, 14, 14);
            pen(p, kRed, 1.5);
            p.drawPolyline(QPolygonF{{2.5, 11}, {6, 6}, {9, 9}, {14, 3}});
        };
    case ID_TOOLBOX:
        return [](QPainter &p) {
            box(p, 1, 5, 14, 10, kRed);
            box(p, 5, 2, 6, 4, Qt::transparent);
            line(p, 1, 9, 14, 9);
            box(p, 7, 8, 2, 3, kYellow);
        };
    default:
        return {};
    }
}

// Drawings use 16-unit coordinates, and the scale stretches them to `size`; at 32 each unit
// becomes 2 pixels. Antialiasing stays off at 16, so the half-pixel-centred lines land exactly on
// pixels. Larger sizes get smoothing for their scaled diagonals and curves.
QPixmap render(const Drawing &draw, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, size > 16);
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    return pixmap;
}

} // namespace

// Adds a 16 and a 32 pixel rendering so QIcon can pick the closer one for normal or larger
// tool-bar sizes.
QIcon commandIcon(int command) {
    const Drawing draw = drawingFor(command);
    if (!draw)
        return {};
    QIcon icon;
    icon.addPixmap(render(draw, 16));
    icon.addPixmap(render(draw, 32));
    return icon;
}

// Not tied to any command: a panel with a green screen, two text rules and a row of four blue
// keys, rendered at four sizes for window and task-bar use.
QIcon programIcon() {
    const Drawing draw = [](QPainter &p) {
        box(p, 0, 1, 16, 14, kGrey.lighter(120));
        box(p, 2, 3, 12, 7, QColor(0xc8, 0xe0, 0xa0));
        textLines(p, 4, 5, 6, 2, kInk);
        for (int i = 0; i < 4; ++i)
            box(p, 2 + 3 * i, 11, 3, 3, kBlue);
    };
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(render(draw, size));
    return icon;
}

} // namespace grix::gui
