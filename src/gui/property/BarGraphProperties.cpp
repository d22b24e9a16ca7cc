// Bar graph properties, and what bar and trend graphs share: size, byte
// variable, unit count, sign and the full and zero scale values.
#include "core/model/Project.h"
#include "gui/property/CPropertyPanel.h"

#include <QAbstractButton>
#include <QComboBox>

namespace grix::gui {

void CPropertyPanel::layoutGraphCommon(bool trend) {
    layoutPosition();
    layoutResource(17, 80, true, true);
    // The graph's own size stands in the display group.
    const int labelLeft = trend ? 14 : 16;
    const int editLeft = trend ? 34 : 40;
    const int editWidth = trend ? 48 : 60;
    placeGroup(1042, 8, 100, trend ? 80 : 120, 130);
    place(1014, labelLeft, 120, 20, 14);
    place(1016, editLeft, 117, editWidth, 18);
    place(1015, labelLeft, 146, 20, 14);
    place(1017, editLeft, 143, editWidth, 18);
    const int left = trend ? 97 : 137;
    placeGroup(1043, left, 100, trend ? 333 : 293, 130);
    place(1047, left + 8, 117, 90, 18);
    place(1072, left + 8, 146, 70, 14);
    place(1058, left + 78, 143, 70, 18);
    place(1073, left + 8, 172, 70, 14);
    place(1059, left + 78, 169, 70, 18);
}

void CPropertyPanel::layoutBarGraph() {
    layoutGraphCommon(false);
    place(1071, 16, 174, 40, 14);
    place(1070, 56, 171, 64, 20);
}

void CPropertyPanel::fillGraph() {
    const std::string &r = record();
    fillPosition();
    setText(1016, QString::number(getField(r, graph::width)));
    setText(1017, QString::number(getField(r, graph::height)));
    fillVariable(graph::varOrdinal.pos);
    const int units = getField(r, graph::unitCount);
    if (units == 1 || units == 2)
        static_cast<QComboBox *>(control(1037))->setCurrentIndex(units - 1);
    const Variable *v = selectedVariable();
    control(1037)->setEnabled(v && v->multiSelect);
    static_cast<QAbstractButton *>(control(1047))->setChecked(getField(r, graph::isSigned) == 1);
    setText(1058, QString::number(getField(r, graph::fullScale)));
    setText(1059, QString::number(getField(r, graph::zeroScale)));
    if (type_ == 5) {
        const int direction = getField(r, graph::direction);
        if (direction >= 0 && direction <= 3)
            static_cast<QComboBox *>(control(1070))->setCurrentIndex(direction);
    } else {
        setText(1075, QString::number(getField(r, graph::points)));
        setText(1079, QString::number(getField(r, graph::interval)));
    }
}

void CPropertyPanel::onDirectionChosen() {
    const int direction = static_cast<QComboBox *>(control(1070))->currentIndex();
    const int old = getField(record(), graph::direction);
    if (direction < 0 || !writeField(graph::direction, direction))
        return;
    // A bar turned between vertical and horizontal keeps its look: its sides swap.
    if ((old < 2) != (direction < 2)) {
        const int width = getField(record(), graph::width);
        const int height = getField(record(), graph::height);
        writeField(graph::width, height);
        writeField(graph::height, width);
        setText(1016, QString::number(height));
        setText(1017, QString::number(width));
    }
    organChanged();
}

} // namespace grix::gui
