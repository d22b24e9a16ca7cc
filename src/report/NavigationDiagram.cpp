/*
 * Lays out a project's pictures as a grid of boxes joined by curved arrows, then renders that
 * layout either as SVG text or as a raster image. layoutNavigation does all the geometry: box
 * positions, edge end points, each quadratic curve's control point and its label position.
 * diagramSvg and diagramImage only draw what it computed, so the two outputs match. Both renderers
 * draw edges before boxes, so the boxes cover the line ends.
 */
#include "report/NavigationDiagram.h"

#include "core/insight/References.h"
#include "core/model/Organs.h"
#include "core/settings/ProjectSettings.h"
#include "core/text/Fields.h"
#include "report/ReportFont.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <set>

namespace grix::report {

namespace {

// Sizes in diagram units, which are SVG user units and image pixels alike.
constexpr double kBoxWidth = 120;
constexpr double kBoxHeight = 44;
constexpr double kGapX = 56;
constexpr double kGapY = 56;
constexpr double kMargin = 20;
constexpr double kArcRoom = 40; // above and below the boxes for bowed edges

// Where the line from the centre of `box` towards `towards` leaves the box.
QPointF borderPoint(const QRectF &box, QPointF towards) {
    // t is the smaller factor that brings the direction to a vertical or a horizontal side, and
    // 1e9 means no limit on an axis with no movement. Example: a 120 x 44 box centred at (80,82)
    // towards (200,82): dx = 120, t = min(60/120, 1e9) = 0.5, giving (140,82) on the right side.
    const QPointF c = box.center();
    const double dx = towards.x() - c.x();
    const double dy = towards.y() - c.y();
    const double hw = box.width() / 2, hh = box.height() / 2;
    const double t = std::min(dx != 0 ? hw / std::abs(dx) : 1e9, dy != 0 ? hh / std::abs(dy) : 1e9);
    return {c.x() + dx * t, c.y() + dy * t};
}

std::string esc(const QString &s) { return s.toHtmlEscaped().toStdString(); }

// Coordinates are rounded to whole units for the SVG text.
std::string num(double v) { return std::to_string(static_cast<long long>(std::lround(v))); }

} // namespace

NavigationDiagram layoutNavigation(const CProject &project) {
    NavigationDiagram d;
    const int n = pictureCountSafe(project);
    // At most four columns; with no pictures there is still one column, so the width stays
    // positive. For example, 6 pictures give 4 columns and 2 rows.
    const int columns = std::max(1, std::min(n, 4));
    int initial = 1;
    // Picture 1 is the initial picture unless project settings name another.
    if (!project.projectSettings.empty())
        initial = parseProjectSettings(project.projectSettings).initialPicture;
    for (int p = 1; p <= n; ++p) {
        const int i = p - 1;
        DiagramNode node;
        node.picture = p;
        node.title = QString("画面 %1").arg(p);
        QString description =
            QString::fromStdString(displayText(headerDescription(project.organs[static_cast<std::size_t>(i)][0])));
        // A description longer than eight characters is cut to seven plus an ellipsis, eight in
        // all (QString size counts UTF-16 units).
        if (description.size() > 8)
            description = description.left(7) + "…";
        node.description = description;
        // Example with 4 columns: picture 6 has i = 5, so column 1 and row 1, giving x = 20 + 176
        // = 196 and y = 20 + 40 + 100 = 160.
        node.box = QRectF(kMargin + (i % columns) * (kBoxWidth + kGapX),
                          kMargin + kArcRoom + (i / columns) * (kBoxHeight + kGapY), kBoxWidth, kBoxHeight);
        node.initial = p == initial;
        d.nodes.push_back(node);
    }
    // With 4 columns the width is 40 + 480 + 168 = 688.
    d.width = kMargin * 2 + columns * kBoxWidth + (columns - 1) * kGapX;
    // The row count is rounded up. For 6 pictures: 120 + 2 x 100 - 56 = 264. With no pictures the
    // height is 120 - 56 = 64.
    d.height = (kMargin + kArcRoom) * 2 + ((n + columns - 1) / columns) * (kBoxHeight + kGapY) - kGapY;

    // Drops an edge identical to an earlier one in ends, kind and label; the same pair with
    // another label still gets its own edge.
    std::set<std::tuple<int, int, bool, std::string>> seen;
    auto addEdge = [&](int from, int to, bool jump, const QString &label) {
        // Self-loops and targets outside 1..n are dropped; from is always in range because the
        // callers loop over 1..n.
        if (from == to || to < 1 || to > n || !seen.insert({from, to, jump, label.toStdString()}).second)
            return;
        DiagramEdge e{from, to, jump, label, {}, {}, {}, {}};
        const QRectF &a = d.nodes[static_cast<std::size_t>(from - 1)].box;
        const QRectF &b = d.nodes[static_cast<std::size_t>(to - 1)].box;
        // Straight between neighbours on the chain; every other edge bows to
        // its left, so it passes the boxes between and the way back differs.
        const QPointF along = b.center() - a.center();
        const double length = std::hypot(along.x(), along.y());
        // Only chain edges between consecutive pictures on the same row are straight. A chain edge
        // that wraps to the next row bows like a jump.
        const bool neighbours = !jump && std::abs(from - to) == 1 && std::abs(along.y()) < 1;
        // The bow grows with length and is capped at kArcRoom - 8 = 32. A 200-unit edge bows 12 +
        // 8 = 20.
        const double bow = neighbours ? 0 : std::min(kArcRoom - 8, 12 + length * 0.04);
        // Unit normal (y, -x) of the travel direction. For an edge going right, (176,0), it is
        // (0,-1), upward on screen. The reverse edge gets the opposite normal and so bows to the
        // other side.
        const QPointF left = length > 0 ? QPointF(along.y(), -along.x()) / length : QPointF();
        // A forward chain edge is moved 5 up and a backward one 5 down, so the pair of chain edges
        // between adjacent boxes does not overlap.
        const QPointF shift = neighbours ? (from < to ? QPointF(0, -5) : QPointF(0, 5)) : QPointF();
        // The control point is offset by twice the bow because a quadratic curve's midpoint lies
        // halfway between the chord midpoint and the control point, so the curve itself bows by
        // exactly bow.
        e.control = (a.center() + b.center()) / 2 + left * bow * 2 + shift;
        // The end points are aimed at the control point, so the curve leaves and enters each box
        // along its own tangent.
        e.start = borderPoint(a, e.control) + shift;
        e.end = borderPoint(b, e.control) + shift;
        // This is the quadratic curve's point at t = 0.5, its apex.
        e.labelAt = e.start * 0.25 + e.control * 0.5 + e.end * 0.25;
        d.edges.push_back(e);
    };
    for (int p = 1; p <= n; ++p) {
        const PictureSlots &records = project.organs[static_cast<std::size_t>(p - 1)];
        // Chain edges come from the picture header's up and down fields.
        addEdge(p, getField(records[0], header::upPicture), false, "∧");
        addEdge(p, getField(records[0], header::downPicture), false, "∨");
        for (int k = 1; k <= pictureOrganCountSafe(project, p); ++k) {
            const std::string &r = records[static_cast<std::size_t>(k)];
            // Only function keys with keyFunction 2 and jumpKind 0 make jump edges; their target
            // is jumpPicture.
            if (organType(r) != OrganType::FunctionKey || getField(r, functionKey::keyFunction) != 2 ||
                getField(r, functionKey::jumpKind) != 0)
                continue;
            const int key = getField(r, functionKey::keyIndex);
            // The key's name is used when the index is within both keyCount and kMaxKeys;
            // otherwise "#" and the index.
            const QString name =
                key >= 0 && key < std::min(project.screen.keyCount, kMaxKeys)
                    ? QString::fromStdString(displayText(project.screen.keyName[static_cast<std::size_t>(key)]))
                    : QString("#%1").arg(key);
            addEdge(p, getField(r, functionKey::jumpPicture), true, name);
        }
    }
    return d;
}

std::string diagramSvg(const NavigationDiagram &d) {
    // The arrow marker fills with context-stroke, so each arrowhead takes its path's stroke
    // colour.
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"navigation\" width=\"" + num(d.width) +
                    "\" height=\"" + num(d.height) + "\" viewBox=\"0 0 " + num(d.width) + " " + num(d.height) +
                    "\" font-family=\"sans-serif\">\n"
                    "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"7\" "
                    "markerHeight=\"7\" orient=\"auto-start-reverse\"><path d=\"M0,0 L10,5 L0,10 z\" "
                    "fill=\"context-stroke\"/></marker></defs>\n";
    for (const DiagramEdge &e : d.edges) {
        // Each edge is a group classed jump or chain with data-from and data-to. Jumps are solid
        // blue at 1.6; chain edges are dashed grey.
        s += "<g class=\"" + std::string(e.jump ? "jump" : "chain") + "\" data-from=\"" + std::to_string(e.from) +
             "\" data-to=\"" + std::to_string(e.to) + "\"><path fill=\"none\" d=\"M" + num(e.start.x()) + "," +
             num(e.start.y()) + " Q" + num(e.control.x()) + "," + num(e.control.y()) + " " + num(e.end.x()) + "," +
             num(e.end.y()) + "\" stroke=\"" +
             (e.jump ? "#1f5fbf\" stroke-width=\"1.6\"" : "#999\" stroke-dasharray=\"4 3\"") +
             " marker-end=\"url(#arrow)\"/>";
        // The label sits 3 units above the curve's apex.
        s += "<text x=\"" + num(e.labelAt.x()) + "\" y=\"" + num(e.labelAt.y() - 3) +
             "\" font-size=\"11\" text-anchor=\"middle\" fill=\"" + (e.jump ? "#1f5fbf" : "#777") + "\">" +
             esc(e.label) + "</text></g>\n";
    }
    for (const DiagramNode &n : d.nodes) {
        // Each box links to the anchor picture-N, which the report's picture headings use as ids.
        // The initial picture's border is 3 wide.
        s += "<g class=\"picture\" data-picture=\"" + std::to_string(n.picture) + "\"><a href=\"#picture-" +
             std::to_string(n.picture) + "\"><rect x=\"" + num(n.box.x()) + "\" y=\"" + num(n.box.y()) + "\" width=\"" +
             num(n.box.width()) + "\" height=\"" + num(n.box.height()) +
             "\" rx=\"5\" fill=\"#f4f7ee\" stroke=\"#333\"" + (n.initial ? " stroke-width=\"3\"" : "") +
             "/><text x=\"" + num(n.box.center().x()) + "\" y=\"" + num(n.box.y() + 18) +
             "\" font-size=\"13\" font-weight=\"bold\" text-anchor=\"middle\">" + esc(n.title) + "</text><text x=\"" +
             num(n.box.center().x()) + "\" y=\"" + num(n.box.y() + 35) + "\" font-size=\"11\" text-anchor=\"middle\">" +
             esc(n.description) + "</text></a></g>\n";
    }
    return s + "</svg>\n";
}

QImage diagramImage(const NavigationDiagram &d) {
    // Rounded up so a fractional width or height still fits.
    QImage image(static_cast<int>(std::ceil(d.width)), static_cast<int>(std::ceil(d.height)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = reportFont(11);
    for (const DiagramEdge &e : d.edges) {
        const QColor color = e.jump ? QColor(0x1f, 0x5f, 0xbf) : QColor(0x99, 0x99, 0x99);
        QPen pen(color, e.jump ? 1.6 : 1.0, e.jump ? Qt::SolidLine : Qt::DashLine);
        p.setPen(pen);
        QPainterPath curve(e.start);
        curve.quadTo(e.control, e.end);
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        // The arrowhead points from the control point to the end. When the two coincide it points
        // from the start instead, and a zero-length direction draws no head.
        const QPointF dir = e.end - (e.control == e.end ? e.start : e.control);
        const double len = std::hypot(dir.x(), dir.y());
        if (len > 0) {
            // The head is a triangle 8 long and 4 to each side of the curve's end.
            const QPointF u = dir / len, nrm(-u.y(), u.x());
            QPainterPath head;
            head.moveTo(e.end);
            head.lineTo(e.end - u * 8 + nrm * 4);
            head.lineTo(e.end - u * 8 - nrm * 4);
            head.closeSubpath();
            p.fillPath(head, color);
        }
        p.setFont(font);
        // An 80 x 14 label box, centred horizontally on the apex, with its bottom 2 units above
        // it.
        p.drawText(QRectF(e.labelAt - QPointF(40, 16), QSizeF(80, 14)), Qt::AlignCenter, e.label);
    }
    for (const DiagramNode &n : d.nodes) {
        // The initial picture gets a 3-pixel border.
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), n.initial ? 3 : 1));
        p.setBrush(QColor(0xf4, 0xf7, 0xee));
        p.drawRoundedRect(n.box, 5, 5);
        QFont bold = font;
        bold.setPixelSize(13);
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(QRectF(n.box.x(), n.box.y() + 4, n.box.width(), 18), Qt::AlignCenter, n.title);
        p.setFont(font);
        p.drawText(QRectF(n.box.x(), n.box.y() + 22, n.box.width(), 16), Qt::AlignCenter, n.description);
    }
    return image;
}

} // namespace grix::report
