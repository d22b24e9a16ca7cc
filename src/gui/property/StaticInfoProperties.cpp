// Static info properties, and the text attributes that static info, dynamic
// info and data display share (font, cell size, reverse, vector font).
#include "core/model/Extents.h"
#include "core/model/Project.h"
#include "core/model/PropertyEdits.h"
#include "core/text/Gbk.h"
#include "gui/CanvasPainter.h"
#include "gui/Texts.h"
#include "gui/property/CEditListCtrl.h"
#include "gui/property/CPropertyPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace grix::gui {

// The font group starts at y 17. The vector check and size button sit inside it, which needs the
// taller group static info gets. The single-line text layout follows below.
void CPropertyPanel::layoutStaticInfo() {
    layoutPosition();
    layoutFontGroup(17);
    place(Control::VectorCheck, 105, 65, 60, 18);
    place(Control::VectorSizeButton, 170, 63, 60, 22);
    layoutInfoTexts(false);
}

void CPropertyPanel::layoutFontGroup(int top) {
    // Static info gets a group 80 high so that the vector row at y 63 to 85 fits inside it; the
    // other types get 38.
    placeGroup(Control::FontGroup, 97, top, 333, type_ == OrganType::StaticInfo ? 80 : 38);
    place(Control::FontLabel, 105, top + 20, 34, 14);
    place(Control::FontCombo, 140, top + 16, 60, 20);
    place(Control::CharWidthLabel, 205, top + 20, 18, 14);
    place(Control::CharWidthCombo, 222, top + 16, 42, 20);
    place(Control::CharHeightLabel, 268, top + 20, 18, 14);
    place(Control::CharHeightCombo, 285, top + 16, 42, 20);
}

// With stateList, the table is made tall enough to show every state row plus its header and frame,
// so nothing scrolls. The panel area and the display group grow to match, and the group never
// shrinks below the 130 used for the single text line.
void CPropertyPanel::layoutInfoTexts(bool stateList) {
    if (stateList) {
        // All eight states at once: a list that scrolls hides states and
        // moves the row under a second click.
        auto *list = static_cast<QTableView *>(control(Control::StateList));
        const int height = list->horizontalHeader()->sizeHint().height() +
                           dynamicInfo::kStateCount * list->verticalHeader()->defaultSectionSize() +
                           2 * list->frameWidth();
        // 134 is the top of the list and 12 the margin below it.
        setAreaHeight(134 + height + 12);
        placeGroup(Control::DisplayGroup, 8, 100, 422, std::max(130, 34 + height + 6));
        place(Control::InfoLabel, 16, 118, 80, 14);
        place(Control::StateList, 16, 134, 330, height);
        place(Control::AddBitmapButton, 352, 134, 72, 22);
        place(Control::ReverseCheck, 352, 166, 76, 18);
        return;
    }
    placeGroup(Control::DisplayGroup, 8, 100, 422, 130);
    place(Control::InfoLabel, 16, 118, 80, 14);
    place(Control::TextEdit, 16, 136, 406, 22);
    place(Control::AddBitmapButton, 16, 196, 80, 22);
    place(Control::ReverseCheck, 110, 198, 90, 18);
}

// A combo is set only when it can show the stored value: font 0 to 3, and sizes 4 to 32 in steps
// of 4 (12 selects index 2). Any other value leaves the combo where it was. Data displays stop
// after the sizes and skip the reverse and vector boxes.
void CPropertyPanel::fillTextAttributes() {
    const std::string &r = record();
    const int font = getField(r, textAttr::font);
    if (font >= 0 && font <= 3)
        combo(Control::FontCombo)->setCurrentIndex(font);
    for (auto [id, f] : {std::pair{Control::CharWidthCombo, textAttr::charWidth},
                         std::pair{Control::CharHeightCombo, textAttr::charHeight}}) {
        const int v = getField(r, f);
        if (v >= 4 && v <= 32 && v % 4 == 0)
            combo(id)->setCurrentIndex(v / 4 - 1);
    }
    if (type_ == OrganType::DataDisplay)
        return;
    const int attr = getField(r, textAttr::attr);
    // Reverse shows as ticked when any of the lowest three attribute bits is set.
    checkBox(Control::ReverseCheck)->setChecked((attr & 0x7) != 0);
    checkBox(Control::VectorCheck)->setChecked((attr & textAttr::kVector) != 0);
    setVectorControls((attr & textAttr::kVector) != 0);
}

// In vector mode the cell size comes from the size button and bitmap tags are refused, so the size
// combos and bitmap button are disabled and only the size button is enabled.
void CPropertyPanel::setVectorControls(bool vector) {
    for (Control id : {Control::CharWidthCombo, Control::CharHeightCombo, Control::AddBitmapButton})
        control(id)->setEnabled(!vector);
    control(Control::VectorSizeButton)->setEnabled(vector);
}

void CPropertyPanel::fillStaticInfo() {
    fillPosition();
    fillTextAttributes();
    setText(Control::TextEdit, gbkDisplay(staticText(record())));
}

// Font stores the index itself. Width and height store dots: index 0 is 4 dots and index 7 is 32.
void CPropertyPanel::onFontChosen(Control id) {
    const int index = combo(id)->currentIndex();
    if (index < 0)
        return;
    const bool written = id == Control::FontCombo        ? writeField(textAttr::font, index)
                         : id == Control::CharWidthCombo ? writeField(textAttr::charWidth, 4 * (index + 1))
                                                         : writeField(textAttr::charHeight, 4 * (index + 1));
    if (written)
        organChanged();
}

void CPropertyPanel::onReverseClicked() {
    const int attr = getField(record(), textAttr::attr);
    const bool ticked = checkBox(Control::ReverseCheck)->isChecked();
    // Ticking sets kReverse. Unticking keeps only bits 1 to 3 of the attribute.
    forceField(textAttr::attr, ticked ? (attr | textAttr::kReverse) : (attr & 0xe));
    organChanged();
}

// Static info checks its one text. Every other type checks all kStateCount state texts and stops
// at the first tag.
bool CPropertyPanel::recordHasBitmapTag() const {
    // record is not const, hence the cast; here it is only read.
    const std::string &r = const_cast<CPropertyPanel *>(this)->record();
    if (type_ == OrganType::StaticInfo)
        return hasBitmapTag(staticText(r));
    for (int s = 0; s < dynamicInfo::kStateCount; ++s)
        if (hasBitmapTag(stateText(r, s)))
            return true;
    return false;
}

// Vector mode is refused while any text holds a bitmap tag. Turning it on sets the width to half
// the height, so a height of 24 gives a width of 12. Turning it off takes both sizes back from the
// combos, and a combo with no selection counts as 4 dots.
void CPropertyPanel::onVectorClicked() {
    auto *box = checkBox(Control::VectorCheck);
    std::string &r = record();
    const int attr = getField(r, textAttr::attr);
    if (box->isChecked()) {
        if (recordHasBitmapTag()) {
            tell(QString::fromUtf8(kVectorBitmapMessage));
            box->setChecked(false);
            return;
        }
        forceField(textAttr::attr, attr | textAttr::kVector);
        forceField(textAttr::charWidth, getField(r, textAttr::charHeight) / 2);
        setVectorControls(true);
    } else {
        forceField(textAttr::attr, attr & ~textAttr::kVector);
        const int w = combo(Control::CharWidthCombo)->currentIndex();
        const int h = combo(Control::CharHeightCombo)->currentIndex();
        forceField(textAttr::charHeight, 4 * (std::max(h, 0) + 1));
        forceField(textAttr::charWidth, 4 * (std::max(w, 0) + 1));
        setVectorControls(false);
    }
    organChanged();
}

// Opens the font chooser at the record's font and height, at least 1 pixel. With no chooser, or a
// cancelled choice, nothing changes; otherwise vectorFontCell turns the choice into the cell
// height and width.
void CPropertyPanel::onVectorFontSize() {
    const std::string &r = record();
    QFont initial;
    initial.setFamilies(fontFamilies(getField(r, textAttr::font)));
    initial.setPixelSize(std::max(1, getField(r, textAttr::charHeight)));
    const std::optional<int> chosen = chooseFont_ ? chooseFont_(initial) : std::nullopt;
    if (!chosen)
        return;
    const VectorCell cell = vectorFontCell(*chosen);
    bool written = writeField(textAttr::charHeight, cell.height);
    written |= writeField(textAttr::charWidth, cell.width);
    if (written)
        organChanged();
}

// Input that typedGbk does not return is ignored. Text over kInfoTextLimit is cut and shown cut. A
// bitmap tag typed in vector mode reverts the edit to the last accepted text. The record and
// bitmaps are touched only when the text really differs from the stored one.
void CPropertyPanel::onStaticTextEdited() {
    const auto typed = typedGbk(Control::TextEdit);
    if (!typed)
        return;
    auto *edit = this->edit(Control::TextEdit);
    const std::string text = cutTypedText(*typed, kInfoTextLimit);
    if (text.size() != typed->size())
        edit->setText(gbkDisplay(text));
    std::string &r = record();
    if ((getField(r, textAttr::attr) & textAttr::kVector) && hasBitmapTag(text)) {
        tell(QString::fromUtf8(kVectorBitmapMessage));
        setText(Control::TextEdit, previous_[Control::TextEdit]);
        return;
    }
    // The restore point moves before the equality check, so an unchanged text still becomes the
    // text to fall back to.
    previous_[Control::TextEdit] = edit->text();
    if (staticText(r) == text)
        return;
    setStaticText(r, text);
    updateBitmaps();
    organChanged();
}

// Only a five-character reference starting with U is used. It is wrapped in <i> tags and appended,
// cut to kInfoTextLimit, to the static text or to the current state of a dynamic info. Other organ
// types return here.
void CPropertyPanel::onAddBitmap() {
    const std::string ref = chooseStyle_ ? chooseStyle_(2) : std::string();
    if (ref.size() != 5 || ref[0] != 'U')
        return;
    const std::string tag = "<i>" + ref + "</i>";
    std::string &r = record();
    if (type_ == OrganType::StaticInfo) {
        const std::string text = cutTypedText(staticText(r) + tag, kInfoTextLimit);
        setStaticText(r, text);
        setText(Control::TextEdit, gbkDisplay(text));
    } else if (type_ == OrganType::DynamicInfo) {
        // stateRow_ is clamped so an unset or stale row still lands on one of the states.
        const int row = std::clamp(stateRow_, 0, dynamicInfo::kStateCount - 1);
        const std::string text = cutTypedText(stateText(r, row) + tag, kInfoTextLimit);
        setStateText(r, row, text);
        stateList_->item(row, 1)->setText(gbkDisplay(text));
        stateList_->setCurrentCell(row, 1);
        stateList_->setFocus();
    } else {
        return;
    }
    updateBitmaps();
    organChanged();
}

} // namespace grix::gui
