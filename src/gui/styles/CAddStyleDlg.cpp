/*
 * A fixed-size dialog that imports a BMP file into a style record, previews it and hands the
 * record back only when accepted. The constructor previews the record being changed, if any.
 * chooseBitmap converts the chosen file, keeps it in imported_ and enables OK. accept copies
 * imported_ into result_, the only value the caller reads, so changing a style without importing
 * yields an empty record.
 */
#include "gui/styles/CAddStyleDlg.h"

#include "core/styles/BitmapImport.h"
#include "gui/CPrompter.h"
#include "gui/styles/CStylePreview.h"

#include <QFile>
#include <QGroupBox>
#include <QPushButton>

namespace grix::gui {

CAddStyleDlg::CAddStyleDlg(CPrompter &prompter, const std::string &record, QWidget *parent)
    : QDialog(parent), prompter_(prompter) {
    setObjectName(QStringLiteral("CAddStyleDlg"));
    setWindowTitle(record.empty() ? QStringLiteral("添加样式") : QStringLiteral("更改样式"));
    setFixedSize(260, 190);

    auto *previewGroup = new QGroupBox(QStringLiteral("样式预览"), this);
    previewGroup->setObjectName(QStringLiteral("previewGroup"));
    previewGroup->setGeometry(10, 5, 150, 175);
    preview_ = new CStylePreview(previewGroup);
    preview_->setObjectName(QStringLiteral("previewBox"));
    preview_->move(15, 35);

    auto *choose = new QPushButton(QStringLiteral("选择位图"), this);
    choose->setObjectName(QStringLiteral("chooseButton"));
    choose->setGeometry(175, 20, 75, 25);
    okButton_ = new QPushButton(QStringLiteral("确定"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setGeometry(175, 115, 75, 25);
    okButton_->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setGeometry(175, 150, 75, 25);
    connect(choose, &QPushButton::clicked, this, &CAddStyleDlg::chooseBitmap);
    connect(okButton_, &QPushButton::clicked, this, &CAddStyleDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // For a new style OK stays off until a bitmap imports. For a change it is on at once, and
    // accepting then returns an empty record because nothing was imported.
    okButton_->setEnabled(!record.empty());
    if (!record.empty())
        preview_->showRecord(record);
}

void CAddStyleDlg::chooseBitmap() {
    const QString path = prompter_.openFileName(this, QStringLiteral("载入BMP位图"), QStringLiteral("*.bmp"),
                                                QStringLiteral("BMP Files (*.bmp)"));
    // A cancelled file choice leaves the dialog as it was.
    if (path.isEmpty())
        return;
    // QFile::encodeName turns the path into the file system's local 8-bit encoding.
    auto converted = importBitmap(QFile::encodeName(path).toStdString());
    if (!converted) {
        // A failed import keeps any earlier import, the OK state and the preview unchanged.
        prompter_.tell(this, QString::fromStdString(converted.message()));
        return;
    }
    imported_ = std::move(*converted);
    okButton_->setEnabled(true);
    preview_->showRecord(imported_);
}

void CAddStyleDlg::accept() {
    result_ = imported_;
    QDialog::accept();
}

} // namespace grix::gui
