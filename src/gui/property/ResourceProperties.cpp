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

void CPropertyPanel::onLimitEdited(int id) {
    auto *edit = qobject_cast<QLineEdit *>(control(id));
    if (!isLimitText(edit->text().toStdString())) {
        const int caret = edit->cursorPosition();
        edit->setText(previous_[id]);
        edit->setCursorPosition(std::min(caret, static_cast<int>(previous_[id].size())));
    }
    previous_[id] = edit->text();
    pending_ = id == 1058 ? UpperLimit : id == 1059 ? LowerLimit : id == 1062 ? EngUpper : EngLower;
    typed_ = true;
    emit typed();
}

void CPropertyPanel::normaliseLimitPair(std::size_t upperPos, bool isSigned, bool inputEdits) {
    const Variable *v = selectedVariable();
    if (!v)
        return;
    const int upperId = inputEdits ? 1058 : 1062;
    const int lowerId = inputEdits ? 1059 : 1063;
    const int units = static_cast<QComboBox *>(control(1037))->currentIndex() + 1;
    const ValueRange range = limitRange(*v, isSigned, units);
    const std::int64_t typedUpper = parseLimitText(text(upperId).toStdString());
    const std::int64_t typedLower = parseLimitText(text(lowerId).toStdString());
    const LimitPair pair = normaliseLimits(typedUpper, typedLower, range);
    for (std::int64_t typed : {typedUpper, typedLower})
        if (typed < range.min || typed > range.max) {
            emit refused(rangeReason(range.min, range.max, 10));
            break;
        }
    setText(upperId, QString::number(pair.upper));
    setText(lowerId, QString::number(pair.lower));
    bool written = writeField({upperPos, 8}, pair.upper);
    written |= writeField({upperPos + 8, 8}, pair.lower);
    if (written)
        organChanged();
}

void CPropertyPanel::commitLimits(bool engineering) {
    const std::string &r = record();
    if (type_ == 2) {
        const bool isSigned = getField(r, dataDisplay::isSigned) == 1;
        if (engineering)
            normaliseLimitPair(dataDisplay::engUpper.pos, isSigned, false);
        else
            normaliseLimitPair(dataDisplay::inputUpper.pos, isSigned && getField(r, dataDisplay::displayMode) == 0,
                               true);
    } else if (type_ == 5 || type_ == 6) {
        normaliseLimitPair(graph::fullScale.pos, getField(r, graph::isSigned) == 1, true);
    }
}

void CPropertyPanel::normaliseAllLimits() {
    commitLimits(false);
    if (type_ == 2)
        commitLimits(true);
}

// ---------------------------------------------------------------------------
// Resource group: variable and address

std::size_t CPropertyPanel::ordinalPos() const {
    switch (type_) {
    case 1:
    case 2:
        return dynamicInfo::varOrdinal.pos;
    case 3:
        return keyFunction_ == 0 ? functionKey::bitOrdinal.pos : functionKey::byteOrdinal.pos;
    case 4:
        return lamp::bitOrdinal.pos;
    default:
        return graph::varOrdinal.pos;
    }
}

std::size_t CPropertyPanel::addressPos() const { return ordinalPos() + 1; }

const Variable *CPropertyPanel::selectedVariable() const {
    const bool bit = type_ == 4 || (type_ == 3 && keyFunction_ == 0);
    auto *combo = static_cast<QComboBox *>(control(bit ? 1033 : 1032));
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
    return v && v->radix == 8 ? 8 : 10;
}

void CPropertyPanel::fillVariable(std::size_t pos) {
    CProject &p = project();
    Candidates candidates;
    for (const VariableReference &ref : organReferences(static_cast<OrganType>(type_)))
        if (ref.pos == pos)
            candidates = ref.candidates;
    auto *combo = static_cast<QComboBox *>(control(candidates.kind == kBitVariable ? 1033 : 1032));
    variableChoices_ = candidateVariables(p, candidates);
    combo->clear();
    for (int v : variableChoices_)
        combo->addItem(gbkDisplay(p.variables[static_cast<std::size_t>(v)].name));
    const std::string &r = record();
    const int current = p.resolveOrdinal(candidates.kind, getField(r, {pos, 1}), candidates.writableOnly);
    combo->setCurrentIndex(ordinalOfVariable(p, candidates, current));
    setText(1035, QString::fromStdString(formatInRadix(getField(r, {pos + 1, 4}), variableRadix())));
}

void CPropertyPanel::onVariableChosen(int id) {
    auto *combo = static_cast<QComboBox *>(control(id));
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
    switch (type_) {
    case 2:
        for (OrganField f :
             {dataDisplay::inputUpper, dataDisplay::inputLower, dataDisplay::engUpper, dataDisplay::engLower})
            writeField(f, base);
        break;
    case 5:
    case 6:
        writeField(graph::fullScale, base);
        writeField(graph::zeroScale, base);
        break;
    case 3:
        // The set value belongs to the register: only a new register resets it.
        if (id == 1032)
            writeField(functionKey::setValue, base);
        break;
    default:
        break;
    }
    fill();
    organChanged();
}

void CPropertyPanel::onAddressEdited() {
    const Variable *v = selectedVariable();
    if (!v) { // no variable to address: nothing can be typed
        setText(1035, previous_[1035]);
        return;
    }
    const ValueRange range = addressRange(*v, type_);
    filterNumeric(1035, range.min, std::min<std::int64_t>(range.max, 0xffff), variableRadix(), true);
    const int value = static_cast<int>(std::strtol(text(1035).toStdString().c_str(), nullptr, variableRadix()));
    if (writeField({addressPos(), 4}, value))
        organChanged();
}

void CPropertyPanel::onUnitCountChosen() {
    const OrganField f = type_ == 2 ? dataDisplay::unitCount : graph::unitCount;
    const int units = static_cast<QComboBox *>(control(1037))->currentIndex() + 1;
    if (units < 1 || !writeField(f, units))
        return;
    const Variable *v = selectedVariable();
    if (v && getField(record(), {addressPos(), 4}) == v->end) {
        writeField({addressPos(), 4}, v->end - 1);
        setText(1035, QString::fromStdString(formatInRadix(v->end - 1, variableRadix())));
    }
    normaliseAllLimits();
    organChanged();
}

} // namespace grix::gui
