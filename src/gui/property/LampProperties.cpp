// Indicator lamp properties: the bit variable and the two state styles.
#include "core/model/Project.h"
#include "core/text/Fields.h"
#include "gui/Texts.h"
#include "gui/property/CPropertyPanel.h"

namespace grix::gui {

// The state 1 row repeats the state 0 row 40 pixels lower.
void CPropertyPanel::layoutLamp() {
    layoutPosition();
    layoutResource(17, 80, false, false);
    placeGroup(Control::DisplayGroup, 8, 100, 422, 130);
    place(Control::State0Label, 20, 126, 90, 14);
    place(Control::State0Edit, 112, 123, 80, 18);
    place(Control::State0StyleButton, 200, 121, 120, 22);
    place(Control::State1Label, 20, 166, 90, 14);
    place(Control::State1Edit, 112, 163, 80, 18);
    place(Control::State1StyleButton, 200, 161, 120, 22);
}

void CPropertyPanel::fillLamp() {
    const std::string &r = record();
    fillPosition();
    fillVariable(lamp::bitOrdinal.pos);
    setText(Control::State0Edit, gbkDisplay(lampBitmapName(r, 0)));
    setText(Control::State1Edit, gbkDisplay(lampBitmapName(r, 1)));
}

// The chooser's answer must be five characters starting with 'L' and differ from the state's
// current bitmap. Only the part after the letter is stored, e.g. "L0007" stores "0007" in style0
// or style1, while the edit shows the full answer.
void CPropertyPanel::onLampStyle(int state) {
    const std::string ref = chooseStyle_ ? chooseStyle_(0) : std::string();
    if (ref.size() != 5 || ref[0] != 'L' || ref == lampBitmapName(record(), state))
        return;
    if (!bitmapsFit({ref}))
        return;
    const OrganField f = state == 0 ? lamp::style0 : lamp::style1;
    replaceField(record(), f.pos, f.width, ref.substr(1));
    updateBitmaps();
    setText(state == 0 ? Control::State0Edit : Control::State1Edit, gbkDisplay(ref));
    organChanged();
}

} // namespace grix::gui
