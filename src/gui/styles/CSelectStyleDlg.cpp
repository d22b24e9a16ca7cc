/*
 * A fixed-size dialog that lists the styles of one kind with their descriptions, previews the
 * selected row and turns it into a style reference on OK or a double click. The kind arrives as an
 * int and is checked at each step. A kind out of range leaves the title unset, the list empty and
 * the reference empty. load reads style.lib before the style records, because the list needs both.
 */
#include "gui/styles/CSelectStyleDlg.h"

#include "core/styles/StyleLibrary.h"
#include "gui/Texts.h"
#include "gui/styles/CStylePreview.h"
#include "gui/styles/StyleList.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

namespace grix::gui {

namespace {

// Valid kinds run from 0 to kStyleKindCount - 1.
bool validKind(int kind) { return kind >= 0 && kind < kStyleKindCount; }

// More rows than this need the vertical scroll bar, which takes its room from
// the description column.
constexpr int kRowsWithoutScrollBar = 11;

} // namespace

CSelectStyleDlg::CSelectStyleDlg(const std::string &programDir, int kind, QWidget *parent)
    : QDialog(parent), programDir_(programDir), kind_(kind) {
    setObjectName(QStringLiteral("CSelectStyleDlg"));
    if (validKind(kind_))
        setWindowTitle(QString::fromUtf8(styleKindCaption(static_cast<StyleKind>(kind_))) + QStringLiteral("样式"));
    setFixedSize(400, 230);

    auto *listGroup = new QGroupBox(QStringLiteral("样式列表"), this);
    listGroup->setObjectName(QStringLiteral("listGroup"));
    listGroup->setGeometry(10, 5, 220, 180);
    list_ = makeStyleList(listGroup);
    list_->setGeometry(10, 20, 200, 150);

    auto *previewGroup = new QGroupBox(QStringLiteral("样式预览"), this);
    previewGroup->setObjectName(QStringLiteral("previewGroup"));
    previewGroup->setGeometry(240, 5, 150, 180);
    preview_ = new CStylePreview(previewGroup);
    preview_->setObjectName(QStringLiteral("previewBox"));
    preview_->move(15, 35);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setGeometry(100, 195, 75, 25);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setGeometry(225, 195, 75, 25);
    connect(ok, &QPushButton::clicked, this, &CSelectStyleDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CSelectStyleDlg::onSelectionChanged);
    // A double click on a row chooses it, as "确定" would.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &CSelectStyleDlg::accept);

    load();
}

void CSelectStyleDlg::load() {
    if (!validKind(kind_))
        return;
    const auto kind = static_cast<StyleKind>(kind_);
    auto index = readStyleIndex(programDir_);
    // Records are read only after the index is read. Otherwise the index's failure is carried
    // over, so one check reports either failure.
    auto records = index ? readStyles(programDir_, kind) : Result<std::vector<std::string>>(index.status());
    if (!records) {
        // No document is at hand here; the box looks like every other message.
        QMessageBox box(QMessageBox::Warning, messageCaption(), QString::fromStdString(records.message()),
                        QMessageBox::Ok, this);
        box.exec();
        // The list stays empty, so accept finds no row and returns an empty reference.
        return;
    }
    records_ = std::move(*records);
    fillStyleList(list_, kind, records_, index->of(kind));
    // Example: 12 records, more than 11, make column 2 63 pixels wide instead of 80, leaving room
    // for the scroll bar.
    list_->header()->resizeSection(2, static_cast<int>(records_.size()) > kRowsWithoutScrollBar ? 63 : 80);
}

void CSelectStyleDlg::onSelectionChanged() {
    const int row = selectedRow(list_);
    // No selection, or a row past the records read, leaves the preview as it was.
    if (row < 0 || row >= static_cast<int>(records_.size()))
        return;
    preview_->showRecord(records_[static_cast<std::size_t>(row)]);
}

void CSelectStyleDlg::accept() {
    const int row = selectedRow(list_);
    // The reference is built from the kind and the row number alone. With no row selected it is
    // empty, yet the dialog still closes as accepted, so callers check for an empty reference.
    reference_ = row >= 0 && validKind(kind_) ? styleReference(static_cast<StyleKind>(kind_), row) : std::string();
    QDialog::accept();
}

} // namespace grix::gui
