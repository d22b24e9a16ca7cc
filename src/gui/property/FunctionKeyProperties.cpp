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
constexpr Control kSubPanelControls[] = {
    Control::ResourceGroup,     Control::VariableLabel,       Control::ByteVariableCombo, Control::BitVariableCombo,
    Control::AddressLabel,      Control::AddressEdit,         Control::CoilOnRadio,       Control::CoilOffRadio,
    Control::CoilToggleRadio,   Control::CoilMomentaryRadio,  Control::SetValueLabel,     Control::SetValueEdit,
    Control::RationUploadRadio, Control::RationDownloadRadio, Control::JumpLabel,         Control::JumpPictureRadio,
    Control::JumpAlarmRadio,    Control::JumpPictureEdit};
} // namespace

// The four function radios are placed with nextControl from SetCoilRadio, 18 pixels apart, e.g. i
// = 2 (JumpRadio) lands at y 192. The stored function is clamped before the sub-panel is laid out,
// so a negative value shows the coil sub-panel and any value above 3 shows the ration one.
void CPropertyPanel::layoutFunctionKey() {
    layoutPosition();
    placeGroup(Control::DisplayGroup, 8, 100, 80, 130);
    place(Control::KeyLabel, 14, 117, 70, 14);
    place(Control::KeyCombo, 14, 134, 68, 20);
    place(Control::KeyStyleButton, 14, 162, 68, 22);
    placeGroup(Control::ControlGroup, 97, 100, 333, 130);
    place(Control::HiddenCheck, 105, 117, 60, 18);
    place(Control::EncryptedCheck, 170, 117, 60, 18);
    place(Control::FunctionLabel, 105, 140, 70, 14);
    for (int i = 0; i < 4; ++i)
        place(nextControl(Control::SetCoilRadio, i), 105, 156 + 18 * i, 86, 18);
    placeGroup(Control::BehaviourGroup, 195, 134, 228, 90);
    layoutKeyFunction(std::clamp(getField(record(), functionKey::keyFunction), 0, 3));
}

// Every sub-panel control is hidden and removed from shown_ first, so switching functions leaves
// nothing of the previous sub-panel visible. keyFunction_ is set here and is read afterwards by
// fillFunctionKey and fillKeyFunction, so a layout must come before a fill. Functions 0 and 1
// share an 80-pixel resource group, 0 with the bit variable combo and 1 with the byte one; the
// default case covers 3 and any other value.
void CPropertyPanel::layoutKeyFunction(int function) {
    for (Control id : kSubPanelControls) {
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
                place(nextControl(Control::CoilOnRadio, i), 205 + 105 * (i % 2), 152 + 24 * (i / 2), 100, 18);
        } else {
            place(Control::SetValueLabel, 205, 156, 70, 14);
            place(Control::SetValueEdit, 275, 153, 80, 18);
        }
        break;
    case 2:
        place(Control::JumpLabel, 205, 152, 60, 14);
        place(Control::JumpPictureRadio, 205, 172, 60, 18);
        place(Control::JumpAlarmRadio, 270, 172, 100, 18);
        place(Control::JumpPictureEdit, 205, 196, 60, 18);
        break;
    default:
        place(Control::RationUploadRadio, 205, 156, 100, 18);
        place(Control::RationDownloadRadio, 205, 180, 100, 18);
        break;
    }
}

// The key list is rebuilt from the screen's key names with the count clamped to 0..kMaxKeys. A
// stored key index at or beyond that count leaves no key selected. The function radio checked here
// is the one for keyFunction_, set by the last layout.
void CPropertyPanel::fillFunctionKey() {
    const std::string &r = record();
    const ActiveScreen &s = project().screen;
    fillPosition();
    auto *keys = combo(Control::KeyCombo);
    keys->clear();
    const int count = std::clamp(s.keyCount, 0, kMaxKeys);
    for (int k = 0; k < count; ++k)
        keys->addItem(gbkDisplay(s.keyName[static_cast<std::size_t>(k)]));
    const int key = getField(r, functionKey::keyIndex);
    keys->setCurrentIndex(key < count ? key : -1);
    button(Control::HiddenCheck)->setChecked(getField(r, functionKey::hidden) == 1);
    button(Control::EncryptedCheck)->setChecked(getField(r, functionKey::encrypted) == 1);
    control(Control::EncryptedCheck)->setEnabled(true);
    button(nextControl(Control::SetCoilRadio, keyFunction_))->setChecked(true);
    fillKeyFunction();
}

// Only the variable depends on the function; the coil, set value, jump and ration fields are
// filled from the record every time, so hidden sub-panel controls hold current values too. A coil
// action outside 0..3 leaves the coil radios as they were, and any jump kind other than 1 checks
// the picture radio.
void CPropertyPanel::fillKeyFunction() {
    const std::string &r = record();
    if (keyFunction_ == 0)
        fillVariable(functionKey::bitOrdinal.pos);
    else if (keyFunction_ == 1)
        fillVariable(functionKey::byteOrdinal.pos);
    if (const int action = getField(r, functionKey::coilAction); action >= 0 && action <= 3)
        button(nextControl(Control::CoilOnRadio, action))->setChecked(true);
    setText(Control::SetValueEdit, QString::number(getField(r, functionKey::setValue)));
    const int jumpKind = getField(r, functionKey::jumpKind);
    button(jumpKind == 1 ? Control::JumpAlarmRadio : Control::JumpPictureRadio)->setChecked(true);
    // The compile refuses the jump to the alarm picture on every device: not
    // offered, and the tip says why (a key that holds it shows it checked).
    control(Control::JumpAlarmRadio)->setEnabled(false);
    control(Control::JumpAlarmRadio)
        ->setToolTip(gbkDisplay(project().deviceName) + QStringLiteral("不支持跳转报警画面,编译不接受此设定"));
    // The picture number can be edited only when the jump kind is not 1.
    control(Control::JumpPictureEdit)->setEnabled(jumpKind != 1);
    setText(Control::JumpPictureEdit, QString::number(getField(r, functionKey::jumpPicture)));
    button(getField(r, functionKey::rationDir) == 1 ? Control::RationDownloadRadio : Control::RationUploadRadio)
        ->setChecked(true);
}

// Nothing changes unless writeField reports a write. The layout runs before the fill, so
// keyFunction_ already holds the new function when fillKeyFunction picks the variable to show.
void CPropertyPanel::onKeyFunctionChosen(int function) {
    if (!writeField(functionKey::keyFunction, function))
        return;
    layoutKeyFunction(function);
    filling_ = true;
    fillKeyFunction();
    filling_ = false;
    organChanged();
}

// Radio groups are recognised by enumerator ranges and turned into 0-based values with
// controlOffset, e.g. JumpRadio gives function 2 and CoilToggleRadio gives coil action 2. The
// display mode and function radios are handed to their own handlers; for the others organChanged
// is called only when a field was written. Choosing a jump kind also enables the picture number
// edit for the picture radio alone.
void CPropertyPanel::onRadioField(Control id) {
    if (!showsOrgan())
        return;
    if (id == Control::DecimalRadio || id == Control::HexBcdRadio) {
        onDisplayModeChosen(controlOffset(id, Control::DecimalRadio));
        return;
    }
    if (id >= Control::SetCoilRadio && id <= Control::RationRadio) {
        onKeyFunctionChosen(controlOffset(id, Control::SetCoilRadio));
        return;
    }
    bool written = false;
    if (id >= Control::CoilOnRadio && id <= Control::CoilMomentaryRadio) {
        written = writeField(functionKey::coilAction, controlOffset(id, Control::CoilOnRadio));
    } else if (id == Control::RationUploadRadio || id == Control::RationDownloadRadio) {
        written = writeField(functionKey::rationDir, controlOffset(id, Control::RationUploadRadio));
    } else if (id == Control::JumpPictureRadio || id == Control::JumpAlarmRadio) {
        written = writeField(functionKey::jumpKind, controlOffset(id, Control::JumpPictureRadio));
        control(Control::JumpPictureEdit)->setEnabled(id == Control::JumpPictureRadio);
    }
    if (written)
        organChanged();
}

// The new key is tried on a copy of the record; if the bitmaps that copy needs do not fit, the
// combo goes back to the old key (or to no selection when the old index is past the list) and the
// record is untouched.
void CPropertyPanel::onKeyChosen() {
    auto *keys = combo(Control::KeyCombo);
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

// The style belongs to the screen's key, not to the organ, so it is written into s.keyStyle and
// announced with edited(false) rather than organChanged. The chooser's answer must be 'H' plus
// four decimal digits, e.g. "H0012" gives style 12. With no chooser set, the empty answer ends the
// call.
void CPropertyPanel::onKeyStyle() {
    ActiveScreen &s = project().screen;
    const int key = combo(Control::KeyCombo)->currentIndex();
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
