// Dynamic info properties: the byte variable whose value picks one of eight
// state texts, edited in place in the state list.
#include "core/model/Extents.h"
#include "core/model/Project.h"
#include "core/model/PropertyEdits.h"
#include "core/text/Gbk.h"
#include "gui/Texts.h"
#include "gui/property/CEditListCtrl.h"
#include "gui/property/CPropertyPanel.h"

#include <QString>

#include <array>

namespace grix::gui {

// The resource group is 38 pixels high and uses the byte variable combo with no unit count; the
// vector check and its size button sit at y 75–77, to the right of the font group's row.
void CPropertyPanel::layoutDynamicInfo() {
    layoutPosition();
    layoutResource(17, 38, true, false);
    layoutFontGroup(59);
    place(Control::VectorCheck, 332, 77, 48, 18);
    place(Control::VectorSizeButton, 382, 75, 42, 22);
    layoutInfoTexts(true);
}

// Everything is offset from top, so one call serves groups of any height. A false byteVariable
// puts the bit variable combo in the same spot. The unit count pair is placed only when unitCount
// is set: beside the address edit when height is under 60, otherwise on a second row, e.g. top 17
// and height 80 put the label at (105, 67).
void CPropertyPanel::layoutResource(int top, int height, bool byteVariable, bool unitCount) {
    placeGroup(Control::ResourceGroup, 97, top, 333, height);
    place(Control::VariableLabel, 105, top + 20, 34, 14);
    place(byteVariable ? Control::ByteVariableCombo : Control::BitVariableCombo, 140, top + 16, 60, 20);
    place(Control::AddressLabel, 210, top + 20, 34, 14);
    place(Control::AddressEdit, 245, top + 16, 80, 20);
    if (!unitCount)
        return;
    if (height < 60) {
        place(Control::UnitCountLabel, 335, top + 20, 34, 14);
        place(Control::UnitCountCombo, 370, top + 16, 50, 20);
    } else {
        place(Control::UnitCountLabel, 105, top + 50, 34, 14);
        place(Control::UnitCountCombo, 140, top + 46, 60, 20);
    }
}

void CPropertyPanel::fillDynamicInfo() {
    fillPosition();
    fillVariable(dynamicInfo::varOrdinal.pos);
    fillTextAttributes();
    refillStateList();
}

// Overwrites column 1 of every row with the record's text, so cell text not yet committed is lost;
// commitStateListEdit relies on this to undo a rejected commit.
void CPropertyPanel::refillStateList() {
    const std::string &r = record();
    for (int row = 0; row < dynamicInfo::kStateCount; ++row)
        stateList_->item(row, 1)->setText(gbkDisplay(stateText(r, row)));
}

// The cell is replaced by the converted, length-cut text, its row is marked and the commit is
// queued, so it runs after the current edit has returned. Edits made before that run share one
// commit because the mask accumulates; later queued calls find it empty.
void CPropertyPanel::onStateCellEdited(int row, const QString &typed) {
    if (type_ != OrganType::DynamicInfo || row < 0 || row >= dynamicInfo::kStateCount)
        return;
    const auto text = utf8ToGbk(typed.toStdString());
    if (!text) // a character the panel cannot store: the cell keeps its text
        return;
    const QString shown = gbkDisplay(cutTypedText(*text, kInfoTextLimit));
    QTableWidgetItem *cell = stateList_->item(row, 1);
    if (shown == cell->text())
        return;
    cell->setText(shown);
    // One bit per row, e.g. row 3 sets 0b1000.
    waitingRows_ |= 1u << row;
    // Committed once the edit that changed the cell is over.
    QMetaObject::invokeMethod(this, &CPropertyPanel::commitStateListEdit, Qt::QueuedConnection);
}

bool CPropertyPanel::editingStateList() const { return type_ == OrganType::DynamicInfo && stateList_->editing(); }

void CPropertyPanel::commitStateListEdit() {
    // The mask is taken and cleared before any check, so a commit that returns early still drops
    // the marked rows.
    const unsigned rows = waitingRows_;
    waitingRows_ = 0;
    if (rows == 0 || type_ != OrganType::DynamicInfo)
        return;
    CProject &p = project();
    std::string &r = record();
    if (p.selectedCount != 1 || organType(r) != OrganType::DynamicInfo)
        return;
    std::array<std::string, dynamicInfo::kStateCount> cells;
    for (int row = 0; row < dynamicInfo::kStateCount; ++row)
        cells[static_cast<std::size_t>(row)] = utf8ToGbkLossy(stateList_->item(row, 1)->text().toStdString());
    // With the vector attribute set, a bitmap tag in any marked row rejects the whole commit, and
    // the reload also drops the other marked rows' edits.
    const bool vector = (getField(r, textAttr::attr) & textAttr::kVector) != 0;
    for (int row = 0; row < dynamicInfo::kStateCount; ++row)
        if (vector && (rows & (1u << row)) && hasBitmapTag(cells[static_cast<std::size_t>(row)])) {
            tell(QString::fromUtf8(kVectorBitmapMessage));
            refillStateList();
            return;
        }
    for (int row = 0; row < dynamicInfo::kStateCount; ++row) {
        if (!(rows & (1u << row)))
            continue;
        const std::string text = stateTextToStore(cells, row);
        // The stored form goes back into the array, so rows handled later see it.
        cells[static_cast<std::size_t>(row)] = text;
        stateList_->item(row, 1)->setText(gbkDisplay(text));
        setStateText(r, row, text);
    }
    updateBitmaps();
    organChanged();
}

} // namespace grix::gui
