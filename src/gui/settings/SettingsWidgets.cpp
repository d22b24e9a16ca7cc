/*
 * Helpers shared by the settings dialogs: they build the named line edits and combo boxes and the
 * OK/Cancel row, map combo positions to project variables, and apply a filter's verdict to a
 * field.
 */
#include "gui/settings/SettingsWidgets.h"

#include "gui/Texts.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace grix::gui {

void showFiltered(QLineEdit *edit, QString &previous, const FilterResult &result) {
    if (result.corrected) {
        edit->setText(QString::fromStdString(result.text));
        // The caret is clamped to the corrected text: a caret of 7 in a 4-character text goes to
        // 4, and -1 goes to the end.
        const int end = static_cast<int>(edit->text().size());
        edit->setCursorPosition(result.caret >= 0 ? std::min(result.caret, end) : end);
    }
    // Updated even when nothing was corrected, so every accepted keystroke becomes the text
    // restored after the next refused one.
    previous = edit->text();
}

QLineEdit *numberEdit(QWidget *parent, const char *objectName, const QString &text) {
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

QComboBox *listBox(QWidget *parent, const char *objectName, const QStringList &items) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->addItems(items);
    return box;
}

QStringList variableNames(const CProject &project, const std::vector<int> &list) {
    QStringList names;
    for (int index : list)
        names << gbkDisplay(project.variables[static_cast<std::size_t>(index)].name);
    return names;
}

const Variable *variableAt(const CProject &project, const std::vector<int> &list, int position) {
    // An empty combo reports -1, which ends here as nullptr.
    if (position < 0 || position >= static_cast<int>(list.size()))
        return nullptr;
    return &project.variables[static_cast<std::size_t>(list[static_cast<std::size_t>(position)])];
}

// For example, listPosition(3, 3) is -1 and listPosition(2, 3) is 2.
int listPosition(int position, int count) { return position >= 0 && position < count ? position : -1; }

QLayout *okCancelRow(QDialog *dialog) {
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    // OK is the default button, so Enter accepts; Cancel must not take the default role.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addStretch();
    return row;
}

} // namespace grix::gui
