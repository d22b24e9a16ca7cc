// Trend graph properties: the graph settings plus samples and interval.
#include "gui/property/CPropertyPanel.h"

namespace grix::gui {

void CPropertyPanel::layoutTrendGraph() {
    layoutGraphCommon(true);
    place(Control::PointsLabel, 258, 146, 60, 14);
    place(Control::PointsEdit, 320, 143, 50, 18);
    place(Control::PointsUnitLabel, 374, 146, 20, 14);
    place(Control::IntervalLabel, 258, 172, 60, 14);
    place(Control::IntervalEdit, 320, 169, 50, 18);
    place(Control::IntervalUnitLabel, 374, 172, 20, 14);
}

} // namespace grix::gui
