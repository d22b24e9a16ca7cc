/*
 * Helpers shared by the management dialogs. setupReportList reads a "caption,width;…" text into
 * the header and fixes the list to single-row, read-only selection. attachFilter and
 * attachNameFilter both wrap attachTextFilter. It keeps a per-edit previous text and a re-entry
 * flag in shared state owned by the textChanged connection. addField appends labelled edits to a
 * grid.
 */
#include "gui/manage/ManageWidgets.h"

#include "core/libraries/ManageFields.h"
#include "core/text/Gbk.h"
#include "gui/Texts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace grix::gui {

// For example, "序号,40;名称,120" gives captions 序号 and 名称 with widths 40 and 120. A part with no
// ",width" gets width 0, because an empty text converts to 0.
void setupReportList(QTreeWidget *list, const QString &columns) {
    QStringList captions;
    QList<int> widths;
    for (const QString &column : columns.split(QLatin1Char(';'))) {
        const QStringList parts = column.split(QLatin1Char(','));
        captions << parts.value(0);
        widths << parts.value(1).toInt();
    }
    list->setColumnCount(static_cast<int>(captions.size()));
    list->setHeaderLabels(captions);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    list->header()->setStretchLastSection(false);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// The third row, for example, gets " 3"; the numbering follows the rows' current order.
void renumberRows(QTreeWidget *list) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setText(0, QStringLiteral(" %1").arg(i + 1));
}

namespace {
// Connects a filter working on the field's texts; `previous` follows every
// accepted text, whether typed or set by the dialog.
void attachTextFilter(QLineEdit *edit, std::function<QString(const QString &previous, const QString &typed)> filter) {
    // The shared state lives as long as the connection. previous starts from the text present when
    // the filter is attached.
    auto previous = std::make_shared<QString>(edit->text());
    // setText inside the slot emits textChanged again; busy makes that nested call return at once.
    auto busy = std::make_shared<bool>(false);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, previous, busy, filter](const QString &typed) {
        if (*busy)
            return;
        const QString shown = filter(*previous, typed);
        // Only a corrected text is written back, with the caret moved to its end. An accepted text
        // still becomes the new previous text.
        if (shown != typed) {
            *busy = true;
            edit->setText(shown);
            edit->setCursorPosition(static_cast<int>(shown.size()));
            *busy = false;
        }
        *previous = shown;
    });
}
} // namespace

// A result that is not corrected keeps the typed text unchanged. Both texts reach the filter as
// UTF-8 std::strings.
void attachFilter(QLineEdit *edit, TextFilter filter) {
    attachTextFilter(edit, [filter](const QString &previous, const QString &typed) {
        const FilterResult r = filter(previous.toStdString(), typed.toStdString());
        return r.corrected ? QString::fromStdString(r.text) : typed;
    });
}

void attachNameFilter(QLineEdit *edit, std::size_t limitBytes) {
    attachTextFilter(edit, [limitBytes](const QString &previous, const QString &typed) {
        // If the typed text has no GBK form, the edit reverts to the previous text.
        const auto bytes = utf8ToGbk(typed.toStdString());
        if (!bytes)
            return previous;
        const FilterResult r = filterNameBytes(*bytes, limitBytes);
        return r.corrected ? gbkDisplay(r.text) : typed;
    });
}

// Unconvertible characters are lost rather than failing. A field guarded by attachNameFilter holds
// none of them.
std::string gbkText(const QLineEdit *edit) { return utf8ToGbkLossy(edit->text().toStdString()); }

std::string asciiText(const QLineEdit *edit) { return edit->text().toStdString(); }

// The label becomes the edit's buddy, so the label's mnemonic focuses the edit.
QLineEdit *addField(QGridLayout *grid, const QString &label, const char *objectName, QList<QWidget *> *group) {
    QWidget *parent = grid->parentWidget();
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    auto *caption = new QLabel(label, parent);
    caption->setBuddy(edit);
    const int row = grid->rowCount();
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    if (group)
        *group << caption << edit;
    return edit;
}

} // namespace grix::gui
