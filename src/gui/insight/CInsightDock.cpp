#include "gui/insight/CInsightDock.h"

#include "core/compiler/Compiler.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace grix::gui {

CInsightDock::CInsightDock(CGRIXDoc &doc, CGRIXView &view, QWidget *parent)
    : QDockWidget(QStringLiteral("检查"), parent), doc_(doc), view_(view) {
    setObjectName(QStringLiteral("InsightDock"));
    toggleViewAction()->setObjectName(QStringLiteral("ID_VIEW_INSIGHT"));
    toggleViewAction()->setText(QStringLiteral("检查窗口(&L)"));
    toggleViewAction()->setStatusTip(QStringLiteral("显示或隐藏工程检查的结果"));

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    summary_ = new QLabel(body);
    summary_->setObjectName(QStringLiteral("InsightSummary"));
    runButton_ = new QPushButton(QStringLiteral("检查"), body);
    runButton_->setObjectName(QStringLiteral("InsightRun"));
    top->addWidget(summary_, 1);
    top->addWidget(runButton_);
    layout->addLayout(top);
    list_ = new QTreeWidget(body);
    list_->setObjectName(QStringLiteral("InsightList"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({QStringLiteral("代码"), QStringLiteral("级别"), QStringLiteral("画面"),
                            QStringLiteral("元件"), QStringLiteral("说明")});
    list_->header()->setStretchLastSection(true);
    for (int c = 0; c < 4; ++c)
        list_->setColumnWidth(c, c == 1 ? 50 : 44);
    list_->setMinimumHeight(110);
    layout->addWidget(list_);
    setWidget(body);

    connect(runButton_, &QPushButton::clicked, this, &CInsightDock::runLint);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *row) { showFinding(row); });
    // A hidden dock does no work on compiles and opens; showing it checks anew.
    auto refreshShown = [this] {
        if (isVisible())
            runLint();
    };
    connect(&doc_, &CGRIXDoc::compiled, this, refreshShown);
    // Every edit ends in a refresh of the command flags.
    connect(&doc_, &CGRIXDoc::flagsChanged, this, [this] { markStaleIfChanged(); });
    connect(&doc_, &CGRIXDoc::projectReset, this, refreshShown);
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown)
            runLint();
        refitWindow();
    });
    connect(this, &QDockWidget::topLevelChanged, this, [this] { refitWindow(); });
}

namespace {

const QString kStaleText = QStringLiteral("工程已更改,结果可能已过时;按“检查”或双击问题重新检查。");

} // namespace

std::size_t CInsightDock::projectFingerprint() const {
    // What lint reads, and nothing that only moves with the user's eye: the
    // current picture and the selection marks stay out, and each picture
    // counts the organs it holds (the current one's count lives apart until
    // it is committed).
    const CProject &p = doc_.project();
    std::size_t h = std::hash<std::string>()(p.projectSettings);
    auto mix = [&h](std::size_t v) { h = h * 1000003u ^ v; };
    for (const std::string *s : {&p.rationSettings, &p.alarmSettings, &p.screen.name, &p.deviceName})
        mix(std::hash<std::string>()(*s));
    mix(static_cast<std::size_t>(p.pictureCount));
    for (int k = 0; k < std::min(p.screen.keyCount, kMaxKeys); ++k)
        mix(static_cast<std::size_t>(p.screen.keyStyle[static_cast<std::size_t>(k)]));
    const int pictures = std::clamp(p.pictureCount, 0, std::min(kMaxPictures, static_cast<int>(p.organs.size())));
    for (int pic = 1; pic <= pictures; ++pic) {
        const PictureSlots &records = p.organs[static_cast<std::size_t>(pic - 1)];
        const std::string_view header = records[0];
        mix(std::hash<std::string_view>()(header.substr(0, 4)));
        mix(std::hash<std::string_view>()(header.substr(std::min<std::size_t>(6, header.size()))));
        const int count = std::clamp(pic == p.currentPicture ? p.organCount : p.pictureOrganCount(pic), 0,
                                     static_cast<int>(records.size()) - 1);
        mix(static_cast<std::size_t>(count));
        for (int k = 1; k <= count; ++k) {
            const std::string_view record = records[static_cast<std::size_t>(k)];
            mix(std::hash<std::string_view>()(record.substr(std::min<std::size_t>(1, record.size()))));
        }
    }
    return h;
}

void CInsightDock::markStaleIfChanged() {
    if (stale_ || !isVisible() || !doc_.projectOpen || summary_->text().isEmpty())
        return;
    if (projectFingerprint() == checked_)
        return;
    stale_ = true;
    summary_->setText(kStaleText);
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list_->topLevelItem(i);
        for (int c = 0; c < list_->columnCount(); ++c) {
            QFont font = row->font(c);
            font.setItalic(true);
            row->setFont(c, font);
            row->setForeground(c, QColor(0x80, 0x80, 0x80));
        }
    }
}

void CInsightDock::runLint() {
    findings_.clear();
    list_->clear();
    stale_ = false;
    if (!doc_.projectOpen) {
        summary_->setText(QStringLiteral("没有打开的工程。"));
        return;
    }
    // The headers hold the organ counts except the current picture's.
    CProject copy = doc_.project();
    copy.commitPicture();
    auto styles = loadStyleData(doc_.paths().programDir);
    findings_ = lintProject(copy, styles ? &*styles : nullptr);
    checked_ = projectFingerprint();
    for (const Finding &f : findings_) {
        auto *row = new QTreeWidgetItem(list_);
        row->setText(0, QString::fromStdString(f.code));
        row->setText(1, f.severity == Severity::Error ? QStringLiteral("错误") : QStringLiteral("警告"));
        row->setText(2, f.picture > 0 ? QString::number(f.picture) : QString());
        row->setText(3, f.organ > 0 ? QString::number(f.organ) : QString());
        row->setText(4, QString::fromStdString(f.message));
        row->setForeground(1, f.severity == Severity::Error ? QColor(0xb0, 0x00, 0x20) : QColor(0x8a, 0x5a, 0x00));
    }
    summary_->setText(findings_.empty() ? QStringLiteral("没有发现问题。")
                                        : QStringLiteral("发现 %1 处问题。").arg(findings_.size()));
}

void CInsightDock::showFinding(QTreeWidgetItem *row) {
    const int index = list_->indexOfTopLevelItem(row);
    if (index < 0 || index >= static_cast<int>(findings_.size()) || !doc_.projectOpen)
        return;
    const Finding f = findings_[static_cast<std::size_t>(index)];
    if (!stale_) {
        showFinding(f);
        return;
    }
    // The slot may hold another organ now: check again, and show the same
    // fault where it is now (its organ number may have changed with it).
    // After the double click is done with the row that the check replaces.
    QTimer::singleShot(0, this, [this, f] { recheckAndShow(f); });
}

void CInsightDock::recheckAndShow(const Finding &f) {
    runLint();
    const Finding *now = nullptr;
    for (const Finding &g : findings_)
        if (g.code == f.code && g.picture == f.picture && !now)
            now = &g;
    for (const Finding &g : findings_)
        if (g.code == f.code && g.picture == f.picture && g.message == f.message)
            now = &g;
    if (!now) {
        summary_->setText(summary_->text() + QStringLiteral(" 双击的问题已不存在。"));
        return;
    }
    const int at = static_cast<int>(now - findings_.data());
    list_->setCurrentItem(list_->topLevelItem(at));
    showFinding(*now);
}

void CInsightDock::showFinding(const Finding &f) {
    if (f.picture < 1)
        return;
    // Through the editor's own lists, as a click there would do.
    if (QTreeWidgetItem *picture = view_.pictureList()->topLevelItem(f.picture - 1)) {
        // Selected before it becomes current: the view switches only to a selected row.
        view_.pictureList()->setCurrentItem(picture, 0, QItemSelectionModel::ClearAndSelect);
        view_.pictureList()->scrollToItem(picture);
    }
    if (f.organ < 1)
        return;
    QTreeWidget *organs = view_.organList();
    if (QTreeWidgetItem *organ = organs->topLevelItem(f.organ - 1)) {
        organs->setCurrentItem(organ, 0, QItemSelectionModel::ClearAndSelect);
        organs->scrollToItem(organ);
    }
}

void CInsightDock::refitWindow() {
    auto *frame = qobject_cast<QMainWindow *>(parentWidget());
    if (!frame)
        return;
    // The window stays resizable: it grows to hold the dock, and by as much
    // again as the dock took from the canvas, so the picture stays whole
    // (within the screen).
    QTimer::singleShot(0, frame, [frame, this] {
        if (frame->layout())
            frame->layout()->activate();
        QSize want = frame->size().expandedTo(frame->sizeHint());
        auto *area = view_.findChild<QScrollArea *>(QStringLiteral("canvasFrame"));
        if (area && area->widget() && isVisible() && !isFloating())
            want.rheight() += std::max(0, area->widget()->height() - area->viewport()->height());
        QRect room;
        if (QScreen *screen = frame->screen()) {
            room = screen->availableGeometry();
            const int frameExtra = frame->frameGeometry().height() - frame->height();
            want.setHeight(std::min(want.height(), std::max(frame->height(), room.height() - frameExtra)));
        }
        frame->resize(want);
        // A window that now reaches below the screen moves up as far as it must.
        const int below = frame->frameGeometry().top() + want.height() +
                          (frame->frameGeometry().height() - frame->height()) - room.bottom() - 1;
        if (room.isValid() && below > 0)
            frame->move(frame->x(), std::max(room.top(), frame->y() - below));
    });
}

} // namespace grix::gui
