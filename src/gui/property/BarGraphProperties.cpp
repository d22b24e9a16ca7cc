// Bar graph properties, and what bar and trend graphs share: size, byte
// variable, unit count, sign and the full and zero scale values.
#include "core/model/Project.h"
#include "gui/property/CPropertyPanel.h"

#include <QAbstractButton>
#include <QComboBox>

namespace grix::gui {

// The trend layout uses a narrower display group (80 against 120) and a wider control group. Both
// end at x = 430: the trend group spans 97 + 333 and the bar group 137 + 293, with 97 = 8 + 80 + 9
// and 137 = 8 + 120 + 9. That keeps them inside the 438-pixel panel.
void CPropertyPanel::layoutGraphCommon(bool trend) {
    layoutPosition();
    layoutResource(17, 80, true, true);
    // The graph's own size stands in the display group.
    const int labelLeft = trend ? 14 : 16;
    const int editLeft = trend ? 34 : 40;
    const int editWidth = trend ? 48 : 60;
    placeGroup(Control::DisplayGroup, 8, 100, trend ? 80 : 120, 130);
    place(Control::WidthLabel, labelLeft, 120, 20, 14);
    place(Control::WidthEdit, editLeft, 117, editWidth, 18);
    place(Control::HeightLabel, labelLeft, 146, 20, 14);
    place(Control::HeightEdit, editLeft, 143, editWidth, 18);
    const int left = trend ? 97 : 137;
    placeGroup(Control::ControlGroup, left, 100, trend ? 333 : 293, 130);
    place(Control::SignedCheck, left + 8, 117, 90, 18);
    place(Control::FullScaleLabel, left + 8, 146, 70, 14);
    place(Control::UpperEdit, left + 78, 143, 70, 18);
    place(Control::ZeroScaleLabel, left + 8, 172, 70, 14);
    place(Control::LowerEdit, left + 78, 169, 70, 18);
}

// The direction row sits below the size edits, inside the display group, which spans y 100 to 230.
void CPropertyPanel::layoutBarGraph() {
    layoutGraphCommon(false);
    place(Control::DirectionLabel, 16, 174, 40, 14);
    place(Control::DirectionCombo, 56, 171, 64, 20);
}

// Used for both bar and trend graphs; the type_ test at the end picks the fields only one of them
// has.
void CPropertyPanel::fillGraph() {
    const std::string &r = record();
    fillPosition();
    setText(Control::WidthEdit, QString::number(getField(r, graph::width)));
    setText(Control::HeightEdit, QString::number(getField(r, graph::height)));
    fillVariable(graph::varOrdinal.pos);
    const int units = getField(r, graph::unitCount);
    // A stored unit count other than 1 or 2 leaves the combo on its earlier selection.
    if (units == 1 || units == 2)
        combo(Control::UnitCountCombo)->setCurrentIndex(units - 1);
    const Variable *v = selectedVariable();
    // The unit count can be changed only when the chosen variable allows multiple selection; with
    // no variable chosen it stays disabled.
    control(Control::UnitCountCombo)->setEnabled(v && v->multiSelect);
    button(Control::SignedCheck)->setChecked(getField(r, graph::isSigned) == 1);
    setText(Control::UpperEdit, QString::number(getField(r, graph::fullScale)));
    setText(Control::LowerEdit, QString::number(getField(r, graph::zeroScale)));
    if (type_ == OrganType::BarGraph) {
        const int direction = getField(r, graph::direction);
        // A direction outside 0 to 3 leaves the combo as it was.
        if (direction >= 0 && direction <= 3)
            combo(Control::DirectionCombo)->setCurrentIndex(direction);
    } else {
        setText(Control::PointsEdit, QString::number(getField(r, graph::points)));
        setText(Control::IntervalEdit, QString::number(getField(r, graph::interval)));
    }
}

// Directions 0 and 1 (向上, 向下) are vertical; 2 and 3 (向左, 向右) are horizontal.
void CPropertyPanel::onDirectionChosen() {
    const int direction = combo(Control::DirectionCombo)->currentIndex();
    const int old = getField(record(), graph::direction);
    // Nothing happens, not even organChanged, when no item is chosen or the direction is
    // unchanged.
    if (direction < 0 || !writeField(graph::direction, direction))
        return;
    // A bar turned between vertical and horizontal keeps its look: its sides swap.
    if ((old < 2) != (direction < 2)) {
        // Example: old direction 0 with width 20 and height 80, switched to 2, gives width 80 and
        // height 20. Between 0 and 1 no swap happens.
        const int width = getField(record(), graph::width);
        const int height = getField(record(), graph::height);
        writeField(graph::width, height);
        writeField(graph::height, width);
        setText(Control::WidthEdit, QString::number(height));
        setText(Control::HeightEdit, QString::number(width));
    }
    organChanged();
}

} // namespace grix::gui
