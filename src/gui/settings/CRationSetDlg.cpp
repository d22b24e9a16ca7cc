/*
 * Edits the ration settings: a linked and a target resource, each chosen from its own variable
 * list and given a start address, plus the ration length in bytes. A Resource bundles the variable
 * indexes its combo shows, the combo, the start field and the last accepted text, and
 * connectResource wires both resources the same way. The fields are filled from the parsed record,
 * or from defaults when the project has none, before any handler is connected. accept refuses
 * settings that fail checkRationFit and otherwise stores them.
 */
#include "gui/settings/CRationSetDlg.h"

#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"
#include "gui/settings/SettingsWidgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <tuple>

namespace grix::gui {

CRationSetDlg::CRationSetDlg(CGRIXDoc &doc, QWidget *parent) : QDialog(parent), doc_(doc) {
    setObjectName(QStringLiteral("CRationSetDlg"));
    setWindowTitle(QStringLiteral("配方设置"));
    const CProject &project = doc_.project();
    // The index lists are kept because chosen later turns a combo position back into a variable
    // through them.
    linked_.variables = rationLinkedVariables(project);
    target_.variables = rationTargetVariables(project);

    auto *group = new QGroupBox(QStringLiteral("配方参数"), this);
    group->setObjectName(QStringLiteral("rationGroup"));
    linked_.list = listBox(group, "linkedCombo", variableNames(project, linked_.variables));
    linked_.start = numberEdit(group, "linkedStartEdit");
    target_.list = listBox(group, "targetCombo", variableNames(project, target_.variables));
    target_.start = numberEdit(group, "targetStartEdit");
    length_ = numberEdit(group, "lengthEdit");
    auto *lengthRow = new QHBoxLayout;
    lengthRow->addWidget(length_);
    lengthRow->addWidget(new QLabel(QStringLiteral("(字节数)"), group));
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("关联资源:"), linked_.list);
    form->addRow(QStringLiteral("关联资源起始地址:"), linked_.start);
    form->addRow(QStringLiteral("对应资源:"), target_.list);
    form->addRow(QStringLiteral("对应资源起始地址:"), target_.start);
    form->addRow(QStringLiteral("配方长度:"), lengthRow);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(okCancelRow(this));

    const RationSettings s =
        project.rationSettings.empty() ? defaultRationSettings(project) : parseRationSettings(project.rationSettings);
    // A stored resource beyond its list shows no selection (-1), while its start address is still
    // shown as stored.
    for (auto [r, position, start] : {std::tuple{&linked_, s.linkedResource, s.linkedStart},
                                      std::tuple{&target_, s.targetResource, s.targetStart}}) {
        r->list->setCurrentIndex(listPosition(position, r->list->count()));
        r->previous = QString::number(start);
        r->start->setText(r->previous);
    }
    previousLength_ = QString::number(s.rationLength);
    length_->setText(previousLength_);

    // Connected after filling, so setting the combos above does not replace the stored starts with
    // the variables' own starts.
    connectResource(linked_);
    connectResource(target_);
    connect(length_, &QLineEdit::textEdited, this, [this](const QString &typed) {
        showFiltered(length_, previousLength_, filterRationLength(previousLength_.toStdString(), typed.toStdString()));
    });
}

// Returns nullptr when the combo has no selection.
const Variable *CRationSetDlg::chosen(const Resource &r) const {
    return variableAt(doc_.project(), r.variables, r.list->currentIndex());
}

void CRationSetDlg::connectResource(Resource &r) {
    Resource *res = &r;
    // The new index is ignored; chosen reads the combo again.
    connect(r.list, &QComboBox::currentIndexChanged, this, [this, res] {
        if (const Variable *v = chosen(*res)) {
            res->previous = QString::number(v->start);
            res->start->setText(res->previous);
        }
    });
    connect(r.start, &QLineEdit::textEdited, this, [this, res](const QString &typed) {
        // Without a chosen variable the field still holds a 4-hex-digit address.
        Variable any;
        any.end = 0xFFFF;
        const Variable *v = chosen(*res);
        showFiltered(res->start, res->previous,
                     filterRationAddress(v ? *v : any, res->previous.toStdString(), typed.toStdString()));
    });
}

RationSettings CRationSetDlg::settingsShown() const {
    // Every field is built fresh from the dialog; nothing is carried over from the stored record.
    RationSettings s;
    s.rationLength = length_->text().toInt();
    // A resource left unchosen stays -1, which the fit check refuses.
    s.linkedResource = linked_.list->currentIndex();
    s.linkedStart = linked_.start->text().toInt();
    s.targetResource = target_.list->currentIndex();
    s.targetStart = target_.start->text().toInt();
    return s;
}

void CRationSetDlg::accept() {
    const RationSettings s = settingsShown();
    // On failure the dialog stays open, shows the check's message and selects the length text for
    // retyping.
    if (const Status fit = checkRationFit(doc_.project(), s); !fit) {
        doc_.prompter().tell(this, QString::fromStdString(fit.message()));
        length_->setFocus();
        length_->selectAll();
        return;
    }
    // The document is marked edited only when storeRationSettings reports that it wrote the
    // record.
    if (storeRationSettings(doc_.project(), s))
        doc_.edited("配方设置", kSettingsChanged);
    QDialog::accept();
}

} // namespace grix::gui
