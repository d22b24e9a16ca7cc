/*
 * Shows the start-up tip naming the screen and PLC type for the newer integrated unit, with a
 * check box preset from the document's hideTip flag. Any way of closing stores the box's state
 * back and writes it out.
 */
#include "gui/CTipDlg.h"

#include "gui/CGRIXDoc.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace grix::gui {

CTipDlg::CTipDlg(CGRIXDoc &doc, QWidget *parent) : QDialog(parent), doc_(doc) {
    setObjectName(QStringLiteral("CTipDlg"));
    setWindowTitle(QStringLiteral("提示"));
    auto *layout = new QVBoxLayout(this);
    for (const char *text : {"新版一体机请选择：", "显示器：ZT-S0", "PLC类型：ZUNTE"})
        layout->addWidget(new QLabel(QString::fromUtf8(text), this));
    hideCheck_ = new QCheckBox(QStringLiteral("不再提示"), this);
    hideCheck_->setObjectName(QStringLiteral("hideTipCheck"));
    // Any nonzero hideTip counts as checked; done() writes it back as 0 or 1 only.
    hideCheck_->setChecked(doc_.hideTip != 0);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setDefault(true);
    // Close accepts, but Escape and the window's close button also pass through done().
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *row = new QHBoxLayout;
    row->addWidget(hideCheck_);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
}

void CTipDlg::done(int result) {
    // However the tip is closed, the check box decides whether it comes back.
    doc_.hideTip = hideCheck_->isChecked() ? 1 : 0;
    doc_.writeHideTip();
    QDialog::done(result);
}

} // namespace grix::gui
