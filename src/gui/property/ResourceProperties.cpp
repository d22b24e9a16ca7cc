// The resource group (variable, address, unit count) and the limit pairs that
// depend on the chosen variable.
#include "core/model/Project.h"
#include "core/model/PropertyEdits.h"
#include "core/text/Filters.h"
#include "gui/CGRIXDoc.h"
#include "gui/Texts.h"
#include "gui/property/CPropertyPanel.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>

namespace grix::gui {

// ---------------------------------------------------------------------------
// Limit pairs

void CPropertyPanel::onLimitEdited(Control id) {
    // Filters each keystroke in one of the four limit edits. Text that isLimitText refuses is
    // replaced by the last accepted text, and the caret is clamped so it stays inside that
    // possibly shorter string. The record is not written here: the edit is only remembered in
    // pending_ and typed_, and the typed signal lets the owner commit it later.
    auto *edit = this->edit(id);
    if (!isLimitText(edit->text().toStdString())) {
        const int caret = edit->cursorPosition();
        edit->setText(previous_[id]);
        edit->setCursorPosition(std::min(caret, static_cast<int>(previous_[id].size())));
    }
    previous_[id] = edit->text();
    // Any id other than the three named ones maps to EngLower.
    pending_ = id == Control::UpperEdit      ? UpperLimit
               : id == Control::LowerEdit    ? LowerLimit
               : id == Control::EngUpperEdit ? EngUpper
                                             : EngLower;
    typed_ = true;
    emit typed();
}

// Reads both typed values of a pair, lets normaliseLimits fit them to the range that limitRange
// gives for the selected variable and current unit count, and shows the result. It then writes the
// pair as two 8-byte fields, upper at upperPos and lower directly after it. With no variable
// selected nothing changes.
void CPropertyPanel::normaliseLimitPair(std::size_t upperPos, bool isSigned, bool inputEdits) {
    const Variable *v = selectedVariable();
    if (!v)
        return;
    const Control upperId = inputEdits ? Control::UpperEdit : Control::EngUpperEdit;
    const Control lowerId = inputEdits ? Control::LowerEdit : Control::EngLowerEdit;
    // The combo lists counts from one, so index 0 means one unit.
    const int units = combo(Control::UnitCountCombo)->currentIndex() + 1;
    const ValueRange range = limitRange(*v, isSigned, units);
    const std::int64_t typedUpper = parseLimitText(text(upperId).toStdString());
    const std::int64_t typedLower = parseLimitText(text(lowerId).toStdString());
    const LimitPair pair = normaliseLimits(typedUpper, typedLower, range);
    // Only one refusal is emitted even when both values are out of range, and its message is
    // always in base 10.
    for (std::int64_t typed : {typedUpper, typedLower})
        if (typed < range.min || typed > range.max) {
            emit refused(rangeReason(range.min, range.max, 10));
            break;
        }
    setText(upperId, QString::number(pair.upper));
    setText(lowerId, QString::number(pair.lower));
    // Both fields are written even when the first reports no write; the |= lets a single
    // organChanged cover either.
    bool written = writeField({upperPos, 8}, pair.upper);
    written |= writeField({upperPos + 8, 8}, pair.lower);
    if (written)
        organChanged();
}

// Data displays have an input pair and an engineering pair. Bar and trend graphs have one pair
// starting at fullScale. Every other organ type is left untouched.
void CPropertyPanel::commitLimits(bool engineering) {
    const std::string &r = record();
    if (type_ == OrganType::DataDisplay) {
        // The input pair of a data display counts as signed only when the record is signed and
        // displayMode is 0; the engineering pair follows the signed flag alone.
        const bool isSigned = getField(r, dataDisplay::isSigned) == 1;
        if (engineering)
            normaliseLimitPair(dataDisplay::engUpper.pos, isSigned, false);
        else
            normaliseLimitPair(dataDisplay::inputUpper.pos, isSigned && getField(r, dataDisplay::displayMode) == 0,
                               true);
    } else if (type_ == OrganType::BarGraph || type_ == OrganType::TrendGraph) {
        normaliseLimitPair(graph::fullScale.pos, getField(r, graph::isSigned) == 1, true);
    }
}

// The input pair is handled first; only data displays then get their engineering pair as well.
void CPropertyPanel::normaliseAllLimits() {
    commitLimits(false);
    if (type_ == OrganType::DataDisplay)
        commitLimits(true);
}

// ---------------------------------------------------------------------------
// Resource group: variable and address

std::size_t CPropertyPanel::ordinalPos() const {
    // Returns the offset of the one-byte variable ordinal for the organ type. Function keys keep
    // bit and byte variables in separate fields, chosen by keyFunction_ (0 means bit). Graphs and
    // any unlisted type use the graph field.
    switch (static_cast<OrganType>(type_)) {
    case OrganType::DynamicInfo:
    case OrganType::DataDisplay:
        return dynamicInfo::varOrdinal.pos;
    case OrganType::FunctionKey:
        return keyFunction_ == 0 ? functionKey::bitOrdinal.pos : functionKey::byteOrdinal.pos;
    case OrganType::IndicatorLamp:
        return lamp::bitOrdinal.pos;
    default:
        return graph::varOrdinal.pos;
    }
}

// The 4-byte address field directly follows the ordinal byte.
std::size_t CPropertyPanel::addressPos() const { return ordinalPos() + 1; }

// Lamps and bit function keys read the bit combo, everything else the byte combo. The combo index
// is looked up in variableChoices_ to get a project variable number. An index or number out of
// range yields null.
const Variable *CPropertyPanel::selectedVariable() const {
    const bool bit = type_ == OrganType::IndicatorLamp || (type_ == OrganType::FunctionKey && keyFunction_ == 0);
    auto *combo = this->combo(bit ? Control::BitVariableCombo : Control::ByteVariableCombo);
    const int index = combo->currentIndex();
    if (index < 0 || index >= static_cast<int>(variableChoices_.size()))
        return nullptr;
    const int v = variableChoices_[static_cast<std::size_t>(index)];
    if (v < 0 || v >= kMaxVariables)
        return nullptr;
    return &doc_.project().variables[static_cast<std::size_t>(v)];
}

int CPropertyPanel::variableRadix() const {
    const Variable *v = selectedVariable();
    // Only radix 8 is honoured; any other radix, or no variable at all, gives decimal.
    return v && v->radix == 8 ? 8 : 10;
}

// Uses the reference entry at pos for this organ type; if several match, the last one wins, and
// with none the default Candidates is used. Its candidate variables fill the matching combo, the
// ordinal byte in the record picks the selected one, and the address is shown in the variable's
// radix.
void CPropertyPanel::fillVariable(std::size_t pos) {
    CProject &p = project();
    Candidates candidates;
    for (const VariableReference &ref : organReferences(static_cast<OrganType>(type_)))
        if (ref.pos == pos)
            candidates = ref.candidates;
    auto *combo = this->combo(candidates.kind == kBitVariable ? Control::BitVariableCombo : Control::ByteVariableCombo);
    variableChoices_ = candidateVariables(p, candidates);
    // Entry i of the combo stands for variable variableChoices_[i].
    combo->clear();
    for (int v : variableChoices_)
        combo->addItem(gbkDisplay(p.variables[static_cast<std::size_t>(v)].name));
    const std::string &r = record();
    const int current = p.resolveOrdinal(candidates.kind, getField(r, {pos, 1}), candidates.writableOnly);
    combo->setCurrentIndex(ordinalOfVariable(p, candidates, current));
    setText(Control::AddressEdit, QString::fromStdString(formatInRadix(getField(r, {pos + 1, 4}), variableRadix())));
}

// Stores the combo position, not the project variable number, as the ordinal, and stops if that
// write fails. It then makes the chosen variable current, resets the address to the variable's
// start, and resets the type's limit or set-value fields to the variable's lower bound floored at
// 0 (lower -50 gives 0, lower 10 gives 10).
void CPropertyPanel::onVariableChosen(Control id) {
    auto *combo = this->combo(id);
    const int ordinal = combo->currentIndex();
    if (ordinal < 0 || ordinal >= static_cast<int>(variableChoices_.size()))
        return;
    if (!writeField({ordinalPos(), 1}, ordinal))
        return;
    CProject &p = project();
    p.currentVar = variableChoices_[static_cast<std::size_t>(ordinal)];
    const Variable &v = p.variables[static_cast<std::size_t>(p.currentVar)];
    writeField({addressPos(), 4}, v.start);
    const std::int64_t base = std::max(v.lower, 0);
    switch (static_cast<OrganType>(type_)) {
    case OrganType::DataDisplay:
        for (OrganField f :
             {dataDisplay::inputUpper, dataDisplay::inputLower, dataDisplay::engUpper, dataDisplay::engLower})
            writeField(f, base);
        break;
    case OrganType::BarGraph:
    case OrganType::TrendGraph:
        writeField(graph::fullScale, base);
        writeField(graph::zeroScale, base);
        break;
    case OrganType::FunctionKey:
        // The set value belongs to the register: only a new register resets it.
        if (id == Control::ByteVariableCombo)
            writeField(functionKey::setValue, base);
        break;
    default:
        break;
    }
    // fill redraws every control from the rewritten record before the change is announced.
    fill();
    organChanged();
}

// Without a variable the edit reverts to its last text. Otherwise filterNumeric keeps the text
// inside the variable's address range, capped at 0xffff, in the variable's radix. The parsed value
// then goes to the address field; for example, text 17 in an octal variable is written as 15.
void CPropertyPanel::onAddressEdited() {
    const Variable *v = selectedVariable();
    if (!v) { // no variable to address: nothing can be typed
        setText(Control::AddressEdit, previous_[Control::AddressEdit]);
        return;
    }
    const ValueRange range = addressRange(*v, type_);
    filterNumeric(Control::AddressEdit, range.min, std::min<std::int64_t>(range.max, 0xffff), variableRadix(), true);
    const int value =
        static_cast<int>(std::strtol(text(Control::AddressEdit).toStdString().c_str(), nullptr, variableRadix()));
    if (writeField({addressPos(), 4}, value))
        organChanged();
}

// An empty combo gives 0 units and stops here. After the count is stored, an address sitting
// exactly on the variable's end is pulled back by one (end 100 becomes 99). Then all limits are
// refitted, because their range depends on the unit count.
void CPropertyPanel::onUnitCountChosen() {
    const OrganField f = type_ == OrganType::DataDisplay ? dataDisplay::unitCount : graph::unitCount;
    const int units = combo(Control::UnitCountCombo)->currentIndex() + 1;
    if (units < 1 || !writeField(f, units))
        return;
    const Variable *v = selectedVariable();
    if (v && getField(record(), {addressPos(), 4}) == v->end) {
        writeField({addressPos(), 4}, v->end - 1);
        setText(Control::AddressEdit, QString::fromStdString(formatInRadix(v->end - 1, variableRadix())));
    }
    normaliseAllLimits();
    organChanged();
}

} // namespace grix::gui
