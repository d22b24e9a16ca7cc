#include "gui/CGRIXView.h"

#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/CTipDlg.h"
#include "gui/Commands.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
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
QTreeWidget *reportList(QWidget *parent, const char *name) {
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setHeaderHidden(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}
} // namespace

CGRIXView::CGRIXView(CGRIXDoc &doc, CMainFrame &frame, QWidget *parent) : QWidget(parent), doc_(doc), frame_(frame) {
    setObjectName(QStringLiteral("CGRIXView"));
    pictureGroup_ = new QGroupBox(QStringLiteral("画面列表"), this);
    pictureGroup_->setObjectName(QStringLiteral("1001"));
    pictureList_ = reportList(this, "1000");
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
    organGroup_ = new QGroupBox(QStringLiteral("元件列表"), this);
    organGroup_->setObjectName(QStringLiteral("1007"));
    organList_ = reportList(this, "1008");
    newPictureButton_->setEnabled(false);
    deletePictureButton_->setEnabled(false);

    connect(&doc_, &CGRIXDoc::projectReset, this, &CGRIXView::onProjectReset);
    connect(&doc_, &CGRIXDoc::screenModelChanged, this, &CGRIXView::layoutFromScreen);
    connect(&doc_, &CGRIXDoc::flagsChanged, this, [this] {
        newPictureButton_->setEnabled(doc_.flags.newPicture);
        deletePictureButton_->setEnabled(doc_.flags.deletePicture);
    });
    connect(newPictureButton_, &QPushButton::clicked, frame_.action(ID_NEW_PICTURE), &QAction::trigger);
    connect(deletePictureButton_, &QPushButton::clicked, frame_.action(ID_DELETE_PICTURE), &QAction::trigger);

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
    pictureList_->clear();
    organList_->clear();
    layoutFromScreen();
    dirty_ = true;
}

void CGRIXView::selectTool(int tool) {
    drawingTool_ = tool;
    dirty_ = true;
    frame_.updateCommandUI();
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
    if (!doc_.projectOpen)
        return;
    if (doc_.flags.save != doc_.modified)
        doc_.refreshFlags();
}

void CGRIXView::onRepaintTick() {
    if (!dirty_ || !doc_.projectOpen)
        return;
    QImage image;
    composeFrame(image);
    canvas_->setFrame(std::move(image));
    dirty_ = false;
}

void CGRIXView::composeFrame(QImage &image) const {
    const CProject &p = doc_.project();
    const int w = layout_.canvas.width();
    const int h = layout_.canvas.height();
    image = QImage(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!grid_)
        return;
    QPainter painter(&image);
    const int pitch = static_cast<int>(static_cast<float>(p.screen.minSpacing) * p.screen.scale * 2.0f);
    if (pitch <= 0)
        return;
    const QColor grey(128, 128, 128);
    for (int i = 1; i <= w / pitch - 1; ++i)
        for (int j = 1; j <= h / pitch - 1; ++j)
            painter.fillRect(i * pitch - 1, j * pitch - 1, 2, 2, grey);
}

} // namespace grix::gui
