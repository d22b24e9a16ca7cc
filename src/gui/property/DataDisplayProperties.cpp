// Data display properties: the number shown (digits, decimals, mode, sign)
// and whether and within which limits it may be set on the panel.
#include "core/model/Project.h"
#include "gui/property/CPropertyPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

namespace grix::gui {

void CPropertyPanel::layoutDataDisplay() {
    layoutPosition();
    layoutResource(17, 38, true, true);
    layoutFontGroup(59);
    placeGroup(1042, 8, 100, 120, 130);
    place(1044, 16, 118, 40, 14);
    place(1045, 16, 134, 100, 18);
    place(1046, 16, 152, 100, 18);
    place(1047, 16, 170, 100, 18);
    place(1048, 16, 194, 44, 14);
    place(1049, 62, 191, 40, 18);
    place(1050, 16, 212, 44, 14);
    place(1051, 62, 209, 40, 18);
    placeGroup(1043, 137, 100, 293, 130);
    place(1052, 145, 117, 56, 18);
    place(1053, 205, 117, 56, 18);
    place(1054, 265, 117, 70, 18);
    place(1055, 340, 115, 84, 20);
    place(1056, 145, 146, 70, 14);
    place(1058, 215, 143, 70, 18);
    place(1057, 145, 172, 70, 14);
    place(1059, 215, 169, 70, 18);
    place(1060, 290, 146, 70, 14);
    place(1062, 360, 143, 64, 18);
    place(1061, 290, 172, 70, 14);
    place(1063, 360, 169, 64, 18);
}

namespace {
void check(QWidget *box, bool on) { static_cast<QAbstractButton *>(box)->setChecked(on); }
} // namespace

void CPropertyPanel::fillDataDisplay() {
    const std::string &r = record();
    fillPosition();
    fillVariable(dataDisplay::varOrdinal.pos);
    const int units = getField(r, dataDisplay::unitCount);
    if (units == 1 || units == 2)
        static_cast<QComboBox *>(control(1037))->setCurrentIndex(units - 1);
    fillTextAttributes();
    setText(1049, QString::number(getField(r, dataDisplay::digits)));
    setText(1051, QString::number(getField(r, dataDisplay::decimals)));
    check(control(getField(r, dataDisplay::displayMode) == 1 ? 1046 : 1045), true);
    check(control(1047), getField(r, dataDisplay::isSigned) == 1);
    check(control(1052), getField(r, dataDisplay::settable) == 1);
    check(control(1053), getField(r, dataDisplay::encrypted) == 1);
    check(control(1054), getField(r, dataDisplay::limitCheck) == 1);
    static_cast<QComboBox *>(control(1055))->setCurrentIndex(getField(r, dataDisplay::dataKind) == 1 ? 1 : 0);
    for (auto [id, f] : {std::pair{1058, dataDisplay::inputUpper}, std::pair{1059, dataDisplay::inputLower},
                         std::pair{1062, dataDisplay::engUpper}, std::pair{1063, dataDisplay::engLower}})
        setText(id, QString::number(getField(r, f)));
    fillDataDisplayEnabling();
}

void CPropertyPanel::fillDataDisplayEnabling() {
    const std::string &r = record();
    const Variable *v = selectedVariable();
    control(1037)->setEnabled(v && v->multiSelect);
    control(1047)->setEnabled(getField(r, dataDisplay::displayMode) == 0);
    const bool writable = v && v->readOnly == 0;
    const bool settable = writable && getField(r, dataDisplay::settable) == 1;
    const bool limits = settable && getField(r, dataDisplay::limitCheck) == 1;
    const bool engineering = limits && getField(r, dataDisplay::dataKind) == 1;
    control(1052)->setEnabled(writable);
    for (int id : {1053, 1054})
        control(id)->setEnabled(settable);
    for (int id : {1055, 1058, 1059})
        control(id)->setEnabled(limits);
    for (int id : {1062, 1063})
        control(id)->setEnabled(engineering);
}

void CPropertyPanel::onCheckClicked(int id) {
    if (type_ < 0 || type_ > 6)
        return;
    const bool on = static_cast<QAbstractButton *>(control(id))->isChecked();
    switch (id) {
    case 1260:
        onReverseClicked();
        return;
    case 1261:
        onVectorClicked();
        return;
    case 1047:
        forceField(type_ == 2 ? dataDisplay::isSigned : graph::isSigned, on);
        normaliseAllLimits();
        break;
    case 1052:
        forceField(dataDisplay::settable, on);
        break;
    case 1053:
        forceField(type_ == 3 ? functionKey::encrypted : dataDisplay::encrypted, on);
        break;
    case 1054:
        forceField(dataDisplay::limitCheck, on);
        break;
    case 1093:
        forceField(functionKey::hidden, on);
        break;
    default:
        return;
    }
    if (type_ == 2)
        fillDataDisplayEnabling();
    organChanged();
}

void CPropertyPanel::onDisplayModeChosen(int mode) {
    if (!writeField(dataDisplay::displayMode, mode))
        return;
    control(1047)->setEnabled(mode == 0);
    normaliseAllLimits();
    organChanged();
}

void CPropertyPanel::onDataKindChosen() {
    const int kind = static_cast<QComboBox *>(control(1055))->currentIndex();
    if (kind < 0 || !writeField(dataDisplay::dataKind, kind))
        return;
    fillDataDisplayEnabling();
    organChanged();
}

} // namespace grix::gui
