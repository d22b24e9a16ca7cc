#pragma once
// The picture editor form: picture list, canvas in its frame, property area
// and organ list, laid out from the active screen model, with the editor's
// timers.
#include "core/model/BitmapList.h"
#include "gui/CanvasPainter.h"
#include "gui/ViewLayout.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <string>

class QGroupBox;
class QMenu;
class QMouseEvent;
class QPushButton;
class QFrame;
class QTreeWidget;

namespace grix::gui {

class CGRIXDoc;
class CMainFrame;

// The canvas control: shows the off-screen frame the view composes.
class CCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CCanvas(QWidget *parent = nullptr);
    void setFrame(QImage frame);
    const QImage &frame() const { return frame_; }

signals:
    // A right-button press at canvas pixel `at`; `buttons` are all buttons down.
    void rightPressed(QPoint at, Qt::MouseButtons buttons);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage frame_;
};

class CGRIXView : public QWidget {
    Q_OBJECT
public:
    CGRIXView(CGRIXDoc &doc, CMainFrame &frame, QWidget *parent = nullptr);

    // A project named on the command line, opened when the view is first shown.
    void setCommandLineFile(const std::string &path) { commandLineFile_ = path; }

    int drawingTool() const { return drawingTool_; }
    bool gridVisible() const { return grid_; }
    void selectTool(int tool);
    void toggleGrid();
    void setDirty() { dirty_ = true; }

    // Lays the form out from the active screen model and sizes the frame.
    void layoutFromScreen();
    const ViewLayout &currentLayout() const { return layout_; }
    CCanvas *canvas() const { return canvas_; }

    const BitmapList &bitmaps() const { return bitmaps_; }
    CanvasState &canvasState() { return state_; }
    QTreeWidget *pictureList() const { return pictureList_; }
    QTreeWidget *organList() const { return organList_; }

    // Picture commands.
    void onNewPicture();
    void onDeletePicture();
    void onCopyPicture();
    // Rebuilds the picture list (and with it the organ list).
    void fillPictureList();
    void fillOrganList();

    // The organ pop-up menu: requested by a right click on the canvas or the
    // organ list, shown at the next 100-ms tick (0 idle, 1 requested, 2 shown).
    int organPopupState() const { return organPopup_; }
    QMenu *organMenu() const { return organMenu_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onProjectReset();
    void onPictureRowChanged();
    void pictureCountChanged();
    void applyOrganListSelection();
    void showPictureMenu(const QPoint &at);
    void onCanvasRightPress(QPoint at, Qt::MouseButtons buttons);
    void requestOrganMenu(const QPoint &globalAt);
    void syncOrganListRows();
    void onRepaintTick();
    void onCommandTick();
    void showTip();

    CGRIXDoc &doc_;
    CMainFrame &frame_;
    std::string commandLineFile_;
    bool shownOnce_ = false;
    bool dirty_ = true;
    bool grid_ = true;
    int drawingTool_ = 7;
    bool pictureSync_ = true;
    int organPopup_ = 0;
    QPoint organPopupAt_;
    QMenu *organMenu_ = nullptr;
    BitmapList bitmaps_;
    CanvasState state_;
    ViewLayout layout_;
    QTimer repaintTimer_;
    QTimer commandTimer_;

    QGroupBox *pictureGroup_ = nullptr;
    QTreeWidget *pictureList_ = nullptr;
    QPushButton *newPictureButton_ = nullptr;
    QPushButton *deletePictureButton_ = nullptr;
    QFrame *canvasFrame_ = nullptr;
    CCanvas *canvas_ = nullptr;
    QGroupBox *propertyGroup_ = nullptr;
    QGroupBox *organGroup_ = nullptr;
    QTreeWidget *organList_ = nullptr;
};

} // namespace grix::gui
