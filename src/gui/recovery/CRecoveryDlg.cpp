/*
 * Shows each recovery copy as a row with its project name, path, time and picture count, and lets
 * the user take one back, delete one, or close and keep them all. Rows mirror copies_ by position.
 * recover and discard both use the index of the current row as the index into copies_. discard
 * erases that same index before the list is refilled, so rows and copies never drift apart. An
 * accepted dialog leaves its choice in chosen_, and discarding the last copy makes the dialog
 * reject itself.
 */
#include "gui/recovery/CRecoveryDlg.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace grix::gui {

namespace {
// Paths are held in the local 8-bit file name encoding, and decodeName turns them into a QString
// for display.
QString fromLocal(const std::string &path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
} // namespace

CRecoveryDlg::CRecoveryDlg(std::vector<RecoveryCopy> copies, QWidget *parent)
    : QDialog(parent), copies_(std::move(copies)) {
    setObjectName(QStringLiteral("CRecoveryDlg"));
    setWindowTitle(QStringLiteral("恢复未保存的工程"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("上次编辑器意外退出, 以下工程有未保存的修改。要恢复吗?"), this);
    text->setWordWrap(true);
    layout->addWidget(text);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("copyList"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels(
        {QStringLiteral("工程"), QStringLiteral("路径"), QStringLiteral("时间"), QStringLiteral("画面")});
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *recoverButton = new QPushButton(QStringLiteral("恢复"), this);
    recoverButton->setObjectName(QStringLiteral("recoverButton"));
    auto *discardButton = new QPushButton(QStringLiteral("放弃"), this);
    discardButton->setObjectName(QStringLiteral("discardButton"));
    auto *laterButton = new QPushButton(QStringLiteral("以后再说"), this);
    laterButton->setObjectName(QStringLiteral("laterButton"));
    for (QPushButton *b : {recoverButton, discardButton, laterButton}) {
        // Auto-default is off on all three buttons, so moving the focus onto discard or later
        // never takes the default away from recover.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Return takes the copy back, wherever the focus is.
    recoverButton->setDefault(true);
    layout->addLayout(buttons);

    connect(recoverButton, &QPushButton::clicked, this, &CRecoveryDlg::recover);
    connect(discardButton, &QPushButton::clicked, this, &CRecoveryDlg::discard);
    connect(laterButton, &QPushButton::clicked, this, &QDialog::reject);
    fillList();
    resize(640, 260);
}

void CRecoveryDlg::fillList() {
    list_->clear();
    for (const RecoveryCopy &copy : copies_) {
        // A copy with no project path gets placeholder texts in the name and path columns instead
        // of a file name.
        const QString path = copy.projectPath.empty() ? QString() : fromLocal(copy.projectPath);
        auto *item = new QTreeWidgetItem(list_);
        item->setText(0, path.isEmpty() ? QStringLiteral("未命名") : QFileInfo(path).fileName());
        item->setText(1, path.isEmpty() ? QStringLiteral("(未保存过)") : path);
        // copy.time is in seconds since the epoch, shown in local time.
        item->setText(2, QDateTime::fromSecsSinceEpoch(copy.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        item->setText(3, QString::number(copy.pictures));
    }
    // Preselecting the first row lets Return recover at once, since recover returns early while no
    // row is current.
    if (!copies_.empty())
        list_->setCurrentItem(list_->topLevelItem(0));
}

void CRecoveryDlg::recover() {
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row < 0)
        return;
    chosen_ = copies_[static_cast<std::size_t>(row)];
    accept();
}

void CRecoveryDlg::discard() {
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row < 0)
        return;
    discardCopy(copies_[static_cast<std::size_t>(row)]);
    // The copy is erased at the same index as its row, so after fillList the remaining rows still
    // line up with copies_.
    copies_.erase(copies_.begin() + row);
    if (copies_.empty()) {
        reject();
        return;
    }
    fillList();
}

} // namespace grix::gui
