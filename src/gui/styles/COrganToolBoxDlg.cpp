/*
 * A dialog that edits the style library one kind at a time. records_ holds the style records read
 * from the files for the shown kind, and index_ holds style.lib's per-kind descriptions and
 * counts, read once in the constructor. Description edits change index_ in memory only; writeIndex
 * writes them on a change of kind, after an add and in done. Add, change and delete write the
 * style files at once and set stylesChanged_. showButtons derives the buttons' states from
 * selected_, records_ and index_, so it runs after each change to them.
 */
#include "gui/styles/COrganToolBoxDlg.h"

#include "gui/WindowPlacement.h"

#include "core/styles/StyleBrowsing.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"
#include "gui/Texts.h"
#include "gui/styles/CAddStyleDlg.h"
#include "gui/styles/CStylePreview.h"
#include "gui/styles/StyleList.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace grix::gui {

namespace {

// Every button shares one column and size; only the vertical position varies.
QPushButton *button(QWidget *parent, const QString &text, const char *name, int y) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(400, y, 80, 25);
    return b;
}

} // namespace

COrganToolBoxDlg::COrganToolBoxDlg(CGRIXDoc &doc, QWidget *parent)
    : QDialog(parent), doc_(doc), dir_(doc.paths().programDir) {
    setObjectName(QStringLiteral("COrganToolBoxDlg"));
    setWindowTitle(QStringLiteral("元件工具箱"));
    resize(490, 330); // and larger: the list takes the room (long descriptions)

    auto *listGroup = new QGroupBox(QStringLiteral("样式列表"), this);
    listGroup->setObjectName(QStringLiteral("listGroup"));
    listGroup->setGeometry(10, 5, 220, 315);
    list_ = makeStyleList(listGroup);
    list_->setGeometry(10, 20, 200, 285);

    auto *kindGroup = new QGroupBox(QStringLiteral("样式类型"), this);
    kindGroup->setObjectName(QStringLiteral("kindGroup"));
    kindGroup->setGeometry(240, 5, 150, 95);
    kinds_ = new QButtonGroup(this);
    // The radio's id and its name's index are the kind's integer value, which onKindClicked casts
    // back to a StyleKind.
    const char *radioNames[kStyleKindCount] = {"lampRadio", "keyRadio", "customRadio"};
    for (StyleKind kind : kStyleKinds) {
        const int id = static_cast<int>(kind);
        auto *radio = new QRadioButton(QString::fromUtf8(styleKindCaption(kind)), kindGroup);
        radio->setObjectName(QString::fromLatin1(radioNames[id]));
        radio->setGeometry(15, 20 + 24 * id, 120, 22);
        kinds_->addButton(radio, id);
    }
    // Button 0 is the lamp radio, matching kind_'s initial Lamp.
    kinds_->button(0)->setChecked(true);

    auto *descriptionGroup = new QGroupBox(QStringLiteral("样式描述"), this);
    descriptionGroup->setObjectName(QStringLiteral("descriptionGroup"));
    descriptionGroup->setGeometry(240, 105, 240, 50);
    descriptionEdit_ = new QLineEdit(descriptionGroup);
    descriptionEdit_->setObjectName(QStringLiteral("descriptionEdit"));
    descriptionEdit_->setGeometry(10, 20, 220, 22);

    auto *previewGroup = new QGroupBox(QStringLiteral("样式预览"), this);
    previewGroup->setObjectName(QStringLiteral("previewGroup"));
    previewGroup->setGeometry(240, 160, 150, 160);
    preview_ = new CStylePreview(previewGroup);
    preview_->setObjectName(QStringLiteral("previewBox"));
    preview_->move(15, 28);

    addButton_ = button(this, QStringLiteral("添加样式"), "addButton", 170);
    deleteButton_ = button(this, QStringLiteral("删除样式"), "deleteButton", 205);
    changeButton_ = button(this, QStringLiteral("更改样式"), "changeButton", 240);
    auto *exitButton = button(this, QStringLiteral("退出"), "exitButton", 295);
    // The list and its group are registered to grow in both directions, and every right-hand
    // widget with FollowRight.
    auto *growing = new CGrowingLayout(*this);
    growing->add(listGroup, CGrowingLayout::Width | CGrowingLayout::Height);
    growing->add(list_, CGrowingLayout::Width | CGrowingLayout::Height);
    for (QWidget *right : {static_cast<QWidget *>(kindGroup), static_cast<QWidget *>(descriptionGroup),
                           static_cast<QWidget *>(previewGroup), static_cast<QWidget *>(addButton_),
                           static_cast<QWidget *>(deleteButton_), static_cast<QWidget *>(changeButton_),
                           static_cast<QWidget *>(exitButton)})
        growing->add(right, CGrowingLayout::FollowRight);

    connect(list_, &QTreeWidget::itemSelectionChanged, this, &COrganToolBoxDlg::onSelectionChanged);
    connect(descriptionEdit_, &QLineEdit::textEdited, this, &COrganToolBoxDlg::onDescriptionEdited);
    connect(kinds_, &QButtonGroup::idClicked, this, &COrganToolBoxDlg::onKindClicked);
    connect(addButton_, &QPushButton::clicked, this, &COrganToolBoxDlg::onAdd);
    connect(deleteButton_, &QPushButton::clicked, this, &COrganToolBoxDlg::onDelete);
    connect(changeButton_, &QPushButton::clicked, this, &COrganToolBoxDlg::onChange);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::accept);

    // The index is read before the list is filled, because fillList looks up kind_'s descriptions
    // in index_.
    auto index = readStyleIndex(dir_);
    if (index) {
        index_ = std::move(*index);
        indexLoaded_ = true;
        fillList();
    } else {
        // Without the index nothing can be numbered or written back.
        doc_.prompter().tell(parent, QString::fromStdString(index.message()));
        // The kind stays on lamps. With indexLoaded_ false, writeIndex writes nothing and
        // showButtons keeps add off.
        kindGroup->setEnabled(false);
    }
    showButtons();
}

// A failed read leaves records_ empty. That no longer matches the index count, so add stays off
// while the list shows no records.
void COrganToolBoxDlg::fillList() {
    // Reset before the rebuild, so that a selection signal raised while refilling does not
    // reselect an old row number in the new list.
    selected_ = -1;
    auto records = readStyles(dir_, kind_);
    if (records) {
        records_ = std::move(*records);
    } else {
        records_.clear();
        doc_.prompter().tell(this, QString::fromStdString(records.message()));
    }
    fillStyleList(list_, kind_, records_, index_.of(kind_));
    clearSelection();
}

// selected_ is cleared first, so that onSelectionChanged, raised by clearing the list, sees -1 and
// does not restore the previous row.
void COrganToolBoxDlg::clearSelection() {
    selected_ = -1;
    list_->clearSelection();
    preview_->clear();
    descriptionEdit_->clear();
    showButtons();
}

void COrganToolBoxDlg::showButtons() {
    // A library that could not be read is not added to: its numbers are unknown.
    const bool libraryRead = indexLoaded_ && static_cast<int>(records_.size()) == index_.count(kind_);
    addButton_->setEnabled(libraryRead && index_.count(kind_) < kMaxStylesPerKind);
    deleteButton_->setEnabled(selected_ >= 0);
    changeButton_->setEnabled(selected_ >= 0);
}

bool COrganToolBoxDlg::writeIndex() {
    // Nothing loaded means nothing to write; returning true lets a change of kind or closing go
    // ahead.
    if (!indexLoaded_)
        return true;
    Status written = writeStyleIndex(dir_, index_);
    if (!written)
        doc_.prompter().tell(this, QString::fromStdString(written.message()));
    // A false result makes onKindClicked keep the old kind and onAdd take back its new entry.
    return written.ok();
}

void COrganToolBoxDlg::onSelectionChanged() {
    const int row = selectedRow(list_);
    if (row < 0) {
        // A click beside the rows keeps the style chosen before.
        if (selected_ >= 0)
            selectRow(list_, selected_);
        return;
    }
    // Selecting the same row again does nothing, and a row past the records read is ignored so
    // that records_ is indexed in range.
    if (row == selected_ || row >= static_cast<int>(records_.size()))
        return;
    selected_ = row;
    descriptionEdit_->setText(gbkDisplay(index_.of(kind_)[static_cast<std::size_t>(row)]));
    preview_->showRecord(records_[static_cast<std::size_t>(row)]);
    showButtons();
}

void COrganToolBoxDlg::onDescriptionEdited(const QString &text) {
    if (selected_ < 0)
        return;
    std::string &stored = index_.of(kind_)[static_cast<std::size_t>(selected_)];
    // A conversion failure falls back to the stored text. Example: typing a character GBK cannot
    // hold restores the previous description.
    auto converted = utf8ToGbk(text.toStdString());
    // A character the panel's code page cannot hold is refused; a text past
    // the limit is cut back.
    const std::string accepted = converted ? cutStyleDescription(*converted) : stored;
    if (!converted || accepted != *converted) {
        const int cursor = descriptionEdit_->cursorPosition();
        descriptionEdit_->setText(gbkDisplay(accepted));
        // The cursor is clamped because the restored or cut text may be shorter than where the
        // cursor stood.
        descriptionEdit_->setCursorPosition(std::min(cursor, static_cast<int>(descriptionEdit_->text().size())));
    }
    // The description lives only in index_ until writeIndex runs.
    stored = accepted;
    showStyleRow(list_, kind_, selected_, records_[static_cast<std::size_t>(selected_)], stored);
}

void COrganToolBoxDlg::onKindClicked(int kind) {
    if (kind == static_cast<int>(kind_))
        return;
    // Edited descriptions of the old kind are written before switching. On failure the old radio
    // is checked again and kind_ stays.
    if (!writeIndex()) {
        kinds_->button(static_cast<int>(kind_))->setChecked(true);
        return;
    }
    kind_ = static_cast<StyleKind>(kind);
    fillList();
}

void COrganToolBoxDlg::onAdd() {
    if (index_.count(kind_) >= kMaxStylesPerKind)
        return;
    CAddStyleDlg dlg(doc_.prompter(), std::string(), this);
    dlg.exec();
    const std::string record = dlg.record();
    // An empty record means the dialog was cancelled or no bitmap was imported.
    if (record.empty())
        return;
    // The record is written to the library file before the index gains its entry.
    if (Status appended = appendStyle(dir_, kind_, record); !appended) {
        doc_.prompter().tell(this, QString::fromStdString(appended.message()));
        return;
    }
    // A new empty description raises the kind's count by one for the appended record.
    index_.of(kind_).emplace_back();
    if (!writeIndex()) {
        // The record stays uncounted after the others, where the next add
        // writes over it.
        index_.of(kind_).pop_back();
        return;
    }
    // records_ is extended in memory, not re-read. selected_ is set to -1, so that selecting the
    // new last row counts as a new selection and fills the preview and description.
    records_.push_back(record);
    stylesChanged_ = true;
    selected_ = -1;
    fillStyleList(list_, kind_, records_, index_.of(kind_));
    selectRow(list_, static_cast<int>(records_.size()) - 1);
    showButtons();
}

void COrganToolBoxDlg::onChange() {
    if (selected_ < 0)
        return;
    const auto row = static_cast<std::size_t>(selected_);
    CAddStyleDlg dlg(doc_.prompter(), records_[row], this);
    dlg.exec();
    const std::string record = dlg.record();
    // A cancel, or a record identical to the current one, writes nothing.
    if (record.empty() || record == records_[row])
        return;
    if (Status replaced = replaceStyle(dir_, kind_, index_.count(kind_), selected_, record); !replaced) {
        doc_.prompter().tell(this, QString::fromStdString(replaced.message()));
        return;
    }
    // The count and description are unchanged; only this row's record, list entry and preview are
    // refreshed.
    records_[row] = record;
    stylesChanged_ = true;
    showStyleRow(list_, kind_, selected_, record, index_.of(kind_)[row]);
    preview_->showRecord(record);
}

void COrganToolBoxDlg::onDelete() {
    if (selected_ < 0)
        return;
    if (doc_.prompter().ask(this, QStringLiteral("样式删除可能造成工程样式无法寻址!\n是否确定删除当前样式?"),
                            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The library and style.lib change together or not at all.
    if (Status deleted = deleteStyleAndDescription(dir_, kind_, index_, selected_); !deleted) {
        doc_.prompter().tell(this, QString::fromStdString(deleted.message()));
        return;
    }
    stylesChanged_ = true;
    // The records are re-read and the selection cleared, since the rows after the deleted one move
    // up.
    fillList();
}

// QDialog routes accept, reject and the window's close through done, so descriptions are written
// on every close. A failed write is reported, but the dialog closes anyway.
void COrganToolBoxDlg::done(int result) {
    writeIndex();
    QDialog::done(result);
}

} // namespace grix::gui
