#pragma once
// The program's only top-level window: menus, the two tool bars, the status
// panes and the close prompt. The editor view fills its client area.
#include <QMainWindow>

#include <map>

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace grix::gui {

class CGRIXDoc;
class CGRIXView;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CGRIXDoc &doc, QWidget *parent = nullptr);

    CGRIXView *view() const { return view_; }
    QAction *action(int command) const;
    QToolBar *mainToolBar() const { return mainBar_; }
    QToolBar *organToolBar() const { return organBar_; }
    bool organBarVisible() const { return organBarVisible_; }

    // Applies the enable flags and check marks to every command.
    void updateCommandUI();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QAction *addCommand(QMenu *menu, int command, const QString &text, const QKeySequence &shortcut = {});
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    void rebuildRecentMenu();
    void toggleOrganBar();
    void showHelp();
    // The settings, download and style commands open their dialogs.
    void connectDialogCommands();

    CGRIXDoc &doc_;
    CGRIXView *view_ = nullptr;
    std::map<int, QAction *> actions_;
    QMenu *recentMenu_ = nullptr;
    QToolBar *mainBar_ = nullptr;
    QToolBar *organBar_ = nullptr;
    bool organBarVisible_ = true;
    QLabel *screenPane_ = nullptr;
    QLabel *devicePane_ = nullptr;
    QLabel *coordinatePane_ = nullptr;
    QLabel *zoomPane_ = nullptr;
    QMenu *viewMenu_ = nullptr;
};

// The font of the frame, its bars and the editor: "宋体" 12 pixels, through
// the installed CJK faces that stand in for it.
QFont applicationFont();

} // namespace grix::gui
