/*
 * Builds the editor view: a picture list, a zoomable canvas above the property panel, and an organ
 * list, set side by side in splitters. CCanvas only paints a prepared QImage. When the document
 * emits `changed`, onChanged rebuilds the lists, bitmaps and panel as far as the change bits
 * require, then markDirty queues one onUpdate per turn of the event loop, which redraws through
 * drawFrame and refreshes the flags. Panel edits go back to the document through `edited`, and
 * list selections are written into the project's records. Window size, panes, zoom and dot view
 * live in the ini's WINDOW section; they are read on the first show, which also opens the
 * command-line project.
 */
#include "gui/CGRIXView.h"

#include "core/app/ProgramFiles.h"
#include "core/io/Profile.h"
#include "core/model/Editing.h"
#include "core/model/OrganSummary.h"
#include "core/model/Organs.h"
#include "core/model/PropertyEdits.h"
#include "core/panel/PictureDots.h"
#include "gui/CCopyPicDlg.h"
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/CPrompter.h"
#include "gui/CTipDlg.h"
#include "gui/Commands.h"
#include "gui/Texts.h"
#include "gui/WindowPlacement.h"
#include "gui/property/CPropertyPanel.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace grix::gui {

CCanvas::CCanvas(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("canvas"));
    // paintEvent fills every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The widget is resized only when the image size changes; an image of the same size is just
// repainted.
void CCanvas::setFrame(QImage frame) {
    const bool resized = frame.size() != frame_.size();
    frame_ = std::move(frame);
    if (resized)
        fitSize();
    update();
}

// Only the painting scale changes here; placeCanvas sets the widget's size.
void CCanvas::setZoom(int percent) {
    zoom_ = percent;
    update();
}

void CCanvas::fitSize() {
    if (frame_.isNull())
        return;
    // Integer scaling: a 321-pixel width at 150 gives 481 dots, the fraction dropped.
    setFixedSize(frame_.width() * zoom_ / 100, frame_.height() * zoom_ / 100);
}

void CCanvas::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (frame_.isNull())
        p.fillRect(rect(), palette().window());
    else if (zoom_ == 100)
        p.drawImage(0, 0, frame_); // one copy of the whole off-screen frame
    else
        p.drawImage(QRect(QPoint(0, 0), size()), frame_); // whole dots, no smoothing
}

namespace {
// A report list from its heading text: "title,width;title,width".
QTreeWidget *reportList(QWidget *parent, const char *name, const QString &headings) {
    // The headings text "a,40;b,145" gives two columns, "a" 40 wide and "b" 145 wide; a missing
    // width reads as 0.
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
    // Record 0 of picture k is the one headerDescription reads; organ rows start at record 1.
    return QStringLiteral(" ") + gbkDisplay(headerDescription(p.organs[static_cast<std::size_t>(k - 1)][0]));
}

// Column 2 of organ i's row: what tells it apart from organs of its type.
QString organRowSummary(const CProject &p, int i) {
    return QStringLiteral(" ") + gbkDisplay(organSummary(p, p.current()[static_cast<std::size_t>(i)]));
}

// Indexed by organType; fillOrganList checks the range before using it.
const char *const kOrganTypeNames[] = {" 静态信息", " 动态信息", " 数据显示", " 功能按键",
                                       " 指示灯",   " 柱状图",   " 趋势图"};
} // namespace

CGRIXView::CGRIXView(CGRIXDoc &doc, CMainFrame &frame, QWidget *parent) : QWidget(parent), doc_(doc), frame_(frame) {
    setObjectName(QStringLiteral("CGRIXView"));
    // Three panes side by side (picture list, canvas over the property area,
    // organ list) in splitters: the canvas takes what the window grows by.
    viewSplitter_ = new QSplitter(Qt::Horizontal, this);
    viewSplitter_->setObjectName(QStringLiteral("viewSplitter"));
    viewSplitter_->setHandleWidth(10);
    viewSplitter_->setChildrenCollapsible(false);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->addWidget(viewSplitter_);

    pictureGroup_ = new QGroupBox(QStringLiteral("画面列表"), viewSplitter_);
    pictureGroup_->setObjectName(QStringLiteral("pictureGroup"));
    pictureList_ = reportList(pictureGroup_, "pictureList", QStringLiteral("序号,40;画面描述,145"));
    pictureList_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A picture dragged onto another row moves there (the drop is the view's:
    // the list is rebuilt from the project, every jump following its picture).
    pictureList_->setDragDropMode(QAbstractItemView::DragDrop);
    // Together with overwrite mode, a drop lands on a row rather than between rows.
    pictureList_->setDefaultDropAction(Qt::CopyAction);
    pictureList_->setDragDropOverwriteMode(true);
    newPictureButton_ = new QPushButton(QStringLiteral("新建画面"), pictureGroup_);
    newPictureButton_->setObjectName(QStringLiteral("newPictureButton"));
    deletePictureButton_ = new QPushButton(QStringLiteral("删除画面"), pictureGroup_);
    deletePictureButton_->setObjectName(QStringLiteral("deletePictureButton"));
    for (QPushButton *b : {newPictureButton_, deletePictureButton_})
        b->setFixedSize(65, 25);
    auto *pictureBox = new QVBoxLayout(pictureGroup_);
    pictureBox->setContentsMargins(5, 16, 5, 6);
    pictureBox->setSpacing(4);
    pictureBox->addWidget(pictureList_, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(10, 0, 10, 0);
    buttonRow->addWidget(newPictureButton_);
    buttonRow->addStretch();
    buttonRow->addWidget(deletePictureButton_);
    pictureBox->addLayout(buttonRow);

    centreSplitter_ = new QSplitter(Qt::Vertical, viewSplitter_);
    centreSplitter_->setObjectName(QStringLiteral("centreSplitter"));
    centreSplitter_->setHandleWidth(6);
    centreSplitter_->setChildrenCollapsible(false);
    canvasFrame_ = new QScrollArea(centreSplitter_);
    canvasFrame_->setObjectName(QStringLiteral("canvasFrame"));
    canvasFrame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    canvasFrame_->setLineWidth(2);
    canvasFrame_->setAlignment(Qt::AlignCenter);
    canvasFrame_->setWidgetResizable(false);
    canvasFrame_->setMinimumSize(120, 60);
    canvas_ = new CCanvas;
    canvasFrame_->setWidget(canvas_);
    auto *propertyArea = new QWidget(centreSplitter_);
    propertyArea->setObjectName(QStringLiteral("propertyArea"));
    // The area is at least as tall as the property group, which grows with
    // a panel that needs more room.
    propertyArea->setMinimumHeight(240);
    propertyGroup_ = new QGroupBox(QStringLiteral("属性区"), propertyArea);
    propertyGroup_->setObjectName(QStringLiteral("propertyGroup"));
    propertyGroup_->setFixedSize(438, 240);
    propertyGroup_->hide();
    auto *propertyBox = new QHBoxLayout(propertyArea);
    propertyBox->setContentsMargins(0, 0, 0, 0);
    propertyBox->addWidget(propertyGroup_, 0, Qt::AlignHCenter | Qt::AlignTop);
    centreSplitter_->setStretchFactor(0, 1);
    centreSplitter_->setStretchFactor(1, 0);
    // The panel draws with the view's own bitmap cache.
    panel_ = new CPropertyPanel(doc_, bitmaps_, propertyGroup_);
    panel_->setGeometry(0, 0, 438, 240);
    // The merge key joins the focused field's name, the picture, the organ (0 for a picture edit)
    // and the selection count. For example, "nameEdit@3:5/1" is field nameEdit, picture 3, organ
    // 5, one organ selected. Keys typed with the same key merge into one undo step.
    connect(panel_, &CPropertyPanel::edited, this, [this](bool organ) {
        CProject &p = doc_.project();
        // The keys typed into one field for the same organ (or picture) make one step.
        const QWidget *field = QApplication::focusWidget();
        const std::string mergeKey = (field ? field->objectName().toStdString() : std::string()) + "@" +
                                     std::to_string(p.currentPicture) + ":" + std::to_string(organ ? p.focusOrgan : 0) +
                                     "/" + std::to_string(p.selectedCount);
        if (organ && p.selectedCount > 1) {
            // Several organs of one type: the edit is theirs, in one step.
            // The panel stays as it is, so that typing goes on.
            applyEditToSelection(p, doc_.session().recordedSlot(p.focusOrgan));
            for (int i = 1; i <= p.organCount; ++i)
                if (QTreeWidgetItem *row = organList_->topLevelItem(i - 1);
                    row && isSelected(p.current()[static_cast<std::size_t>(i)]))
                    row->setText(2, organRowSummary(p, i));
            doc_.edited("修改元件属性", 0, EditScope::CurrentPicture, {}, mergeKey);
            return;
        }
        if (QTreeWidgetItem *row = organ ? organList_->topLevelItem(p.focusOrgan - 1) : nullptr)
            row->setText(2, organRowSummary(p, p.focusOrgan));
        doc_.edited(organ ? "修改元件属性" : "修改画面属性", 0, EditScope::CurrentPicture, {}, mergeKey);
    });
    connect(panel_, &CPropertyPanel::typed, this, [this] {
        // Save is offered as soon as a key is typed, before the value is committed.
        doc_.editPending = true;
        doc_.refreshFlags();
    });
    connect(&doc_, &CGRIXDoc::changed, this, &CGRIXView::onChanged);
    connect(&doc_, &CGRIXDoc::commitEditsRequested, this, [this] {
        // With no project open there is no panel value to commit.
        if (doc_.projectOpen)
            commitPanelEdits();
    });
    organGroup_ = new QGroupBox(QStringLiteral("元件列表"), viewSplitter_);
    organGroup_->setObjectName(QStringLiteral("organGroup"));
    // A third column tells organs of one type apart (text, address, key).
    organList_ = reportList(organGroup_, "organList", QStringLiteral("序号,40;元件名,89;内容,120"));
    auto *organBox = new QVBoxLayout(organGroup_);
    organBox->setContentsMargins(5, 16, 5, 10);
    organBox->addWidget(organList_);
    // Room the window gains goes mostly to the canvas, some to the organ
    // list (for its content column).
    viewSplitter_->setStretchFactor(0, 0);
    viewSplitter_->setStretchFactor(1, 4);
    viewSplitter_->setStretchFactor(2, 1);
    connect(panel_, &CPropertyPanel::refused, this, &CGRIXView::showReason);
    // The current item moves before the selection follows it (click or key),
    // so the picture follows the selection.
    connect(pictureList_, &QTreeWidget::itemSelectionChanged, this, &CGRIXView::onPictureRowChanged);
    connect(organList_, &QTreeWidget::itemSelectionChanged, this, &CGRIXView::applyOrganListSelection);
    pictureList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pictureList_, &QWidget::customContextMenuRequested, this, &CGRIXView::showPictureMenu);
    organList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(organList_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (doc_.projectOpen)
            requestOrganMenu(organList_->viewport()->mapToGlobal(at));
    });
    canvas_->setMouseTracking(true);
    canvas_->setFocusPolicy(Qt::StrongFocus); // Tab reaches it: the keyboard alone edits
    // Application-wide, so mouse and key events reach the view from any widget.
    qApp->installEventFilter(this);           // canvas mouse and window keys; removed with the view
    for (int command : {ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE_ORGAN,
                        ID_SELECT_ALL, ID_SELECT_NONE, ID_ALIGN_LEFT, ID_ALIGN_RIGHT, ID_ALIGN_TOP, ID_ALIGN_BOTTOM,
                        ID_TO_FRONT, ID_FORWARD, ID_BACKWARD, ID_TO_BACK})
        connect(frame_.action(command), &QAction::triggered, this, [this, command] { runEditCommand(command); });
    // The buttons stay off until flagsChanged brings the document's flags.
    newPictureButton_->setEnabled(false);
    deletePictureButton_->setEnabled(false);

    // The organ pop-up belongs to the top-level window, like the menus whose
    // commands it repeats.
    organMenu_ = new QMenu(QStringLiteral("ORGANPOP"), &frame_);
    organMenu_->setObjectName(QStringLiteral("ORGANPOP"));
    // A 0 in the list stands for a separator.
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

    connect(frame_.action(ID_MOVE_PICTURE_UP), &QAction::triggered, this, [this] { onMovePicture(-1); });
    connect(frame_.action(ID_MOVE_PICTURE_DOWN), &QAction::triggered, this, [this] { onMovePicture(+1); });
    // Closing the menu returns the pop-up state to "none", so a queued request made afterwards
    // shows a fresh menu.
    connect(organMenu_, &QMenu::aboutToHide, this, [this] { organPopup_ = 0; });
}

// The canvas and layout follow the screen model on every call; only before the first show are the
// panes sized and the window fitted and centred.
void CGRIXView::layoutFromScreen() {
    const CProject &p = doc_.project();
    layout_ = computeViewLayout(p.screen.canvasWidth, p.screen.canvasHeight);
    placeCanvas();
    markDirty();
    if (shownOnce_)
        return; // a person's window keeps its size and panes; the canvas scrolls
    // Before the window is shown: the form of the screen model, the panes
    // where the form puts them, centred on the desktop.
    const int centre = layout_.form.width() - 20 - 200 - 144 - 2 * viewSplitter_->handleWidth();
    viewSplitter_->setSizes({200, centre, 144});
    // The 4 extra covers the scroll area's two-pixel frame on both sides; 240 is the property
    // area.
    centreSplitter_->setSizes({p.screen.canvasHeight + 4, 240});
    // The minimum forces adjustSize up to the form, and clearing it afterwards lets the person
    // shrink the window.
    setMinimumSize(layout_.form);
    frame_.adjustSize();
    setMinimumSize(QSize(0, 0));
    if (QScreen *screen = frame_.screen() ? frame_.screen() : QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        QRect r = frame_.frameGeometry();
        r.moveCenter(area.center());
        frame_.move(r.topLeft());
    }
}

void CGRIXView::placeCanvas() {
    // The size of the screen model's canvas at once, not only when the next
    // frame is drawn.
    canvas_->setZoom(zoom_);
    // Unlike fitSize, this needs no frame yet, so the size is right before the first draw.
    canvas_->setFixedSize(layout_.canvas.width() * zoom_ / 100, layout_.canvas.height() * zoom_ / 100);
}

// With zoom 150, pixel 3 maps to floor(7 × 150 / 200) = 5, and widgetToCanvas(5) = floor(500 /
// 150) = 3, back to pixel 3.
QPoint CGRIXView::canvasToWidget(QPoint pixel) const {
    // The middle of the pixel's zoomed cell, which maps back to the pixel.
    return QPoint(static_cast<int>(std::floor((2.0 * pixel.x() + 1) * zoom_ / 200.0)),
                  static_cast<int>(std::floor((2.0 * pixel.y() + 1) * zoom_ / 200.0)));
}

QPoint CGRIXView::widgetToCanvas(QPoint at) const {
    // floor keeps points left of or above the canvas negative: -1 at 200 gives -1, not 0.
    return QPoint(static_cast<int>(std::floor(at.x() * 100.0 / zoom_)),
                  static_cast<int>(std::floor(at.y() * 100.0 / zoom_)));
}

void CGRIXView::setZoom(int percent) {
    // Clamped to the first and last steps; a value between steps is taken as it is.
    percent = std::clamp(percent, kZoomSteps[0], kZoomSteps[std::size(kZoomSteps) - 1]);
    if (percent == zoom_)
        return;
    // The canvas point in the middle of the visible area stays in the middle.
    const QSize viewport = canvasFrame_->viewport()->size();
    const QPoint middle =
        canvas_->mapFrom(canvasFrame_->viewport(), QPoint(viewport.width() / 2, viewport.height() / 2));
    const QPoint pixel = widgetToCanvas(middle);
    zoom_ = percent;
    placeCanvas();
    const QPoint back = canvasToWidget(pixel);
    // The canvas pixel that was at the viewport's middle before the change is scrolled back to the
    // middle; the scroll bars clamp values they cannot reach.
    canvasFrame_->horizontalScrollBar()->setValue(back.x() - viewport.width() / 2);
    canvasFrame_->verticalScrollBar()->setValue(back.y() - viewport.height() / 2);
    frame_.updateCommandUI(); // the status bar's zoom pane follows
}

void CGRIXView::zoomBy(int steps) {
    const int *first = std::begin(kZoomSteps);
    const int *last = std::end(kZoomSteps);
    // lower_bound finds the first step not below the current zoom; the index is clamped, so
    // stepping past either end stays on the end step.
    const int *at = std::lower_bound(first, last, zoom_);
    const auto index = std::clamp<std::ptrdiff_t>((at - first) + steps, 0, (last - first) - 1);
    setZoom(first[index]);
}

void CGRIXView::zoomToFit() {
    // Only whole steps: every zoom the menu reaches keeps the canvas cells
    // and the remembered ZOOM what they are.
    const QSize room = canvasFrame_->maximumViewportSize();
    // When no step fits, the smallest step is used; otherwise the last fitting step in the list
    // wins.
    int best = kZoomSteps[0];
    for (int z : kZoomSteps)
        if (layout_.canvas.width() * z / 100 <= room.width() && layout_.canvas.height() * z / 100 <= room.height())
            best = z;
    setZoom(best);
}

void CGRIXView::wheelEvent(QWheelEvent *event) {
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        // One step per wheel event, whatever the size of the delta.
        if (delta != 0)
            zoomBy(delta > 0 ? 1 : -1);
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

// The reason stays on the status bar for four seconds.
void CGRIXView::showReason(const QString &reason) { frame_.statusBar()->showMessage(reason, 4000); }

namespace {
constexpr const char *kWindowSection = "WINDOW";

// {200,616,144} gives "200,616,144".
QString joinSizes(const QList<int> &sizes) {
    QStringList parts;
    for (int v : sizes)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

// Any part that is not a number from 0 to 100000, or a wrong count of parts, gives an empty list,
// and the splitter keeps its sizes.
QList<int> splitSizes(const std::string &text, qsizetype count) {
    QList<int> sizes;
    for (const QString &part : QString::fromStdString(text).split(QLatin1Char(','))) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok || v < 0 || v > 100000)
            return {};
        sizes << v;
    }
    return sizes.size() == count ? sizes : QList<int>{};
}
} // namespace

void CGRIXView::restoreWindowState() {
    const GrixSettings settings(doc_.iniPath());
    const ProfileFile &ini = settings.file();
    const int width = ini.readInt(kWindowSection, "WIDTH", 0);
    const int height = ini.readInt(kWindowSection, "HEIGHT", 0);
    // The saved position is used only when both X and Y have text; otherwise placeOnDesktop gets
    // the size alone.
    const bool hasPosition =
        !ini.readString(kWindowSection, "X").empty() && !ini.readString(kWindowSection, "Y").empty();
    const QPoint at(ini.readInt(kWindowSection, "X", 0), ini.readInt(kWindowSection, "Y", 0));
    // Sizes outside 200 to 20000 wide or 150 to 20000 high are ignored and the window keeps the
    // size layoutFromScreen gave it.
    if (width >= 200 && height >= 150 && width <= 20000 && height <= 20000)
        placeOnDesktop(frame_, QRect(at, QSize(width, height)), hasPosition);
    if (ini.readInt(kWindowSection, "MAXIMIZED", 0) == 1)
        frame_.setWindowState(frame_.windowState() | Qt::WindowMaximized);
    if (const QList<int> sizes = splitSizes(ini.readString(kWindowSection, "PANES"), 3); !sizes.isEmpty())
        viewSplitter_->setSizes(sizes);
    if (const QList<int> sizes = splitSizes(ini.readString(kWindowSection, "CANVAS"), 2); !sizes.isEmpty())
        centreSplitter_->setSizes(sizes);
    const int zoom = ini.readInt(kWindowSection, "ZOOM", 100);
    // Only a value that is exactly one of the steps is restored.
    if (std::find(std::begin(kZoomSteps), std::end(kZoomSteps), zoom) != std::end(kZoomSteps))
        setZoom(zoom);
    setDotView(ini.readInt(kWindowSection, "DOTVIEW", 0) == 1);
}

void CGRIXView::saveWindowState() const {
    const GrixSettings settings(doc_.iniPath());
    const ProfileFile &ini = settings.file();
    // Settings that cannot be written are simply not remembered.
    // The content's rectangle as it is when not maximised (the frame is the
    // window manager's), and whether it is maximised.
    const QRect normal = frame_.isMaximized() || frame_.isFullScreen() ? frame_.normalGeometry() : frame_.geometry();
    (void)ini.writeInt(kWindowSection, "WIDTH", normal.width());
    (void)ini.writeInt(kWindowSection, "HEIGHT", normal.height());
    (void)ini.writeInt(kWindowSection, "X", normal.x());
    (void)ini.writeInt(kWindowSection, "Y", normal.y());
    (void)ini.writeInt(kWindowSection, "MAXIMIZED", frame_.isMaximized() ? 1 : 0);
    (void)ini.writeString(kWindowSection, "PANES", joinSizes(viewSplitter_->sizes()).toStdString());
    (void)ini.writeString(kWindowSection, "CANVAS", joinSizes(centreSplitter_->sizes()).toStdString());
    (void)ini.writeInt(kWindowSection, "ZOOM", zoom_);
    (void)ini.writeInt(kWindowSection, "DOTVIEW", dotView_ ? 1 : 0);
}

void CGRIXView::onProjectReset() {
    propertyGroup_->show();
    drawingTool_ = 7;
    // No press, drag or rubber band from the old project carries over.
    buttonDown_ = dragging_ = banding_ = false;
    state_.rubberBandShown = false;
    setCursorMode(7);
    // The layout follows the new screen model before the lists and bitmaps are rebuilt.
    layoutFromScreen();
    bitmaps_.clear();
    loadPictureBitmaps(bitmaps_, doc_.project(), doc_.paths().programDir);
    fillPictureList();
    panel_->showType(CPropertyPanel::kPicturePanel);
}

void CGRIXView::fillPictureList() {
    const CProject &p = doc_.project();
    // While the list is rebuilt, onPictureRowChanged ignores the selection signals from clear and
    // setCurrentItem, so the project's picture is not switched.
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
    markDirty();
}

void CGRIXView::fillOrganList() {
    CProject &p = doc_.project();
    organList_->setUpdatesEnabled(false);
    // With signals blocked, setting rows selected does not run applyOrganListSelection and write
    // back into the records. Rows are the project's organs 1 to organCount, and the last selected
    // one becomes the focus organ.
    const QSignalBlocker block(organList_);
    organList_->clear();
    for (int i = 1; i <= p.organCount; ++i) {
        const int type = organType(p.current()[static_cast<std::size_t>(i)]);
        auto *row = new QTreeWidgetItem(organList_);
        row->setText(0, QStringLiteral("  %1").arg(i));
        row->setText(1, type >= 0 && type < kOrganTypeCount ? QString::fromUtf8(kOrganTypeNames[type]) : QString());
        row->setText(2, organRowSummary(p, i));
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
    // Clearing the dot styles makes composeDots load them again at the next draw.
    if (rereadStyles) {
        bitmaps_.clear();
        dotStyles_.reset();
    }
    loadPictureBitmaps(bitmaps_, doc_.project(), doc_.paths().programDir);
    showSelectionProperties();
    markDirty();
}

void CGRIXView::commitPanelEdits() {
    panel_->commitPendingEdit();
    panel_->commitStateListEdit();
}

void CGRIXView::showSelectionProperties() {
    const CProject &p = doc_.project();
    // No selection, or a focus organ outside the list, shows the picture panel.
    if (p.selectedCount < 1 || p.focusOrgan < 1 || p.focusOrgan > p.organCount) {
        panel_->showType(CPropertyPanel::kPicturePanel);
        return;
    }
    const int type = organType(p.current()[static_cast<std::size_t>(p.focusOrgan)]);
    bool oneType = true;
    // Stops at the first selected organ of another type.
    for (int i = 1; i <= p.organCount && oneType; ++i) {
        const std::string &r = p.current()[static_cast<std::size_t>(i)];
        oneType = !isSelected(r) || organType(r) == type;
    }
    // Organs of mixed types share no panel: the picture panel is shown, with a title giving the
    // count.
    if (!oneType) {
        panel_->showType(CPropertyPanel::kPicturePanel);
        propertyGroup_->setTitle(
            QStringLiteral("已选中 %1 个元件(类型不同,只能一起移动、对齐和排列)").arg(p.selectedCount));
        return;
    }
    panel_->showType(type);
    // Several organs of one type: the panel shows the focus organ and an edit
    // goes to all of them.
    if (p.selectedCount > 1)
        propertyGroup_->setTitle(propertyGroup_->title() +
                                 QStringLiteral("(已选中 %1 个,修改的属性用于全部)").arg(p.selectedCount));
}

void CGRIXView::onPictureRowChanged() {
    CProject &p = doc_.project();
    const QList<QTreeWidgetItem *> rows = pictureList_->selectedItems();
    // The selection is read before the guard, but a rebuild or a closed project leaves everything
    // as it is.
    if (!pictureSync_ || !doc_.projectOpen)
        return;
    if (rows.isEmpty()) { // a click on empty space keeps the current picture's row
        // Re-selecting the row fires this slot again; it then finds its own picture and returns.
        if (QTreeWidgetItem *current = pictureList_->topLevelItem(p.currentPicture - 1))
            current->setSelected(true);
        return;
    }
    QTreeWidgetItem *row = rows.first();
    const int number = pictureList_->indexOfTopLevelItem(row) + 1;
    if (number == p.currentPicture)
        return;
    // Clicking row 3 while on picture 2: the typed value is committed to picture 2, then picture 3
    // loads. No undo step is made, only kPictureSwitched is announced.
    commitPanelEdits();
    p.switchPicture(number); // commits and loads the count; the history stays
    doc_.session().announce(kPictureSwitched);
}

void CGRIXView::onNewPicture() {
    CProject &p = doc_.project();
    // Also blocks the menu and button while the project is at kMaxPictures.
    if (!doc_.projectOpen || p.pictureCount >= kMaxPictures)
        return;
    commitPanelEdits();
    afterPictureListEdit("新建画面", appendPicture(p));
}

void CGRIXView::onCopyPicture() {
    if (!doc_.projectOpen)
        return;
    commitPanelEdits();
    CCopyPicDlg dialog(doc_, &frame_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog builds the edit; a cancelled dialog changes nothing.
    afterPictureListEdit("复制画面", dialog.edit());
}

void CGRIXView::onMovePicture(int delta) {
    if (doc_.projectOpen)
        movePictureTo(doc_.project().currentPicture + delta);
}

void CGRIXView::movePictureTo(int to) {
    CProject &p = doc_.project();
    // A target outside 1 to pictureCount, or the current picture itself, does nothing, so moving
    // the first picture up or the last down has no effect.
    if (!doc_.projectOpen || to < 1 || to > p.pictureCount || to == p.currentPicture)
        return;
    commitPanelEdits();
    afterPictureListEdit("移动画面", movePicture(p, p.currentPicture, to));
}

void CGRIXView::afterPictureListEdit(const char *label, const PictureListEdit &edit) {
    // An edit that was not done records no step and shows nothing.
    if (!edit.done())
        return;
    // A change to the picture list can affect every picture, so the step covers all of them and
    // every kind of change is announced.
    doc_.edited(label, kPictureListChanged | kPictureSwitched | kOrgansChanged | kSettingsChanged,
                EditScope::AllPictures, edit.origin);
    // Jumps that pointed at a removed picture are listed, so the person can set them again.
    if (!edit.lost.empty()) {
        QStringList lines;
        for (const std::string &line : edit.lost)
            lines << QString::fromStdString(line);
        doc_.prompter().tell(&frame_, QStringLiteral("下列画面跳转指向的画面已被删除,请重新设置(撤消可恢复):\n") +
                                          lines.join(QLatin1Char('\n')));
    }
}

void CGRIXView::pictureCountChanged() {
    const CProject &p = doc_.project();
    fillPictureList();
    panel_->showType(CPropertyPanel::kPicturePanel);
    // The same limits as completeOpen, recomputed for the new count.
    doc_.flags.newPicture = p.pictureCount < kMaxPictures;
    doc_.flags.deletePicture = p.pictureCount > 1;
    doc_.refreshFlags();
}

void CGRIXView::onDeletePicture() {
    CProject &p = doc_.project();
    if (!doc_.projectOpen || p.pictureCount <= 1)
        return;
    // The confirmation comes before anything is committed, so No leaves the panel's typed value as
    // it is.
    if (doc_.prompter().ask(&frame_, QStringLiteral("是否确定删除当前画面?"), QMessageBox::Warning,
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    commitPanelEdits();
    afterPictureListEdit("删除画面", deleteCurrentPicture(p));
}

void CGRIXView::showPictureMenu(const QPoint &at) {
    if (!doc_.projectOpen)
        return;
    // A right-click on empty space first re-selects the current picture's row, but the menu opens
    // only over a row.
    if (pictureList_->selectedItems().isEmpty())
        if (QTreeWidgetItem *current = pictureList_->topLevelItem(doc_.project().currentPicture - 1))
            current->setSelected(true);
    if (!pictureList_->itemAt(at))
        return;
    QMenu menu(QStringLiteral("PICPOP"), this);
    for (int command : std::initializer_list<int>{ID_NEW_PICTURE, ID_COPY_PICTURE, ID_DELETE_PICTURE, 0,
                                                  ID_MOVE_PICTURE_UP, ID_MOVE_PICTURE_DOWN})
        if (command == 0)
            menu.addSeparator();
        else
            menu.addAction(frame_.action(command));
    menu.exec(pictureList_->viewport()->mapToGlobal(at));
}

void CGRIXView::requestOrganMenu(const QPoint &globalAt) {
    // The state is 0 for none, 1 for requested and 2 for shown.
    organPopupAt_ = globalAt;
    organPopup_ = 1;
    // Shown once the click that asked for it is over, so that its release
    // does not choose an entry.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // If the state left 1 before this queued call ran, the request was dropped and nothing
            // is shown.
            if (organPopup_ != 1)
                return;
            organPopup_ = 2;
            if (doc_.projectOpen)
                organMenu_->popup(organPopupAt_);
            else
                organPopup_ = 0;
        },
        Qt::QueuedConnection);
}

void CGRIXView::syncOrganListRows() {
    const CProject &p = doc_.project();
    // Signals are blocked so that copying the project's selection into the rows does not write it
    // back.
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
    // When the rows already match the records (for example after syncOrganListRows), nothing is
    // committed or redrawn.
    for (int i = 1; i <= p.organCount && !differs; ++i)
        if (QTreeWidgetItem *row = organList_->topLevelItem(i - 1))
            differs = row->isSelected() != isSelected(p.current()[static_cast<std::size_t>(i)]);
    if (!differs)
        return;
    commitPanelEdits();
    p.selectedCount = 0;
    // With rows 2 and 5 selected, selectedCount ends at 2 and the focus organ is 5, the last
    // selected row.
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
    markDirty();
}

void CGRIXView::toggleGrid() {
    grid_ = !grid_;
    markDirty();
    // The status bar and menu check follow the grid.
    frame_.updateCommandUI();
}

void CGRIXView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    // Only the first show restores the window, loads the recent list, opens the command-line
    // project and offers the tip; later shows do nothing more.
    shownOnce_ = true;
    restoreWindowState();
    doc_.recentFiles.load();
    if (!commandLineFile_.empty())
        doc_.openPath(commandLineFile_);
    if (doc_.hideTip == 0)
        QTimer::singleShot(100, this, &CGRIXView::showTip);
}

void CGRIXView::showTip() {
    CTipDlg tip(doc_, &frame_);
    tip.exec();
}

void CGRIXView::markDirty() {
    dirty_ = true;
    scheduleUpdate();
}

// Any number of markDirty calls in one turn of the event loop queue a single onUpdate.
void CGRIXView::scheduleUpdate() {
    if (updateQueued_)
        return;
    updateQueued_ = true;
    QMetaObject::invokeMethod(this, &CGRIXView::onUpdate, Qt::QueuedConnection);
}

// Once per turn of the event loop after something changed: the canvas, the
// enable flags and the save flag follow.
void CGRIXView::onUpdate() {
    updateQueued_ = false;
    if (!doc_.projectOpen)
        return;
    drawFrame();
    refreshEditFlags();
    const bool typed = panel_->hasTypedEdit();
    // The panel's typed state is checked again each turn, so Save follows a value typed and then
    // cleared without committing.
    if (doc_.editPending != typed || doc_.flags.save != (doc_.modified || typed)) {
        doc_.editPending = typed;
        doc_.refreshFlags();
    }
}

void CGRIXView::onChanged(unsigned changes) {
    if (!doc_.projectOpen)
        return;
    CProject &p = doc_.project();
    // The branches go from widest to narrowest: rebuilding the picture list also refills the organ
    // list, and refilling the organ list also selects its rows, so each needs only one of them.
    if (changes & kPictureListChanged) {
        bitmaps_.clear();
        pictureCountChanged(); // the picture list, and with it the organ list
    } else if (changes & kPictureSwitched) {
        pictureSync_ = false;
        if (QTreeWidgetItem *row = pictureList_->topLevelItem(p.currentPicture - 1)) {
            pictureList_->setCurrentItem(row);
            pictureList_->scrollToItem(row);
        }
        pictureSync_ = true;
        fillOrganList();
    } else if (changes & kOrgansChanged) {
        fillOrganList();
    } else if (changes & kSelectionChanged) {
        syncOrganListRows();
    }
    // The current picture's description: typed, undone or redone (a change
    // of record bytes, 0, as much as of organs).
    if (QTreeWidgetItem *row = pictureList_->topLevelItem(p.currentPicture - 1))
        row->setText(1, pictureRowDescription(p, p.currentPicture));
    // Bitmaps load only for changes that can bring new organs or pictures; loadPictureBitmaps is
    // called without clearing, so bitmaps already loaded stay.
    if (changes & (kOrgansChanged | kPictureSwitched | kPictureListChanged))
        loadPictureBitmaps(bitmaps_, p, doc_.paths().programDir);
    if (changes & (kOrgansChanged | kSelectionChanged | kPictureSwitched | kPictureListChanged))
        showSelectionProperties();
    if (changes & (kPictureSwitched | kPictureListChanged))
        frame_.updateCommandUI(); // 画面上移/下移 follow the current picture
    markDirty();
}

void CGRIXView::drawFrame() {
    // Nothing is drawn until markDirty has been called since the last frame.
    if (!dirty_ || !doc_.projectOpen)
        return;
    QImage image = canvas_->frame();
    state_.grid = grid_;
    state_.drawingTool = drawingTool_;
    // The plain frame is drawn when dot view is off or the dot render fails.
    if (!dotView_ || !composeDots(image))
        composeFrame(image, doc_.project(), bitmaps_, state_);
    canvas_->setFrame(std::move(image));
    dirty_ = false;
}

bool CGRIXView::composeDots(QImage &image) {
    // The font rasterizer and style data are made once, on the first dot draw; missing style data
    // gives an empty StyleData.
    if (!dotFonts_)
        dotFonts_ = std::make_shared<CFontRasterizer>();
    if (!dotStyles_) {
        auto styles = loadStyleData(doc_.paths().programDir);
        dotStyles_ = std::make_shared<const StyleData>(styles ? std::move(*styles) : StyleData{});
    }
    CompileOptions options;
    options.styles = *dotStyles_;
    options.fonts = dotFonts_;
    // A device index of -1 (none chosen) renders as device 0.
    options.deviceIndex = std::max(0, doc_.deviceIndex);
    auto dots = renderCurrentPictureDots(doc_.project(), options);
    const QString fault = dots ? QString() : QString::fromStdString(dots.message());
    // A fault is reported only when it differs from the last one, so redrawing the same picture
    // does not repeat it.
    if (fault != dotFault_ && !fault.isEmpty())
        showReason(QStringLiteral("点阵预览无法显示本画面:") + fault);
    dotFault_ = fault;
    if (!dots)
        return false;
    composeDotFrame(image, *dots, doc_.project(), bitmaps_, state_);
    return true;
}

void CGRIXView::setDotView(bool on) {
    dotView_ = on;
    // Clearing the remembered fault lets the next dot draw report it again.
    dotFault_.clear();
    markDirty();
}

} // namespace grix::gui
