// The editing side of the picture editor: organ commands with their
// after-work, the mouse on the canvas (placing, selecting, dragging, the
// rubber band), the canvas keys and the coordinate read-out.
#include "core/model/Editing.h"
#include "core/model/Extents.h"
#include "core/model/NewOrgans.h"
#include "core/model/Organs.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/CPrompter.h"
#include "gui/Commands.h"
#include "gui/EditorCursors.h"
#include "gui/property/CPropertyPanel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace grix::gui {

namespace {

// Default size of a new organ per tool, in dots.
int toDots(float pixels, float scale) { return static_cast<int>(pixels / scale); }

// The rubber band as the canvas draws it: from the smaller to the larger
// corner, so that it shows whichever way it is dragged.
QRect bandRect(QPoint a, QPoint b) {
    const int left = std::min(a.x(), b.x());
    const int top = std::min(a.y(), b.y());
    return QRect(left, top, std::max(a.x(), b.x()) - left, std::max(a.y(), b.y()) - top);
}

std::string &slotOf(CProject &p, int i) { return p.current()[static_cast<std::size_t>(i)]; }

// Edit fields keep their own keys; the canvas keys act everywhere else.
bool isTextEntry(const QWidget *w) {
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
        qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(w);
    return combo && combo->isEditable();
}

} // namespace

bool CGRIXView::onCanvas(QPoint at) const {
    const ActiveScreen &s = doc_.project().screen;
    return at.x() >= 0 && at.y() >= 0 && at.x() < s.canvasWidth && at.y() < s.canvasHeight;
}

QRect CGRIXView::newOrganOutline(QPoint at) const {
    const ActiveScreen &s = doc_.project().screen;
    if (drawingTool_ < 0 || drawingTool_ > 6)
        return {};
    const DotSize dots = newOrganDots(static_cast<OrganType>(drawingTool_), s);
    const auto pixels = [&](int d) { return static_cast<int>(static_cast<float>(d) * s.scale); };
    const int w = pixels(dots.width);
    const int h = pixels(dots.height);
    // An info text lands at the click while one character fits there; its
    // placeholder is cut to the room (fitNewOrgan).
    const bool text = drawingTool_ == 0 || drawingTool_ == 1;
    const int fitWidth = text ? std::min(w, pixels(narrowestNewText(s))) : w;
    const int left =
        static_cast<int>(fitPosition(static_cast<float>(at.x()), fitWidth, s.canvasWidth, s.minSpacing, s.scale));
    const int top = static_cast<int>(fitPosition(static_cast<float>(at.y()), h, s.canvasHeight, s.minSpacing, s.scale));
    return QRect(left, top, text ? std::min(w, s.canvasWidth - left) : w, h);
}

void CGRIXView::setCursorMode(int mode) {
    cursorMode_ = mode;
    if (doc_.projectOpen)
        canvas_->setCursor(editorCursor(mode));
    else
        canvas_->unsetCursor();
}

void CGRIXView::selectTool(int tool) {
    CProject &p = doc_.project();
    if (tool >= 0 && tool <= 6) {
        if (!doc_.projectOpen)
            return;
        if (p.organCount + 1 >= kMaxOrgans + 1) {
            doc_.prompter().tell(&frame_, QStringLiteral("无法添加元件,当前画面元件个数已达上限!"));
            frame_.updateCommandUI(); // the check mark stays with the armed tool
            return;
        }
    }
    if (tool != 7 && doc_.projectOpen)
        commitPanelEdits();
    drawingTool_ = tool;
    setCursorMode(tool);
    if (tool != 7 && doc_.projectOpen) {
        // The keyboard cursor starts under the pointer, or at the corner
        // when the pointer is off the canvas.
        const QPoint pointer = widgetToCanvas(canvas_->mapFromGlobal(QCursor::pos()));
        keyCursor_ = onCanvas(pointer) ? pointer : QPoint(0, 0);
        state_.newOrganOutline = newOrganOutline(keyCursor_);
        selectNone(p);
        syncOrganListRows();
        if (panel_->showsOrgan())
            panel_->showType(CPropertyPanel::kPicturePanel);
    }
    markDirty();
    frame_.updateCommandUI();
}

void CGRIXView::afterEdit(const char *label) { doc_.edited(label, kOrgansChanged | kSelectionChanged); }

void CGRIXView::refreshEditFlags() {
    EditSession &session = doc_.session();
    const EditEnableFlags flags =
        updateEnableFlags(doc_.project(), session.clipboard, doc_.modified, session.canUndo(), session.canRedo());
    if (flags == editFlags_)
        return;
    editFlags_ = flags;
    frame_.updateCommandUI();
}

void CGRIXView::runEditCommand(int command) {
    CProject &p = doc_.project();
    EditSession &session = doc_.session();
    if (!doc_.projectOpen)
        return;
    commitPanelEdits();
    switch (command) {
    case ID_EDIT_COPY:
        copy(p, session.clipboard);
        refreshEditFlags();
        return;
    case ID_EDIT_CUT:
        if (cut(p, session.clipboard))
            afterEdit("剪切");
        return;
    case ID_EDIT_DELETE_ORGAN:
        if (deleteSelected(p))
            afterEdit("删除元件");
        return;
    case ID_EDIT_PASTE: {
        const PasteOutcome out = paste(p, session.clipboard, bitmaps_);
        if (!out.message.empty())
            doc_.prompter().tell(&frame_, QString::fromUtf8(out.message.c_str()));
        if (out.changed)
            afterEdit("粘贴");
        return;
    }
    case ID_EDIT_UNDO:
        doc_.undo();
        return;
    case ID_EDIT_REDO:
        doc_.redo();
        return;
    case ID_SELECT_ALL:
        // Selection alone is not an edit of the picture.
        if (selectAll(p)) {
            syncOrganListRows();
            showSelectionProperties();
            markDirty();
        }
        return;
    case ID_SELECT_NONE:
        if (selectNone(p)) {
            syncOrganListRows();
            panel_->showType(CPropertyPanel::kPicturePanel);
            markDirty();
        }
        return;
    default:
        break;
    }
    bool changed = false;
    const char *label = command >= ID_ALIGN_LEFT && command <= ID_ALIGN_BOTTOM ? "对齐" : "排列";
    switch (command) {
    case ID_ALIGN_LEFT:
        changed = alignLeft(p, bitmaps_);
        break;
    case ID_ALIGN_RIGHT:
        changed = alignRight(p, bitmaps_);
        break;
    case ID_ALIGN_TOP:
        changed = alignTop(p, bitmaps_);
        break;
    case ID_ALIGN_BOTTOM:
        changed = alignBottom(p, bitmaps_);
        break;
    case ID_TO_FRONT:
        changed = toFront(p);
        break;
    case ID_FORWARD:
        changed = forward(p);
        break;
    case ID_BACKWARD:
        changed = backward(p);
        break;
    case ID_TO_BACK:
        changed = toBack(p);
        break;
    default:
        return;
    }
    if (changed)
        afterEdit(label);
}

void CGRIXView::placeOrgan(QPoint at) {
    CProject &p = doc_.project();
    canvas_->setFocus(Qt::MouseFocusReason);
    // The bitmaps the new organ shows must fit in the picture's list.
    int missing = 0;
    if (drawingTool_ == 4) {
        missing = (bitmaps_.find("L0000") < 0) + (bitmaps_.find("L0001") < 0);
    } else if (drawingTool_ == 3) {
        char name[8];
        std::snprintf(name, sizeof name, "H%04d", std::clamp(p.screen.keyStyle[0], 0, 9999));
        missing = bitmaps_.find(name) < 0;
    }
    if (missing > 0 && bitmaps_.count() + missing > BitmapList::kCapacity) {
        doc_.prompter().tell(&frame_,
                             QStringLiteral("一个画面内不同种类位图数不得超过%1个!").arg(BitmapList::kCapacity));
        return;
    }
    const QRect outline = newOrganOutline(at);
    selectNone(p);
    const int type = drawingTool_;
    const int slot = p.newOrgan(type, outline.left(), outline.top());
    if (slot == 0)
        return;
    fitNewOrgan(p.current()[static_cast<std::size_t>(slot)], p.screen);
    drawingTool_ = 7;
    setCursorMode(7);
    frame_.updateCommandUI();
    afterEdit("新建元件");
}

void CGRIXView::onLeftDown(QPoint at) {
    CProject &p = doc_.project();
    if (!doc_.projectOpen || !onCanvas(at))
        return;
    if (drawingTool_ != 7) {
        placeOrgan(at);
        return;
    }
    canvas_->setFocus(Qt::MouseFocusReason);
    buttonDown_ = true;
    commitPanelEdits();
    const HitOutcome hit = selectAt(p, bitmaps_, at.x(), at.y());
    syncOrganListRows();
    if (hit.hitNew || p.selectedCount != 1)
        showSelectionProperties();
    if (p.selectedCount == 1)
        setCursorMode(8);
    else if (p.selectedCount > 1)
        setCursorMode(9);
    markDirty();
}

void CGRIXView::onCanvasRightPress(QPoint at, Qt::MouseButtons buttons) {
    CProject &p = doc_.project();
    if (!doc_.projectOpen || (buttons & Qt::LeftButton) || !onCanvas(at))
        return;
    if (drawingTool_ != 7) { // a right click disarms the tool and shows no menu
        selectTool(7);
        return;
    }
    // The panel's typed value belongs to the organ it was typed for: commit it
    // before the press may choose another one.
    commitPanelEdits();
    const HitOutcome hit = selectAt(p, bitmaps_, at.x(), at.y());
    syncOrganListRows();
    if (hit.hitNew || p.selectedCount != 1)
        showSelectionProperties();
    markDirty();
    requestOrganMenu(canvas_->mapToGlobal(canvasToWidget(at)));
}

void CGRIXView::onMouseMove(QPoint at) {
    CProject &p = doc_.project();
    if (!doc_.projectOpen)
        return;
    const ActiveScreen &s = p.screen;
    if (onCanvas(at))
        doc_.showCoordinate(toDots(static_cast<float>(at.x()), s.scale), toDots(static_cast<float>(at.y()), s.scale));
    else
        doc_.showCoordinate(-1, -1);

    if (drawingTool_ != 7) {
        state_.newOrganOutline = newOrganOutline(at);
        markDirty();
        return;
    }
    if (banding_) {
        bandCorner_ = QPoint(std::clamp(at.x(), 0, s.canvasWidth), std::clamp(at.y(), 0, s.canvasHeight));
        state_.rubberBand = bandRect(bandAnchor_, bandCorner_);
        markDirty();
        return;
    }
    if (!buttonDown_)
        return;
    if (p.selectedCount == 0) {
        banding_ = true;
        bandAnchor_ = bandCorner_ = at;
        state_.rubberBand = bandRect(bandAnchor_, bandCorner_);
        state_.rubberBandShown = true;
        markDirty();
        return;
    }
    const int count = std::clamp(p.organCount, 0, kMaxOrgans);
    if (!dragging_) {
        for (int i = 1; i <= count; ++i) {
            const std::string &r = slotOf(p, i);
            if (isSelected(r))
                grab_[static_cast<std::size_t>(i)] =
                    QPointF(at.x() - static_cast<float>(getField(r, organ::x)) * s.scale,
                            at.y() - static_cast<float>(getField(r, organ::y)) * s.scale);
        }
        dragging_ = true;
    }
    for (int i = 1; i <= count; ++i) {
        std::string &r = slotOf(p, i);
        if (!isSelected(r))
            continue;
        const OrganRect box = organRect(r, s, bitmaps_);
        const QPointF &g = grab_[static_cast<std::size_t>(i)];
        const float x =
            fitPosition(static_cast<float>(at.x() - g.x()), box.right - box.left, s.canvasWidth, s.minSpacing, s.scale);
        const float y = fitPosition(static_cast<float>(at.y() - g.y()), box.bottom - box.top, s.canvasHeight,
                                    s.minSpacing, s.scale);
        const int xDots = std::clamp(toDots(x, s.scale), 0, 0xFFFF);
        const int yDots = std::clamp(toDots(y, s.scale), 0, 0xFFFF);
        if (getField(r, organ::x) != xDots) {
            setField(r, organ::x, xDots);
            doc_.session().dragMoved = true;
        }
        if (getField(r, organ::y) != yDots) {
            setField(r, organ::y, yDots);
            doc_.session().dragMoved = true;
        }
    }
    panel_->refreshPositions();
    markDirty();
}

void CGRIXView::onLeftUp() {
    CProject &p = doc_.project();
    if (banding_) {
        // The band spans from the smaller to the larger corner, whichever way
        // it was drawn; its far edges are exclusive like the organs' rectangles.
        const int left = std::min(bandAnchor_.x(), bandCorner_.x());
        const int right = std::max(bandAnchor_.x(), bandCorner_.x());
        const int top = std::min(bandAnchor_.y(), bandCorner_.y());
        const int bottom = std::max(bandAnchor_.y(), bandCorner_.y());
        const int before = p.selectedCount;
        p.selectedCount = 0;
        const int count = std::clamp(p.organCount, 0, kMaxOrgans);
        for (int i = 1; i <= count; ++i) {
            std::string &r = slotOf(p, i);
            const OrganRect box = organRect(r, p.screen, bitmaps_);
            const bool hit = std::max(left, box.left) < std::min(right, box.right) &&
                             std::max(top, box.top) < std::min(bottom, box.bottom);
            setSelected(r, hit);
            if (hit) {
                ++p.selectedCount;
                p.focusOrgan = i;
            }
        }
        syncOrganListRows();
        if (p.selectedCount > 1 || (p.selectedCount == 0 && before > 0) || (p.selectedCount == 1 && before != 1))
            showSelectionProperties();
        state_.rubberBandShown = false;
        markDirty();
    }
    if (dragging_ && doc_.session().dragMoved) {
        doc_.session().dragMoved = false;
        doc_.edited("移动元件", 0);
    }
    buttonDown_ = dragging_ = banding_ = false;
    if (drawingTool_ == 7 && cursorMode_ != 7)
        setCursorMode(7);
}

// The canvas keys, looked at before any widget of the main window sees them.
bool CGRIXView::filterKey(QKeyEvent *event) {
    CProject &p = doc_.project();
    EditSession &session = doc_.session();
    if (event->type() == QEvent::KeyRelease) {
        if (!event->isAutoRepeat() && session.keyMoved) {
            session.keyMoved = false;
            doc_.edited("移动元件", 0);
        }
        return false;
    }
    QWidget *focus = QApplication::focusWidget();
    if (buttonDown_ || panel_->editingStateList() || isTextEntry(focus))
        return false;
    // Arrows, Delete and plain letters move, delete or are swallowed only
    // while the canvas (or the window itself) has the focus: a list or a
    // combo box keeps them. The Ctrl commands act from anywhere but an edit.
    const bool organKeys = !focus || focus == canvas_ || focus == this || focus == &frame_;
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int key = event->key();
    auto nudge = [&](bool horizontal, int d) {
        if (horizontal ? nudgeX(p, bitmaps_, d) : nudgeY(p, bitmaps_, d)) {
            session.keyMoved = true;
            panel_->refreshPositions();
            markDirty();
        }
        return true;
    };
    if (mods == Qt::NoModifier && key == Qt::Key_Escape && drawingTool_ != 7) {
        selectTool(7); // Esc puts an armed tool down
        return true;
    }
    if (mods == Qt::NoModifier && organKeys && drawingTool_ != 7) {
        // An armed tool: the arrows move the keyboard cursor on the grid,
        // Return places the organ there.
        const ActiveScreen &s = p.screen;
        const int step = std::max(1, static_cast<int>(static_cast<float>(s.minSpacing) * s.scale));
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            placeOrgan(keyCursor_);
            return true;
        }
        const int dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
        const int dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
        if (dx != 0 || dy != 0) {
            if (const QPoint moved = keyCursor_ + QPoint(dx, dy); onCanvas(moved))
                keyCursor_ = moved;
            state_.newOrganOutline = newOrganOutline(keyCursor_);
            markDirty();
            return true;
        }
    }
    // Delete also deletes the organs selected in the organ list.
    if (mods == Qt::NoModifier && key == Qt::Key_Delete && focus == organList_) {
        runEditCommand(ID_EDIT_DELETE_ORGAN);
        return true;
    }
    if (mods == Qt::NoModifier && organKeys) {
        switch (key) {
        case Qt::Key_Left:
            return nudge(true, -1);
        case Qt::Key_Right:
            return nudge(true, +1);
        case Qt::Key_Up:
            return nudge(false, -1);
        case Qt::Key_Down:
            return nudge(false, +1);
        case Qt::Key_Delete:
            runEditCommand(ID_EDIT_DELETE_ORGAN);
            return true;
        default:
            break;
        }
    }
    if (key < Qt::Key_A || key > Qt::Key_Z || (mods & Qt::AltModifier))
        return false;
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Z) {
        runEditCommand(ID_EDIT_REDO); // as Ctrl+Y
        return true;
    }
    if (mods != Qt::ControlModifier)
        return organKeys; // a letter without Ctrl does nothing on the canvas
    static const std::pair<int, int> bindings[] = {
        {Qt::Key_A, ID_SELECT_ALL}, {Qt::Key_C, ID_EDIT_COPY}, {Qt::Key_D, ID_SELECT_NONE}, {Qt::Key_V, ID_EDIT_PASTE},
        {Qt::Key_X, ID_EDIT_CUT},   {Qt::Key_Y, ID_EDIT_REDO}, {Qt::Key_Z, ID_EDIT_UNDO},
    };
    for (const auto &[k, command] : bindings)
        if (k == key) {
            runEditCommand(command);
            return true;
        }
    return false; // other Ctrl letters stay menu shortcuts
}

bool CGRIXView::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!doc_.projectOpen || !w || w->window() != &frame_ || QApplication::activeModalWidget() ||
            QApplication::activePopupWidget())
            return false;
        return filterKey(static_cast<QKeyEvent *>(event));
    }
    case QEvent::Wheel:
        // Ctrl and the wheel zoom the canvas instead of scrolling it.
        if ((watched == canvas_ || watched == canvasFrame_->viewport()) &&
            (static_cast<QWheelEvent *>(event)->modifiers() & Qt::ControlModifier)) {
            wheelEvent(static_cast<QWheelEvent *>(event));
            return true;
        }
        return false;
    default:
        break;
    }
    if (event->type() == QEvent::Drop && watched == pictureList_->viewport()) {
        // Rows of the list itself: the current picture, picked by the press
        // that started the drag.
        auto *drop = static_cast<QDropEvent *>(event);
        if (!doc_.projectOpen || !drop->mimeData()->hasFormat(pictureList_->model()->mimeTypes().value(0)))
            return false;
        QTreeWidgetItem *row = pictureList_->itemAt(drop->position().toPoint());
        const int to = row ? pictureList_->indexOfTopLevelItem(row) + 1 : doc_.project().pictureCount;
        drop->setDropAction(Qt::CopyAction); // the list keeps its rows until it is rebuilt
        drop->accept();
        movePictureTo(to);
        return true;
    }
    if (watched != canvas_)
        return false;
    // Mouse positions in canvas pixels of the screen model's scale, whatever the zoom.
    const auto pixel = [this](QEvent *e) {
        const QPointF at = static_cast<QMouseEvent *>(e)->position();
        return widgetToCanvas(QPoint(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))));
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton)
            onLeftDown(pixel(e));
        else if (e->button() == Qt::RightButton)
            onCanvasRightPress(pixel(e), e->buttons());
        return false;
    }
    case QEvent::MouseMove:
        onMouseMove(pixel(event));
        return false;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            onLeftUp();
        return false;
    case QEvent::Leave:
        if (doc_.projectOpen && !buttonDown_)
            doc_.showCoordinate(-1, -1);
        return false;
    default:
        return false;
    }
}

} // namespace grix::gui
