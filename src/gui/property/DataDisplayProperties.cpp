// Data display properties: the number shown (digits, decimals, mode, sign)
// and whether and within which limits it may be set on the panel.
#include "core/model/Project.h"
#include "gui/property/CPropertyPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

namespace grix::gui {

// Places the controls in panel dots: the display group on the left holds mode, sign, digit and
// decimal count; the control group on the right holds the settable chain, with the engineering
// limit edits to the right of the input limit edits.
void CPropertyPanel::layoutDataDisplay() {
    layoutPosition();
    layoutResource(17, 38, true, true);
    layoutFontGroup(59);
    placeGroup(Control::DisplayGroup, 8, 100, 120, 130);
    place(Control::ModeLabel, 16, 118, 40, 14);
    place(Control::DecimalRadio, 16, 134, 100, 18);
    place(Control::HexBcdRadio, 16, 152, 100, 18);
    place(Control::SignedCheck, 16, 170, 100, 18);
    place(Control::DigitsLabel, 16, 194, 44, 14);
    place(Control::DigitsEdit, 62, 191, 40, 18);
    place(Control::DecimalsLabel, 16, 212, 44, 14);
    place(Control::DecimalsEdit, 62, 209, 40, 18);
    placeGroup(Control::ControlGroup, 137, 100, 293, 130);
    place(Control::SettableCheck, 145, 117, 56, 18);
    place(Control::EncryptedCheck, 205, 117, 56, 18);
    place(Control::LimitCheck, 265, 117, 70, 18);
    place(Control::DataKindCombo, 340, 115, 84, 20);
    place(Control::UpperLabel, 145, 146, 70, 14);
    place(Control::UpperEdit, 215, 143, 70, 18);
    place(Control::LowerLabel, 145, 172, 70, 14);
    place(Control::LowerEdit, 215, 169, 70, 18);
    place(Control::EngUpperLabel, 290, 146, 70, 14);
    place(Control::EngUpperEdit, 360, 143, 64, 18);
    place(Control::EngLowerLabel, 290, 172, 70, 14);
    place(Control::EngLowerEdit, 360, 169, 64, 18);
}

// Sets each control from the record. Only unit counts of 1 and 2 select combo entries 0 and 1; any
// other count leaves the combo as it was. A display mode of 1 checks the hex/BCD radio and any
// other value checks decimal; likewise only a data kind of 1 selects entry 1.
void CPropertyPanel::fillDataDisplay() {
    const std::string &r = record();
    fillPosition();
    fillVariable(dataDisplay::varOrdinal.pos);
    const int units = getField(r, dataDisplay::unitCount);
    if (units == 1 || units == 2)
        combo(Control::UnitCountCombo)->setCurrentIndex(units - 1);
    fillTextAttributes();
    setText(Control::DigitsEdit, QString::number(getField(r, dataDisplay::digits)));
    setText(Control::DecimalsEdit, QString::number(getField(r, dataDisplay::decimals)));
    button(getField(r, dataDisplay::displayMode) == 1 ? Control::HexBcdRadio : Control::DecimalRadio)->setChecked(true);
    button(Control::SignedCheck)->setChecked(getField(r, dataDisplay::isSigned) == 1);
    button(Control::SettableCheck)->setChecked(getField(r, dataDisplay::settable) == 1);
    button(Control::EncryptedCheck)->setChecked(getField(r, dataDisplay::encrypted) == 1);
    button(Control::LimitCheck)->setChecked(getField(r, dataDisplay::limitCheck) == 1);
    combo(Control::DataKindCombo)->setCurrentIndex(getField(r, dataDisplay::dataKind) == 1 ? 1 : 0);
    for (auto [id, f] : {std::pair{Control::UpperEdit, dataDisplay::inputUpper},
                         std::pair{Control::LowerEdit, dataDisplay::inputLower},
                         std::pair{Control::EngUpperEdit, dataDisplay::engUpper},
                         std::pair{Control::EngLowerEdit, dataDisplay::engLower}})
        setText(id, QString::number(getField(r, f)));
    // Runs last because it reads the variable that fillVariable has just selected.
    fillDataDisplayEnabling();
}

// Enabling follows a chain: writable (a variable is selected and its readOnly is 0), then
// settable, then limit check, then data kind 1 for the engineering edits. For example, with a
// read-only variable every control from the settable check down is disabled, even when the record
// holds 1 in those fields.
void CPropertyPanel::fillDataDisplayEnabling() {
    const std::string &r = record();
    const Variable *v = selectedVariable();
    control(Control::UnitCountCombo)->setEnabled(v && v->multiSelect);
    control(Control::SignedCheck)->setEnabled(getField(r, dataDisplay::displayMode) == 0);
    const bool writable = v && v->readOnly == 0;
    const bool settable = writable && getField(r, dataDisplay::settable) == 1;
    const bool limits = settable && getField(r, dataDisplay::limitCheck) == 1;
    const bool engineering = limits && getField(r, dataDisplay::dataKind) == 1;
    control(Control::SettableCheck)->setEnabled(writable);
    for (Control id : {Control::EncryptedCheck, Control::LimitCheck})
        control(id)->setEnabled(settable);
    for (Control id : {Control::DataKindCombo, Control::UpperEdit, Control::LowerEdit})
        control(id)->setEnabled(limits);
    for (Control id : {Control::EngUpperEdit, Control::EngLowerEdit})
        control(id)->setEnabled(engineering);
}

// Check boxes are ignored unless an organ panel is shown. Reverse and vector hand off and return
// before the enabling refresh and the edited signal, as do unknown ids. The other checks write
// their field on every click, choosing the field by the panel type, since data display, graph and
// function key share these boxes.
void CPropertyPanel::onCheckClicked(Control id) {
    if (!showsOrgan())
        return;
    const bool on = button(id)->isChecked();
    switch (id) {
    case Control::ReverseCheck:
        onReverseClicked();
        return;
    case Control::VectorCheck:
        onVectorClicked();
        return;
    case Control::SignedCheck:
        forceField(type_ == OrganType::DataDisplay ? dataDisplay::isSigned : graph::isSigned, on);
        // The sign changes what a limit may hold, so every limit pair is brought back into range.
        normaliseAllLimits();
        break;
    case Control::SettableCheck:
        forceField(dataDisplay::settable, on);
        break;
    case Control::EncryptedCheck:
        forceField(type_ == OrganType::FunctionKey ? functionKey::encrypted : dataDisplay::encrypted, on);
        break;
    case Control::LimitCheck:
        forceField(dataDisplay::limitCheck, on);
        break;
    case Control::HiddenCheck:
        forceField(functionKey::hidden, on);
        break;
    default:
        return;
    }
    // Only the data display panel has the enabling chain to refresh.
    if (type_ == OrganType::DataDisplay)
        fillDataDisplayEnabling();
    organChanged();
}

// writeField gives false when the mode is unchanged, and then nothing else happens. Signed stays
// enabled only for mode 0, and the limits are renormalised because the accepted range follows the
// mode.
void CPropertyPanel::onDisplayModeChosen(int mode) {
    if (!writeField(dataDisplay::displayMode, mode))
        return;
    control(Control::SignedCheck)->setEnabled(mode == 0);
    normaliseAllLimits();
    organChanged();
}

// An index of -1, meaning no entry is selected, is ignored; choosing kind 1 turns on the
// engineering limit edits through the refill.
void CPropertyPanel::onDataKindChosen() {
    const int kind = combo(Control::DataKindCombo)->currentIndex();
    if (kind < 0 || !writeField(dataDisplay::dataKind, kind))
        return;
    fillDataDisplayEnabling();
    organChanged();
}

} // namespace grix::gui
