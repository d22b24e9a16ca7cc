#pragma once
// The picture editor form: picture list, canvas in its frame, property area
// and organ list, laid out from the active screen model. It redraws when the
// document announces a change; nothing runs while the editor is idle.
#include "core/compiler/Compiler.h"
#include "core/model/BitmapList.h"
#include "core/model/Editing.h"
#include "core/model/Project.h"
#include "core/session/PictureOrder.h"
#include "gui/CanvasPainter.h"
#include "gui/ViewLayout.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

class QGroupBox;
class QMenu;
class QKeyEvent;
class QPushButton;
class QScrollArea;
class QSplitter;
class QWheelEvent;
class QTreeWidget;

namespace grix::gui {

class CGRIXDoc;
class CMainFrame;
class CPropertyPanel;

// The canvas control: shows the off-screen frame the view composes.
class CCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CCanvas(QWidget *parent = nullptr);
    void setFrame(QImage frame);
    const QImage &frame() const { return frame_; }
    // Shows the frame enlarged; the widget takes the zoomed size of each
    // new frame size (the view sets it when the zoom changes).
    void setZoom(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fitSize();

    QImage frame_;
    int zoom_ = 100;
};

class CGRIXView : public QWidget {
    Q_OBJECT
public:
    CGRIXView(CGRIXDoc &doc, CMainFrame &frame, QWidget *parent = nullptr);

    // A project named on the command line, opened when the view is first shown.
    void setCommandLineFile(const std::string &path) { commandLineFile_ = path; }

    int drawingTool() const { return drawingTool_; }
    // 0..6 a tool is armed, 7 select mode, 8 one organ pressed, 9 several.
    int cursorMode() const { return cursorMode_; }
    bool gridVisible() const { return grid_; }
    // Arms drawing tool 0..6 (refused with a message when the picture is
    // full) or returns to select mode (7).
    void selectTool(int tool);
    // An organ editing command (copy, undo, align, ...) with its after-work.
    void runEditCommand(int command);
    // Enable flags of the editing commands, refreshed after every change.
    const EditEnableFlags &editFlags() const { return editFlags_; }
    void toggleGrid();
    // The canvas is drawn again (once) when control returns to the event loop.
    void markDirty();

    // Lays the form out from the active screen model and sizes the frame.
    void layoutFromScreen();
    const ViewLayout &currentLayout() const { return layout_; }
    CCanvas *canvas() const { return canvas_; }
    // Canvas pixels (at 100 %) and the canvas widget's coordinates.
    QPoint canvasToWidget(QPoint pixel) const;
    QPoint widgetToCanvas(QPoint at) const;

    // Zoom of the canvas in percent; 100 shows the screen model's scale.
    // Whole canvas pixels stay addressable: never below 100 %.
    static constexpr int kZoomSteps[] = {100, 150, 200, 300, 400};
    int zoom() const { return zoom_; }
    void setZoom(int percent);
    void zoomBy(int steps);
    // The largest zoom step at which the whole picture shows without
    // scrolling (100 % when even that does not fit).
    void zoomToFit();
    // The dot view: the canvas drawn from the compiled picture, as the panel
    // shows it, instead of with the desktop's fonts.
    bool dotView() const { return dotView_; }
    void setDotView(bool on);
    // Window size, pane sizes, zoom and the view, kept in GRIX.INI between runs.
    void restoreWindowState();
    void saveWindowState() const;

    const BitmapList &bitmaps() const { return bitmaps_; }
    CanvasState &canvasState() { return state_; }
    QTreeWidget *pictureList() const { return pictureList_; }
    QTreeWidget *organList() const { return organList_; }
    CPropertyPanel *propertyPanel() const { return panel_; }

    // Picture commands.
    void onNewPicture();
    void onDeletePicture();
    void onCopyPicture();
    // Moves the current picture by `delta` places (上移 -1, 下移 +1), or to
    // place `to` (1-based) when dropped there in the picture list.
    void onMovePicture(int delta);
    void movePictureTo(int to);
    // Rebuilds the picture list (and with it the organ list).
    void fillPictureList();
    void fillOrganList();
    // After a dialog changed the project or the style libraries: the organ
    // list, the picture bitmaps (read again from the libraries when
    // `rereadStyles`) and the canvas follow.
    void refreshPicture(bool rereadStyles);

    // The organ pop-up menu: requested by a right click on the canvas or the
    // organ list, shown once the click is over (0 idle, 1 requested, 2 shown).
    int organPopupState() const { return organPopup_; }
    QMenu *organMenu() const { return organMenu_; }

protected:
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    // Mouse on the canvas, and the canvas keys of the whole main window.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onProjectReset();
    void onPictureRowChanged();
    void pictureCountChanged();
    void applyOrganListSelection();
    void showPictureMenu(const QPoint &at);
    void onCanvasRightPress(QPoint at, Qt::MouseButtons buttons);
    void requestOrganMenu(const QPoint &globalAt);
    void syncOrganListRows();
    // The panel's edits are written before the selection or the picture changes.
    void commitPanelEdits();
    // The panel shows focusOrgan when it is the only selected organ, else the picture.
    void showSelectionProperties();
    bool onCanvas(QPoint at) const;
    QRect newOrganOutline(QPoint at) const;
    void setCursorMode(int mode);
    // Records an edit of the current picture's organs as one undo step.
    void afterEdit(const char *label);
    void onChanged(unsigned changes);
    void afterPictureListEdit(const char *label, const PictureListEdit &edit);
    void refreshEditFlags();
    void scheduleUpdate();
    void onUpdate();
    void placeOrgan(QPoint at);
    void onLeftDown(QPoint at);
    void onMouseMove(QPoint at);
    void onLeftUp();
    bool filterKey(QKeyEvent *event);
    void drawFrame();
    bool composeDots(QImage &image); // false: the picture does not compile
    void showTip();
    void placeCanvas();
    void showReason(const QString &reason);

    CGRIXDoc &doc_;
    CMainFrame &frame_;
    std::string commandLineFile_;
    bool shownOnce_ = false;
    bool dirty_ = true;
    bool grid_ = true;
    int drawingTool_ = 7;
    // Where Return places the armed tool's organ (canvas pixels); the arrows
    // move it a grid step.
    QPoint keyCursor_;
    int cursorMode_ = 7;
    bool buttonDown_ = false;
    bool dragging_ = false;
    bool banding_ = false;
    QPoint bandAnchor_; // the rubber band's corners, canvas pixels
    QPoint bandCorner_;
    std::array<QPointF, kMaxOrgans + 1> grab_{}; // mouse minus organ position, per slot
    EditEnableFlags editFlags_;
    bool pictureSync_ = true;
    int organPopup_ = 0;
    QPoint organPopupAt_;
    QMenu *organMenu_ = nullptr;
    BitmapList bitmaps_;
    CanvasState state_;
    ViewLayout layout_;
    bool updateQueued_ = false;
    bool dotView_ = false;
    std::shared_ptr<CFontRasterizer> dotFonts_;  // kept: faces and glyphs drawn so far
    std::shared_ptr<const StyleData> dotStyles_; // read again when the styles change
    QString dotFault_;                           // why the last dot frame could not be drawn

    QGroupBox *pictureGroup_ = nullptr;
    QTreeWidget *pictureList_ = nullptr;
    QPushButton *newPictureButton_ = nullptr;
    QPushButton *deletePictureButton_ = nullptr;
    int zoom_ = 100;
    QSplitter *viewSplitter_ = nullptr;   // picture list | centre | organ list
    QSplitter *centreSplitter_ = nullptr; // canvas above the property area
    QScrollArea *canvasFrame_ = nullptr;
    CCanvas *canvas_ = nullptr;
    QGroupBox *propertyGroup_ = nullptr;
    CPropertyPanel *panel_ = nullptr;
    QGroupBox *organGroup_ = nullptr;
    QTreeWidget *organList_ = nullptr;
};

} // namespace grix::gui
