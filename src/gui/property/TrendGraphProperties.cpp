// Trend graph properties: the graph settings plus samples and interval.
#include "gui/property/CPropertyPanel.h"

namespace grix::gui {

void CPropertyPanel::layoutTrendGraph() {
    layoutGraphCommon(true);
    place(1074, 258, 146, 60, 14);
    place(1075, 320, 143, 50, 18);
    place(1076, 374, 146, 20, 14);
    place(1077, 258, 172, 60, 14);
    place(1079, 320, 169, 50, 18);
    place(1078, 374, 172, 20, 14);
}

} // namespace grix::gui
