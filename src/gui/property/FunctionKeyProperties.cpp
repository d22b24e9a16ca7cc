// Function key properties: the panel key it is bound to, the key's style,
// and the function with its own sub-panel (coil, register, jump, ration).
#include "core/model/Extents.h"
#include "core/model/Project.h"
#include "core/text/Fields.h"
#include "gui/Texts.h"
#include "gui/property/CPropertyPanel.h"

#include <QAbstractButton>
#include <QComboBox>

#include <algorithm>

namespace grix::gui {

namespace {
// The controls of the four function sub-panels (resource group included).
constexpr int kSubPanelControls[] = {1030, 1031, 1032, 1033, 1034, 1035, 1096, 1097, 1098,
                                     1099, 1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107};

void check(QWidget *box, bool on) { static_cast<QAbstractButton *>(box)->setChecked(on); }
} // namespace

void CPropertyPanel::layoutFunctionKey() {
    layoutPosition();
    placeGroup(1042, 8, 100, 80, 130);
    place(1086, 14, 117, 70, 14);
    place(1088, 14, 134, 68, 20);
    place(1039, 14, 162, 68, 22);
    placeGroup(1043, 97, 100, 333, 130);
    place(1093, 105, 117, 60, 18);
    place(1053, 170, 117, 60, 18);
    place(1094, 105, 140, 70, 14);
    for (int i = 0; i < 4; ++i)
        place(1089 + i, 105, 156 + 18 * i, 86, 18);
    placeGroup(1095, 195, 134, 228, 90);
    layoutKeyFunction(std::clamp(getField(record(), functionKey::keyFunction), 0, 3));
}

void CPropertyPanel::layoutKeyFunction(int function) {
    for (int id : kSubPanelControls) {
        control(id)->hide();
        std::erase(shown_, id);
    }
    keyFunction_ = function;
    switch (function) {
    case 0:
    case 1:
        layoutResource(17, 80, function == 1, false);
        if (function == 0) {
            for (int i = 0; i < 4; ++i)
                place(1096 + i, 205 + 105 * (i % 2), 152 + 24 * (i / 2), 100, 18);
        } else {
            place(1100, 205, 156, 70, 14);
            place(1101, 275, 153, 80, 18);
        }
        break;
    case 2:
        place(1104, 205, 152, 60, 14);
        place(1105, 205, 172, 60, 18);
        place(1106, 270, 172, 100, 18);
        place(1107, 205, 196, 60, 18);
        break;
    default:
        place(1102, 205, 156, 100, 18);
        place(1103, 205, 180, 100, 18);
        break;
    }
}

void CPropertyPanel::fillFunctionKey() {
    const std::string &r = record();
    const ActiveScreen &s = project().screen;
    fillPosition();
    auto *keys = static_cast<QComboBox *>(control(1088));
    keys->clear();
    const int count = std::clamp(s.keyCount, 0, kMaxKeys);
    for (int k = 0; k < count; ++k)
        keys->addItem(gbkDisplay(s.keyName[static_cast<std::size_t>(k)]));
    const int key = getField(r, functionKey::keyIndex);
    keys->setCurrentIndex(key < count ? key : -1);
    check(control(1093), getField(r, functionKey::hidden) == 1);
    check(control(1053), getField(r, functionKey::encrypted) == 1);
    control(1053)->setEnabled(true);
    check(control(1089 + keyFunction_), true);
    fillKeyFunction();
}

void CPropertyPanel::fillKeyFunction() {
    const std::string &r = record();
    if (keyFunction_ == 0)
        fillVariable(functionKey::bitOrdinal.pos);
    else if (keyFunction_ == 1)
        fillVariable(functionKey::byteOrdinal.pos);
    if (const int action = getField(r, functionKey::coilAction); action >= 0 && action <= 3)
        check(control(1096 + action), true);
    setText(1101, QString::number(getField(r, functionKey::setValue)));
    const int jumpKind = getField(r, functionKey::jumpKind);
    check(control(jumpKind == 1 ? 1106 : 1105), true);
    control(1107)->setEnabled(jumpKind != 1);
    setText(1107, QString::number(getField(r, functionKey::jumpPicture)));
    check(control(getField(r, functionKey::rationDir) == 1 ? 1103 : 1102), true);
}

void CPropertyPanel::onKeyFunctionChosen(int function) {
    if (!writeField(functionKey::keyFunction, function))
        return;
    layoutKeyFunction(function);
    filling_ = true;
    fillKeyFunction();
    filling_ = false;
    organChanged();
}

void CPropertyPanel::onRadioField(int id) {
    if (type_ < 0 || type_ > 6)
        return;
    if (id == 1045 || id == 1046) {
        onDisplayModeChosen(id - 1045);
        return;
    }
    if (id >= 1089 && id <= 1092) {
        onKeyFunctionChosen(id - 1089);
        return;
    }
    bool written = false;
    if (id >= 1096 && id <= 1099) {
        written = writeField(functionKey::coilAction, id - 1096);
    } else if (id == 1102 || id == 1103) {
        written = writeField(functionKey::rationDir, id - 1102);
    } else if (id == 1105 || id == 1106) {
        written = writeField(functionKey::jumpKind, id - 1105);
        control(1107)->setEnabled(id == 1105);
    }
    if (written)
        organChanged();
}

void CPropertyPanel::onKeyChosen() {
    auto *keys = static_cast<QComboBox *>(control(1088));
    const int key = keys->currentIndex();
    const int old = getField(record(), functionKey::keyIndex);
    if (key < 0 || key == old)
        return;
    std::string candidate = record();
    setField(candidate, functionKey::keyIndex, key);
    if (!bitmapsFit(organBitmapNames(candidate, project().screen))) {
        keys->setCurrentIndex(old < keys->count() ? old : -1);
        return;
    }
    record() = std::move(candidate);
    updateBitmaps();
    organChanged();
}

void CPropertyPanel::onKeyStyle() {
    ActiveScreen &s = project().screen;
    const int key = static_cast<QComboBox *>(control(1088))->currentIndex();
    if (key < 0 || key >= std::clamp(s.keyCount, 0, kMaxKeys))
        return;
    const std::string ref = chooseStyle_ ? chooseStyle_(1) : std::string();
    if (ref.size() != 5 || ref[0] != 'H' || !isDecText(ref.substr(1)))
        return;
    const int style = static_cast<int>(parseDec(ref.substr(1)));
    int &current = s.keyStyle[static_cast<std::size_t>(key)];
    if (style == current || !bitmapsFit({keyBitmapName(style)}))
        return;
    current = style;
    updateBitmaps();
    emit edited(false);
}

} // namespace grix::gui
