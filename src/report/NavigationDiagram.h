#pragma once
// The navigation diagram of a project: one box per picture, the up/down
// chain of the panel's "∧"/"∨" keys and every jump of a function key.
#include "core/model/Project.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <string>
#include <vector>

namespace grix::report {

struct DiagramNode {
    int picture = 0;
    QString title;       // "画面 3"
    QString description; // shortened
    QRectF box;
    bool initial = false;
};

struct DiagramEdge {
    int from = 0; // picture numbers
    int to = 0;
    bool jump = false; // a function key's jump; false: the up/down chain
    QString label;     // the key's name for jumps, "∧"/"∨" for the chain
    QPointF start;
    QPointF end;
};

struct NavigationDiagram {
    double width = 0;
    double height = 0;
    std::vector<DiagramNode> nodes;
    std::vector<DiagramEdge> edges;
};

NavigationDiagram layoutNavigation(const CProject &project);
// Stand-alone SVG (UTF-8) for the HTML report.
std::string diagramSvg(const NavigationDiagram &d);
// The same drawing as an image (for the PDF, which cannot show SVG).
QImage diagramImage(const NavigationDiagram &d);

} // namespace grix::report
