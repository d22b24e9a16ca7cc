#include "gui/CGRIXView.h"

#include "core/model/Editing.h"
#include "core/model/Organs.h"
#include "gui/CCopyPicDlg.h"
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/CPrompter.h"
#include "gui/CTipDlg.h"
#include "gui/Commands.h"
#include "gui/Texts.h"
#include "gui/property/CPropertyPanel.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

namespace grix::gui {

CCanvas::CCanvas(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("1004"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCanvas::setFrame(QImage frame) {
    frame_ = std::move(frame);
    update();
}

void CCanvas::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (frame_.isNull())
        p.fillRect(rect(), palette().window());
    else
        p.drawImage(0, 0, frame_); // one copy of the whole off-screen frame
}

namespace {
// A report list from its heading text: "title,width;title,width".
QTreeWidget *reportList(QWidget *parent, const char *name, const QString &headings) {
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QStringList columns = headings.split(QLatin1Char(';'));
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        titles << columns[i].section(QLatin1Char(','), 0, 0);
        list->setColumnWidth(static_cast<int>(i), columns[i].section(QLatin1Char(','), 1, 1).toInt());
    }
    list->setHeaderLabels(titles);
    return list;
}

// Column 1 of picture k's row: a blank and the picture's description.
QString pictureRowDescription(const CProject &p, int k) {
    return QStringLiteral(" ") + gbkDisplay(headerDescription(p.organs[static_cast<std::size_t>(k - 1)][0]));
}

const char *const kOrganTypeNames[] = {" 静态信息", " 动态信息", " 数据显示", " 功能按键",
                                       " 指示灯",   " 柱状图",   " 趋势图"};
} // namespace

CGRIXView::CGRIXView(CGRIXDoc &doc, CMainFrame &frame, QWidget *parent) : QWidget(parent), doc_(doc), frame_(frame) {
    setObjectName(QStringLiteral("CGRIXView"));
    pictureGroup_ = new QGroupBox(QStringLiteral("画面列表"), this);
    pictureGroup_->setObjectName(QStringLiteral("1001"));
    pictureList_ = reportList(this, "1000", QStringLiteral("序号,40;画面描述,145"));
    pictureList_->setSelectionMode(QAbstractItemView::SingleSelection);
    newPictureButton_ = new QPushButton(QStringLiteral("新建画面"), this);
    newPictureButton_->setObjectName(QStringLiteral("1002"));
    deletePictureButton_ = new QPushButton(QStringLiteral("删除画面"), this);
    deletePictureButton_->setObjectName(QStringLiteral("1003"));
    canvasFrame_ = new QFrame(this);
    canvasFrame_->setObjectName(QStringLiteral("1005"));
    canvasFrame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    canvasFrame_->setLineWidth(2);
    canvas_ = new CCanvas(this);
    propertyGroup_ = new QGroupBox(QStringLiteral("属性区"), this);
    propertyGroup_->setObjectName(QStringLiteral("1006"));
    propertyGroup_->hide();
    panel_ = new CPropertyPanel(doc_, bitmaps_, propertyGroup_);
    panel_->setGeometry(0, 0, 438, 240);
    connect(panel_, &CPropertyPanel::edited, this, [this](bool organ) {
        dirty_ = true;
        doc_.setModified();
        if (organ)
            doc_.project().snapshotPending = true;
    });
    connect(panel_, &CPropertyPanel::pictureDescriptionChanged, this, [this] {
        const CProject &p = doc_.project();
        if (QTreeWidgetItem *row = pictureList_->topLevelItem(p.currentPicture - 1))
            row->setText(1, pictureRowDescription(p, p.currentPicture));
    });
    organGroup_ = new QGroupBox(QStringLiteral("元件列表"), this);
    organGroup_->setObjectName(QStringLiteral("1007"));
    organList_ = reportList(this, "1008", QStringLiteral("序号,40;元件名,89"));
    connect(pictureList_, &QTreeWidget::currentItemChanged, this, &CGRIXView::onPictureRowChanged);
    pictureList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pictureList_, &QWidget::customContextMenuRequested, this, &CGRIXView::showPictureMenu);
    organList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(organList_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (doc_.projectOpen)
            requestOrganMenu(organList_->viewport()->mapToGlobal(at));
    });
    canvas_->setMouseTracking(true);
    canvas_->setFocusPolicy(Qt::ClickFocus);
    qApp->installEventFilter(this); // canvas mouse and window keys; removed with the view
    for (int command : {ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE_ORGAN,
                        ID_SELECT_ALL, ID_SELECT_NONE, ID_ALIGN_LEFT, ID_ALIGN_RIGHT, ID_ALIGN_TOP, ID_ALIGN_BOTTOM,
                        ID_TO_FRONT, ID_FORWARD, ID_BACKWARD, ID_TO_BACK})
        connect(frame_.action(command), &QAction::triggered, this, [this, command] { runEditCommand(command); });
    newPictureButton_->setEnabled(false);
    deletePictureButton_->setEnabled(false);

    // The organ pop-up belongs to the top-level window, like the menus whose
    // commands it repeats.
    organMenu_ = new QMenu(QStringLiteral("ORGANPOP"), &frame_);
    organMenu_->setObjectName(QStringLiteral("ORGANPOP"));
    for (int command :
         std::initializer_list<int>{ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                                    ID_EDIT_DELETE_ORGAN, 0, ID_SELECT_ALL, ID_SELECT_NONE, 0}) {
        if (command == 0)
            organMenu_->addSeparator();
        else
            organMenu_->addAction(frame_.action(command));
    }
    QMenu *align = organMenu_->addMenu(QStringLiteral("对齐(&A)"));
    for (int command : {ID_ALIGN_LEFT, ID_ALIGN_RIGHT, ID_ALIGN_TOP, ID_ALIGN_BOTTOM})
        align->addAction(frame_.action(command));
    QMenu *arrange = organMenu_->addMenu(QStringLiteral("排列(&O)"));
    for (int command : {ID_TO_FRONT, ID_FORWARD, ID_BACKWARD, ID_TO_BACK})
        arrange->addAction(frame_.action(command));

    connect(&doc_, &CGRIXDoc::projectReset, this, &CGRIXView::onProjectReset);
    connect(&doc_, &CGRIXDoc::screenModelChanged, this, &CGRIXView::layoutFromScreen);
    connect(&doc_, &CGRIXDoc::flagsChanged, this, [this] {
        newPictureButton_->setEnabled(doc_.flags.newPicture);
        deletePictureButton_->setEnabled(doc_.flags.deletePicture);
    });
    connect(newPictureButton_, &QPushButton::clicked, this, &CGRIXView::onNewPicture);
    connect(deletePictureButton_, &QPushButton::clicked, this, &CGRIXView::onDeletePicture);
    connect(frame_.action(ID_NEW_PICTURE), &QAction::triggered, this, &CGRIXView::onNewPicture);
    connect(frame_.action(ID_DELETE_PICTURE), &QAction::triggered, this, &CGRIXView::onDeletePicture);
    connect(frame_.action(ID_COPY_PICTURE), &QAction::triggered, this, &CGRIXView::onCopyPicture);

    repaintTimer_.setInterval(10);
    commandTimer_.setInterval(100);
    connect(&repaintTimer_, &QTimer::timeout, this, &CGRIXView::onRepaintTick);
    connect(&commandTimer_, &QTimer::timeout, this, &CGRIXView::onCommandTick);
}

void CGRIXView::layoutFromScreen() {
    const CProject &p = doc_.project();
    layout_ = computeViewLayout(p.screen.canvasWidth, p.screen.canvasHeight);
    setFixedSize(layout_.form);
    pictureGroup_->setGeometry(layout_.pictureGroup);
    pictureList_->setGeometry(layout_.pictureList);
    newPictureButton_->setGeometry(layout_.newPictureButton);
    deletePictureButton_->setGeometry(layout_.deletePictureButton);
    canvasFrame_->setGeometry(layout_.canvasFrame);
    canvas_->setGeometry(layout_.canvas);
    propertyGroup_->setGeometry(layout_.propertyGroup);
    organGroup_->setGeometry(layout_.organGroup);
    organList_->setGeometry(layout_.organList);
    dirty_ = true;

    // The frame's client area holds the form plus its bars; centred on the desktop.
    frame_.adjustSize();
    frame_.setFixedSize(frame_.sizeHint());
    if (QScreen *screen = frame_.screen() ? frame_.screen() : QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        QRect r = frame_.frameGeometry();
        r.moveCenter(area.center());
        frame_.move(r.topLeft());
    }
}

void CGRIXView::onProjectReset() {
    propertyGroup_->show();
    drawingTool_ = 7;
    buttonDown_ = dragging_ = banding_ = false;
    state_.rubberBandShown = false;
    setCursorMode(7);
    layoutFromScreen();
    bitmaps_.clear();
    loadPictureBitmaps(bitmaps_, doc_.project(), doc_.paths().programDir);
    fillPictureList();
    panel_->showType(7);
}

void CGRIXView::fillPictureList() {
    const CProject &p = doc_.project();
    pictureSync_ = false;
    pictureList_->setUpdatesEnabled(false);
    pictureList_->clear();
    for (int k = 1; k <= p.pictureCount; ++k) {
        auto *row = new QTreeWidgetItem(pictureList_);
        row->setText(0, QStringLiteral("  %1").arg(k));
        row->setText(1, pictureRowDescription(p, k));
    }
    if (QTreeWidgetItem *current = pictureList_->topLevelItem(p.currentPicture - 1)) {
        pictureList_->setCurrentItem(current);
        pictureList_->scrollToItem(current);
    }
    pictureList_->setUpdatesEnabled(true);
    pictureSync_ = true;
    fillOrganList();
    dirty_ = true;
}

void CGRIXView::fillOrganList() {
    CProject &p = doc_.project();
    organList_->setUpdatesEnabled(false);
    const QSignalBlocker block(organList_);
    organList_->clear();
    for (int i = 1; i <= p.organCount; ++i) {
        const int type = organType(p.current()[static_cast<std::size_t>(i)]);
        auto *row = new QTreeWidgetItem(organList_);
        row->setText(0, QStringLiteral("  %1").arg(i));
        row->setText(1, type >= 0 && type < 7 ? QString::fromUtf8(kOrganTypeNames[type]) : QString());
        if (p.selectedCount != 0 && isSelected(p.current()[static_cast<std::size_t>(i)])) {
            row->setSelected(true);
            organList_->scrollToItem(row);
            p.focusOrgan = i;
        }
    }
    organList_->setUpdatesEnabled(true);
}

void CGRIXView::refreshPicture(bool rereadStyles) {
    if (!doc_.projectOpen)
        return;
    fillOrganList();
    if (rereadStyles)
        bitmaps_.clear();
    loadPictureBitmaps(bitmaps_, doc_.project(), doc_.paths().programDir);
    showSelectionProperties();
    dirty_ = true;
}

void CGRIXView::commitPanelEdits() {
    panel_->commitPendingEdit();
    panel_->commitStateListEdit();
}

void CGRIXView::showSelectionProperties() {
    const CProject &p = doc_.project();
    if (p.selectedCount == 1 && p.focusOrgan >= 1 && p.focusOrgan <= p.organCount)
        panel_->showType(organType(p.current()[static_cast<std::size_t>(p.focusOrgan)]));
    else
        panel_->showType(7);
}

void CGRIXView::onPictureRowChanged() {
    CProject &p = doc_.project();
    QTreeWidgetItem *row = pictureList_->currentItem();
    if (!pictureSync_ || !doc_.projectOpen || !row || !row->isSelected())
        return;
    const int number = pictureList_->indexOfTopLevelItem(row) + 1;
    if (number == p.currentPicture)
        return;
    commitPanelEdits();
    p.switchPicture(number); // commits, loads the count, restarts the undo ring
    fillOrganList();
    panel_->showType(7);
    loadPictureBitmaps(bitmaps_, p, doc_.paths().programDir);
    dirty_ = true;
}

void CGRIXView::onNewPicture() {
    CProject &p = doc_.project();
    if (!doc_.projectOpen || p.pictureCount >= kMaxPictures)
        return;
    commitPanelEdits();
    p.commitPicture();
    if (!p.addPicture(p.pictureCount))
        return;
    bitmaps_.clear();
    pictureCountChanged();
}

void CGRIXView::onCopyPicture() {
    if (!doc_.projectOpen)
        return;
    commitPanelEdits();
    CCopyPicDlg dialog(doc_, &frame_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    pictureCountChanged();
    loadPictureBitmaps(bitmaps_, doc_.project(), doc_.paths().programDir);
}

void CGRIXView::pictureCountChanged() {
    CProject &p = doc_.project();
    p.resetUndo();
    fillPictureList();
    panel_->showType(7);
    doc_.flags.newPicture = p.pictureCount < kMaxPictures;
    doc_.flags.deletePicture = p.pictureCount > 1;
    doc_.setModified();
}

void CGRIXView::onDeletePicture() {
    CProject &p = doc_.project();
    if (!doc_.projectOpen || p.pictureCount <= 1)
        return;
    if (doc_.prompter().ask(&frame_, QStringLiteral("是否确定删除当前画面?"), QMessageBox::Warning,
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    commitPanelEdits();
    p.commitPicture();
    if (!p.deletePicture(p.currentPicture - 1))
        return;
    p.loadOrganCount();
    pictureCountChanged();
    loadPictureBitmaps(bitmaps_, p, doc_.paths().programDir);
}

void CGRIXView::showPictureMenu(const QPoint &at) {
    if (!doc_.projectOpen)
        return;
    if (pictureList_->selectedItems().isEmpty())
        if (QTreeWidgetItem *current = pictureList_->topLevelItem(doc_.project().currentPicture - 1))
            current->setSelected(true);
    if (!pictureList_->itemAt(at))
        return;
    QMenu menu(QStringLiteral("PICPOP"), this);
    for (int command : {ID_NEW_PICTURE, ID_COPY_PICTURE, ID_DELETE_PICTURE})
        menu.addAction(frame_.action(command));
    menu.exec(pictureList_->viewport()->mapToGlobal(at));
}

void CGRIXView::requestOrganMenu(const QPoint &globalAt) {
    organPopupAt_ = globalAt;
    organPopup_ = 1;
}

void CGRIXView::syncOrganListRows() {
    const CProject &p = doc_.project();
    const QSignalBlocker block(organList_);
    for (int i = 1; i <= p.organCount; ++i)
        if (QTreeWidgetItem *row = organList_->topLevelItem(i - 1)) {
            const bool on = isSelected(p.current()[static_cast<std::size_t>(i)]);
            row->setSelected(on);
            if (on && i == p.focusOrgan)
                organList_->scrollToItem(row);
        }
}

void CGRIXView::applyOrganListSelection() {
    CProject &p = doc_.project();
    bool differs = false;
    for (int i = 1; i <= p.organCount && !differs; ++i)
        if (QTreeWidgetItem *row = organList_->topLevelItem(i - 1))
            differs = row->isSelected() != isSelected(p.current()[static_cast<std::size_t>(i)]);
    if (!differs)
        return;
    commitPanelEdits();
    p.selectedCount = 0;
    for (int i = 1; i <= p.organCount; ++i) {
        std::string &record = p.current()[static_cast<std::size_t>(i)];
        QTreeWidgetItem *row = organList_->topLevelItem(i - 1);
        const bool on = row && row->isSelected();
        setSelected(record, on);
        if (on) {
            p.focusOrgan = i;
            ++p.selectedCount;
        }
    }
    showSelectionProperties();
    dirty_ = true;
}

void CGRIXView::toggleGrid() {
    grid_ = !grid_;
    dirty_ = true;
    frame_.updateCommandUI();
}

void CGRIXView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    doc_.recentFiles.load();
    repaintTimer_.start();
    commandTimer_.start();
    if (!commandLineFile_.empty())
        doc_.openPath(commandLineFile_);
    if (doc_.hideTip == 0)
        QTimer::singleShot(100, this, &CGRIXView::showTip);
}

void CGRIXView::showTip() {
    CTipDlg tip(doc_, &frame_);
    tip.exec();
}

void CGRIXView::onCommandTick() {
    if (organPopup_ == 2) {
        organPopup_ = 0;
    } else if (organPopup_ == 1) {
        organPopup_ = 2;
        if (doc_.projectOpen)
            organMenu_->popup(organPopupAt_);
    }
    if (!doc_.projectOpen)
        return;
    panel_->commitStateListEdit();
    applyOrganListSelection();
    editTick();
    if (doc_.flags.save != doc_.modified)
        doc_.refreshFlags();
}

void CGRIXView::onRepaintTick() {
    if (!dirty_ || !doc_.projectOpen)
        return;
    QImage image = canvas_->frame();
    state_.grid = grid_;
    state_.drawingTool = drawingTool_;
    composeFrame(image, doc_.project(), bitmaps_, state_);
    canvas_->setFrame(std::move(image));
    dirty_ = false;
}

} // namespace grix::gui
