#include "gui/CMainFrame.h"
#include "gui/simulator/SimulatorCommand.h"

#include "core/app/ProgramHome.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CPrompter.h"
#include "gui/CReportExport.h"
#include "gui/CommandIcons.h"
#include "gui/Commands.h"
#include "gui/Texts.h"
#include "gui/insight/CInsightDock.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <iterator>

namespace grix::gui {

QFont applicationFont() {
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Bitmap Song"), QStringLiteral("AR PL SungtiL GB"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

CMainFrame::CMainFrame(CGRIXDoc &doc, QWidget *parent) : QMainWindow(parent), doc_(doc) {
    setObjectName(QStringLiteral("CMainFrame"));
    // A resizable window: the canvas area takes what it grows by.
    setWindowTitle(programTitle() + QStringLiteral("[*]"));
    setWindowIcon(programIcon());
    setFont(applicationFont());
    doc_.setWindow(this);
    setAcceptDrops(true);

    // Menus come first because they create every action that the tool bars then look up by ID; the
    // status panes must exist before the document's pane signals are connected to them below.
    buildMenus();
    buildToolBars();
    buildStatusBar();

    // The view is made only after the bars and menus, because its constructor receives this window
    // and the later hooks (dialog commands, simulator command) need both the view and the actions
    // in place.
    view_ = new CGRIXView(doc_, *this, this);
    connectDialogCommands();
    installSimulatorCommand(*this, doc_);
    setCentralWidget(view_);
    // Sizes the canvas from the screen model once the view sits in the window.
    view_->layoutFromScreen();
    // The lint findings, hidden until the view menu shows them.
    auto *insight = new CInsightDock(doc_, *view_, this);
    addDockWidget(Qt::BottomDockWidgetArea, insight);
    insight->hide();
    viewMenu_->addAction(insight->toggleViewAction());

    // The document only keeps the recent list; it calls back here so that the menu entries are
    // rebuilt whenever that list changes.
    doc_.recentFiles.onRebuild = [this] { rebuildRecentMenu(); };
    // "[*]" shows as "*" while the project has unsaved changes.
    connect(&doc_, &CGRIXDoc::titleChanged, this,
            [this](const QString &title) { setWindowTitle(title + QStringLiteral("[*]")); });
    // Any change of the document's enable flags re-runs the whole enabling pass rather than
    // touching single actions.
    connect(&doc_, &CGRIXDoc::flagsChanged, this, &CMainFrame::updateCommandUI);
    connect(&doc_, &CGRIXDoc::screenPaneChanged, screenPane_, &QLabel::setText);
    connect(&doc_, &CGRIXDoc::devicePaneChanged, devicePane_, &QLabel::setText);
    connect(&doc_, &CGRIXDoc::coordinatePaneChanged, coordinatePane_, &QLabel::setText);
    updateCommandUI();
}

// Returns null for an ID that has no action, for example a recent-file slot beyond the current
// list or the report command when reports are unavailable; callers that may meet such IDs must
// check.
QAction *CMainFrame::action(int command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

// Creates the action owned by the window, stores the command ID as its data and registers it in
// actions_ under that ID; a later call with the same ID replaces the map entry. A null menu
// creates the action without placing it, which the recent-file entries use.
QAction *CMainFrame::addCommand(QMenu *menu, int command, const QString &text, const QKeySequence &shortcut) {
    auto *act = new QAction(text, this);
    act->setObjectName(commandName(command));
    act->setData(command);
    // The status tip is the menu text before the tab with its mnemonic removed, e.g.
    // "Save(&S)\tCtrl+S" becomes "Save(&S)", then "SaveS)" once "(&" is removed, and the last two
    // characters are dropped to give "Save".
    QString prompt = text.section(QLatin1Char('\t'), 0, 0);
    prompt.remove(QStringLiteral("(&")).remove(QLatin1Char('&'));
    // A single character in parentheses such as "A(B)" is left alone, because the character three
    // from the end is then the opening parenthesis.
    if (prompt.endsWith(QLatin1Char(')')) && prompt.size() > 2 && prompt.at(prompt.size() - 3) != QLatin1Char('('))
        prompt.chop(2); // "(&N)" leaves "N)"
    act->setStatusTip(prompt.trimmed());
    if (!shortcut.isEmpty())
        act->setShortcut(shortcut);
    // Items show the image of the main tool bar's button of the same command.
    act->setIconVisibleInMenu(true);
    if (menu)
        menu->addAction(act);
    actions_[command] = act;
    return act;
}

void CMainFrame::buildMenus() {
    QMenu *project = menuBar()->addMenu(QStringLiteral("工程(&P)"));
    addCommand(project, ID_FILE_NEW, QStringLiteral("新建工程(&N)\tCtrl+N"), QKeySequence(QStringLiteral("Ctrl+N")));
    addCommand(project, ID_FILE_OPEN, QStringLiteral("打开工程(&O)...\tCtrl+O"),
               QKeySequence(QStringLiteral("Ctrl+O")));
    addCommand(project, ID_FILE_SAVE, QStringLiteral("保存工程(&S)\tCtrl+S"), QKeySequence(QStringLiteral("Ctrl+S")));
    addCommand(project, ID_FILE_SAVE_AS, QStringLiteral("另存为(&A)..."));
    project->addSeparator();
    addCommand(project, ID_DOWNLOAD, QStringLiteral("工程下载(&L)"));
    project->addSeparator();
    addCommand(project, ID_SYSTEM_MANAGE, QStringLiteral("系统管理(&M)\tCtrl+M"),
               QKeySequence(QStringLiteral("Ctrl+M")));
    project->addSeparator();
    recentMenu_ = project->addMenu(QStringLiteral("最近工程"));
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    addCommand(recentMenu_, ID_RECENT_CLEAR, QStringLiteral("清除最近工程"));
    // After the recent list, which keeps its place in the menu.
    if (reportAvailable()) {
        project->addSeparator();
        connect(addCommand(project, ID_EXPORT_REPORT, QStringLiteral("导出报告(&R)...")), &QAction::triggered, this,
                [this] {
                    // An empty result shows nothing; a written path is shown in the status bar for
                    // 4000 ms.
                    const QString written = exportReport(doc_, this);
                    if (!written.isEmpty())
                        statusBar()->showMessage(QStringLiteral("报告已写入 ") + written, 4000);
                });
    }
    project->addSeparator();
    addCommand(project, ID_APP_EXIT, QStringLiteral("退出(&X)"));

    QMenu *edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    // Undo, redo and the clipboard items carry the key only in the text after the tab, which the
    // menu displays; they get no QKeySequence here, and those Ctrl letters are handled by the
    // view's key filter.
    addCommand(edit, ID_EDIT_UNDO, QStringLiteral("撤消(&U)\tCtrl+Z"));
    addCommand(edit, ID_EDIT_REDO, QStringLiteral("还原(&R)\tCtrl+Y"));
    edit->addSeparator();
    addCommand(edit, ID_EDIT_CUT, QStringLiteral("剪切(&T)\tCtrl+X"));
    addCommand(edit, ID_EDIT_COPY, QStringLiteral("复制(&C)\tCtrl+C"));
    addCommand(edit, ID_EDIT_PASTE, QStringLiteral("粘贴(&P)\tCtrl+V"));
    addCommand(edit, ID_EDIT_DELETE_ORGAN, QStringLiteral("删除(&D)\tDELETE"));
    edit->addSeparator();
    addCommand(edit, ID_SELECT_ALL, QStringLiteral("全选    CTRL + A"));
    addCommand(edit, ID_SELECT_NONE, QStringLiteral("不选    CTRL + D"));
    edit->addSeparator();
    addCommand(edit, ID_ALIGN_LEFT, QStringLiteral("元件左对齐(&L)"));
    addCommand(edit, ID_ALIGN_RIGHT, QStringLiteral("元件右对齐(&R)"));
    addCommand(edit, ID_ALIGN_TOP, QStringLiteral("元件上对齐(&U)"));
    addCommand(edit, ID_ALIGN_BOTTOM, QStringLiteral("元件下对齐(&D)"));
    edit->addSeparator();
    addCommand(edit, ID_TO_FRONT, QStringLiteral("移至最前(&F)"));
    addCommand(edit, ID_FORWARD, QStringLiteral("前移(&U)"));
    addCommand(edit, ID_BACKWARD, QStringLiteral("后移(&D)"));
    addCommand(edit, ID_TO_BACK, QStringLiteral("移至最后(&L)"));

    QMenu *settings = menuBar()->addMenu(QStringLiteral("工程设置(&F)"));
    addCommand(settings, ID_SCREEN_SETTINGS, QStringLiteral("字符屏设置(&Z)"));
    addCommand(settings, ID_PROJECT_SETTINGS, QStringLiteral("工程设定(&S)"));
    addCommand(settings, ID_RATION_SETTINGS, QStringLiteral("配方设定(&R)"));
    addCommand(settings, ID_ALARM_SETTINGS, QStringLiteral("报警列表设定(&A)"));
    settings->addSeparator();
    addCommand(settings, ID_NEW_PICTURE, QStringLiteral("新建画面(&N)"));
    addCommand(settings, ID_COPY_PICTURE, QStringLiteral("复制画面(&C)"));
    addCommand(settings, ID_DELETE_PICTURE, QStringLiteral("删除画面(&D)"));
    addCommand(settings, ID_MOVE_PICTURE_UP, QStringLiteral("画面上移(&U)"));
    addCommand(settings, ID_MOVE_PICTURE_DOWN, QStringLiteral("画面下移(&W)"));

    QMenu *organs = menuBar()->addMenu(QStringLiteral("元件设计(&O)"));
    // The table order is the view's tool numbering: entry i arms tool i through selectTool(i), so
    // static information is tool 0 and the trend chart tool 6.
    const std::pair<int, const char *> tools[] = {
        {ID_TOOL_STATIC, "静态信息(&S)"}, {ID_TOOL_DYNAMIC, "动态信息(&D)"}, {ID_TOOL_DATA, "数据显示(&N)"},
        {ID_TOOL_KEY, "功能按键(&C)"},    {ID_TOOL_LAMP, "指示灯(&L)"},      {ID_TOOL_BAR, "柱状图(&H)"},
        {ID_TOOL_TREND, "趋势图(&E)"},
    };
    for (int i = 0; i < 7; ++i) {
        QAction *act = addCommand(organs, tools[i].first, QString::fromUtf8(tools[i].second));
        act->setCheckable(true);
        // The index is captured by value, so each action keeps its own tool number after the loop
        // ends.
        connect(act, &QAction::triggered, this, [this, i] { view_->selectTool(i); });
    }
    organs->addSeparator();
    addCommand(organs, ID_TOOLBOX, QStringLiteral("元件工具箱(&T)"));

    QMenu *viewMenu = viewMenu_ = menuBar()->addMenu(QStringLiteral("查看(&V)"));
    QAction *toolbar = addCommand(viewMenu, ID_VIEW_TOOLBAR, QStringLiteral("工具栏(&T)"));
    QAction *statusbar = addCommand(viewMenu, ID_VIEW_STATUS_BAR, QStringLiteral("状态栏(&S)"));
    QAction *organBar = addCommand(viewMenu, ID_ORGAN_BAR, QStringLiteral("元件设计栏(&O)"));
    viewMenu->addSeparator();
    QAction *grid = addCommand(viewMenu, ID_GRID, QStringLiteral("显示网格点(&G)"));
    QAction *dots = addCommand(viewMenu, ID_DOT_VIEW, QStringLiteral("点阵预览(&D)"));
    viewMenu->addSeparator();
    // Zoom of the canvas; 100 % is the screen model's own scale.
    QAction *zoomIn = addCommand(viewMenu, ID_ZOOM_IN, QStringLiteral("放大(&I)\tCtrl+="));
    // Both sequences trigger zoom in, so the key can be pressed with or without Shift on layouts
    // where '+' shares the '=' key.
    zoomIn->setShortcuts({QKeySequence(QStringLiteral("Ctrl+=")), QKeySequence(QStringLiteral("Ctrl++"))});
    QAction *zoomOut =
        addCommand(viewMenu, ID_ZOOM_OUT, QStringLiteral("缩小(&U)\tCtrl+-"), QKeySequence(QStringLiteral("Ctrl+-")));
    QAction *zoomReset = addCommand(viewMenu, ID_ZOOM_RESET, QStringLiteral("实际大小(&A)\tCtrl+0"),
                                    QKeySequence(QStringLiteral("Ctrl+0")));
    connect(zoomIn, &QAction::triggered, this, [this] { view_->zoomBy(1); });
    connect(zoomOut, &QAction::triggered, this, [this] { view_->zoomBy(-1); });
    connect(zoomReset, &QAction::triggered, this, [this] { view_->setZoom(100); });
    QAction *zoomFit = addCommand(viewMenu, ID_ZOOM_FIT, QStringLiteral("适合窗口(&W)\tCtrl+9"),
                                  QKeySequence(QStringLiteral("Ctrl+9")));
    connect(zoomFit, &QAction::triggered, this, [this] { view_->zoomToFit(); });
    // Only these five view items are checkable; their check marks are set again by updateCommandUI
    // from the real state of the bars, grid and dot view.
    for (QAction *a : {toolbar, statusbar, organBar, grid, dots})
        a->setCheckable(true);
    connect(dots, &QAction::triggered, this, [this](bool on) { view_->setDotView(on); });
    connect(toolbar, &QAction::triggered, this, [this](bool on) { mainBar_->setVisible(on); });
    connect(statusbar, &QAction::triggered, this, [this](bool on) { statusBar()->setVisible(on); });
    connect(organBar, &QAction::triggered, this, &CMainFrame::toggleOrganBar);
    connect(grid, &QAction::triggered, this, [this] { view_->toggleGrid(); });
    // Check marks follow the bars even when they were hidden some other way.
    connect(viewMenu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandUI);

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    // F1 is a real shortcut here, unlike the edit items, whose keys appear only as text.
    connect(addCommand(help, ID_HELP, QStringLiteral("GRIX帮助(F1)"), QKeySequence(Qt::Key_F1)), &QAction::triggered,
            this, &CMainFrame::showHelp);

    // The file commands go straight to the document's slots, with the document as the receiver
    // context of each connection.
    connect(action(ID_FILE_NEW), &QAction::triggered, &doc_, &CGRIXDoc::onFileNew);
    connect(action(ID_FILE_OPEN), &QAction::triggered, &doc_, &CGRIXDoc::onFileOpen);
    connect(action(ID_FILE_SAVE), &QAction::triggered, &doc_, [this] { doc_.onFileSave(); });
    connect(action(ID_FILE_SAVE_AS), &QAction::triggered, &doc_, [this] { doc_.onFileSaveAs(); });
    connect(action(ID_RECENT_CLEAR), &QAction::triggered, &doc_, &CGRIXDoc::onClearRecent);
    connect(action(ID_SCREEN_SETTINGS), &QAction::triggered, &doc_, &CGRIXDoc::onScreenSettings);
    connect(action(ID_SYSTEM_MANAGE), &QAction::triggered, &doc_, &CGRIXDoc::onSystemManage);
    connect(action(ID_APP_EXIT), &QAction::triggered, this, &QWidget::close);
}

void CMainFrame::buildToolBars() {
    mainBar_ = new QToolBar(QStringLiteral("工具栏"), this);
    mainBar_->setObjectName(QStringLiteral("mainToolBar"));
    // A 0 entry becomes a separator; every other entry needs an action already made by buildMenus,
    // since action() is dereferenced below.
    const int mainButtons[] = {ID_FILE_NEW,
                               ID_FILE_OPEN,
                               ID_FILE_SAVE,
                               0,
                               ID_EDIT_CUT,
                               ID_EDIT_COPY,
                               ID_EDIT_PASTE,
                               ID_EDIT_UNDO,
                               ID_EDIT_REDO,
                               ID_EDIT_DELETE_ORGAN,
                               0,
                               ID_ALIGN_LEFT,
                               ID_ALIGN_RIGHT,
                               ID_ALIGN_TOP,
                               ID_ALIGN_BOTTOM,
                               0,
                               ID_TO_FRONT,
                               ID_FORWARD,
                               ID_BACKWARD,
                               ID_TO_BACK,
                               0,
                               ID_NEW_PICTURE,
                               ID_COPY_PICTURE,
                               ID_DELETE_PICTURE,
                               0,
                               ID_PROJECT_SETTINGS,
                               ID_RATION_SETTINGS,
                               ID_ALARM_SETTINGS,
                               0,
                               ID_DOWNLOAD,
                               0,
                               ID_DOT_VIEW};
    for (int command : mainButtons) {
        if (command == 0) {
            mainBar_->addSeparator();
            continue;
        }
        QAction *act = action(command);
        // The image is set on the shared action, so the menu item of the same command shows it as
        // well (setIconVisibleInMenu in addCommand).
        act->setIcon(commandIcon(command));
        mainBar_->addAction(act);
    }

    organBar_ = new QToolBar(QStringLiteral("元件栏"), this);
    organBar_->setObjectName(QStringLiteral("organToolBar"));
    const int organButtons[] = {ID_TOOL_STATIC, ID_TOOL_DYNAMIC, ID_TOOL_DATA,  ID_TOOL_KEY,
                                ID_TOOL_LAMP,   ID_TOOL_BAR,     ID_TOOL_TREND, ID_TOOLBOX};
    for (int command : organButtons) {
        // Only the main tool bar lends its images to the menus.
        QAction *button = new QAction(commandIcon(command), action(command)->statusTip(), organBar_);
        button->setObjectName(commandName(command) + QStringLiteral("_button"));
        QAction *menuAction = action(command);
        button->setCheckable(menuAction->isCheckable());
        // A click forwards to the menu action, which runs its own connections, for example
        // selectTool for the organ tools.
        connect(button, &QAction::triggered, menuAction, [menuAction] { menuAction->trigger(); });
        // Whenever the menu action changes, its enabled and checked state are copied onto the
        // button, so updateCommandUI only has to maintain the menu actions.
        connect(menuAction, &QAction::changed, button, [button, menuAction] {
            button->setEnabled(menuAction->isEnabled());
            button->setChecked(menuAction->isChecked());
        });
        organBar_->addAction(button);
        organBar_->addSeparator();
    }
    // The loop adds a separator after each button; the last one is removed so the bar does not end
    // with a separator.
    organBar_->removeAction(organBar_->actions().constLast());

    // Both bars share the icon size and font and start in the top area; the break after the main
    // bar puts the organ bar on a row of its own.
    for (QToolBar *bar : {mainBar_, organBar_}) {
        bar->setIconSize(QSize(16, 16));
        bar->setFont(applicationFont());
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        addToolBar(Qt::TopToolBarArea, bar);
        if (bar == mainBar_)
            addToolBarBreak(Qt::TopToolBarArea); // the frame keeps the width of the form
    }
}

void CMainFrame::buildStatusBar() {
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setFont(applicationFont());
    bar->setSizeGripEnabled(true);
    // Each pane is a fixed-width sunken label added as a permanent widget, so messages in the
    // bar's own area never cover it; panes appear in the order they are made.
    auto pane = [bar](const char *name, int width) {
        auto *label = new QLabel(bar);
        label->setObjectName(QString::fromLatin1(name));
        label->setFixedWidth(width);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(label);
        return label;
    };
    // Pane 0 (the command prompts) is the bar's own message area.
    bar->setMinimumWidth(215);
    // The screen, device and coordinate panes get their text only from the document's signals
    // connected in the constructor.
    screenPane_ = pane("screenPane", 150);
    devicePane_ = pane("devicePane", 150);
    coordinatePane_ = pane("coordinatePane", 182);
    zoomPane_ = pane("zoomPane", 48);
    zoomPane_->setAlignment(Qt::AlignCenter);
    zoomPane_->setToolTip(QStringLiteral("显示比例"));
    // The starting text matches the default zoom; updateCommandUI rewrites it from the view's
    // zoom.
    zoomPane_->setText(QStringLiteral("100%"));
}

// Deletes every possible recent entry action (IDs ID_RECENT_FIRST up to kEntries further) and
// removes it from actions_ first, so no stale pointer stays registered; entries are then recreated
// for the current list.
void CMainFrame::rebuildRecentMenu() {
    for (int i = 0; i < CMruFile::kEntries; ++i) {
        if (QAction *old = action(ID_RECENT_FIRST + i)) {
            actions_.erase(ID_RECENT_FIRST + i);
            delete old;
        }
    }
    QAction *clear = action(ID_RECENT_CLEAR);
    for (int i = 0; i < doc_.recentFiles.count; ++i) {
        // The stored path is a byte string; decodeName turns it into a QString with the local
        // file-name encoding.
        const QString path =
            QFile::decodeName(QByteArray::fromStdString(doc_.recentFiles.files[static_cast<std::size_t>(i)]));
        QAction *entry = addCommand(nullptr, ID_RECENT_FIRST + i, path);
        entry->setText(path); // no mnemonic handling of '&' in paths
        // Each entry is inserted before the clear item, so the list keeps the order of recentFiles
        // with the clear item last.
        recentMenu_->insertAction(clear, entry);
        // Entry i opens recent file i; the index is captured, so the menu must be rebuilt whenever
        // the list changes, which onRebuild does.
        connect(entry, &QAction::triggered, &doc_, [this, i] { doc_.onOpenRecent(i); });
    }
    updateCommandUI();
}

// Flips the stored flag rather than reading the action; updateCommandUI then reads the bar's real
// visibility back, so the flag follows the bar even if it was closed by its own handle.
void CMainFrame::toggleOrganBar() {
    organBarVisible_ = !organBarVisible_;
    organBar_->setVisible(organBarVisible_);
    updateCommandUI();
}

// Looks in three places in order: the document's help path, then the manual found beside the
// executable, then gives up with a message that names the help path that was tried.
void CMainFrame::showHelp() {
    QString help = QFile::decodeName(QByteArray::fromStdString(doc_.paths().helpPath));
    // Without a help file beside the program, the user's manual in the browser.
    if (!QFile::exists(help)) {
        const std::string manual = manualPath(executableDir());
        if (manual.empty()) {
            doc_.prompter().tell(this, QStringLiteral("未找到帮助文件 ") + help);
            return;
        }
        help = QFile::decodeName(QByteArray::fromStdString(manual));
    }
    // Opening is the desktop's business (xdg-open); say so when it cannot.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
        doc_.prompter().tell(this,
                             QStringLiteral("无法打开帮助文件 %1\n"
                                            "请安装 xdg-utils 并为该类文件设定打开程序,或直接用浏览器打开此文件。")
                                 .arg(help));
}

// Recomputes the enabled and checked state of the actions from the document's flags, the open
// project and the view; it runs after flag changes, tool changes, recent list rebuilds and before
// the view menu opens.
void CMainFrame::updateCommandUI() {
    const EnableFlags &f = doc_.flags;
    const bool open = doc_.projectOpen;
    auto set = [this](int command, bool enabled) {
        if (QAction *a = action(command))
            a->setEnabled(enabled);
    };
    set(ID_FILE_SAVE, f.save);
    set(ID_FILE_SAVE_AS, f.saveAs);
    set(ID_PROJECT_SETTINGS, f.projectSettings);
    set(ID_SCREEN_SETTINGS, f.screenSettings);
    set(ID_RATION_SETTINGS, f.ration);
    set(ID_ALARM_SETTINGS, f.alarmList);
    set(ID_DOWNLOAD, f.download);
    set(ID_EXPORT_REPORT, open);
    set(ID_COPY_PICTURE, f.copyPicture);
    set(ID_NEW_PICTURE, f.newPicture);
    set(ID_DELETE_PICTURE, f.deletePicture);
    // Pictures are numbered from 1, so with picture 3 of 3 only moving up is possible, and with a
    // single picture neither direction is.
    const CProject &p = doc_.project();
    set(ID_MOVE_PICTURE_UP, open && p.currentPicture > 1);
    set(ID_MOVE_PICTURE_DOWN, open && p.currentPicture < p.pictureCount);
    set(ID_RECENT_CLEAR, doc_.recentFiles.count != 0);
    // The organ editing commands follow the editor's flags of the last change.
    const EditEnableFlags e = open && view_ ? view_->editFlags() : EditEnableFlags{};
    set(ID_EDIT_CUT, e.cut);
    set(ID_EDIT_COPY, e.copy);
    set(ID_EDIT_PASTE, e.paste);
    set(ID_EDIT_UNDO, e.undo);
    set(ID_EDIT_REDO, e.redo);
    set(ID_EDIT_DELETE_ORGAN, e.deleteSelected);
    set(ID_SELECT_ALL, e.selectAll);
    set(ID_SELECT_NONE, e.selectNone);
    // All four align commands share one flag, and likewise all four stacking commands.
    for (int command : {ID_ALIGN_LEFT, ID_ALIGN_RIGHT, ID_ALIGN_TOP, ID_ALIGN_BOTTOM})
        set(command, e.align);
    for (int command : {ID_TO_FRONT, ID_FORWARD, ID_BACKWARD, ID_TO_BACK})
        set(command, e.zOrder);
    const int tools[] = {ID_TOOL_STATIC, ID_TOOL_DYNAMIC, ID_TOOL_DATA, ID_TOOL_KEY,
                         ID_TOOL_LAMP,   ID_TOOL_BAR,     ID_TOOL_TREND};
    // The tool actions are checked from the view's armed tool, so exactly the armed tool shows a
    // check mark and none does when no organ tool (0..6) is armed.
    for (int i = 0; i < 7; ++i) {
        set(tools[i], open);
        action(tools[i])->setChecked(view_ && view_->drawingTool() == i);
    }
    set(ID_GRID, open);
    // Drives the "[*]" marker in the title; a closed project never shows as modified.
    setWindowModified(open && doc_.modified);
    // Zooming in stops at the last of kZoomSteps and zooming out at the first; reset is disabled
    // when the zoom is already 100.
    if (view_) {
        set(ID_ZOOM_IN, view_->zoom() < CGRIXView::kZoomSteps[std::size(CGRIXView::kZoomSteps) - 1]);
        set(ID_ZOOM_OUT, view_->zoom() > CGRIXView::kZoomSteps[0]);
        set(ID_ZOOM_RESET, view_->zoom() != 100);
        zoomPane_->setText(QStringLiteral("%1%").arg(view_->zoom()));
    }
    action(ID_GRID)->setChecked(view_ && view_->gridVisible());
    set(ID_DOT_VIEW, open);
    action(ID_DOT_VIEW)->setChecked(view_ && view_->dotView());
    // isVisibleTo answers relative to this window, so the flags are right even while the window
    // itself is hidden.
    organBarVisible_ = organBar_->isVisibleTo(this);
    action(ID_ORGAN_BAR)->setChecked(organBarVisible_);
    action(ID_VIEW_TOOLBAR)->setChecked(mainBar_->isVisibleTo(this));
    action(ID_VIEW_STATUS_BAR)->setChecked(statusBar()->isVisibleTo(this));
}

// Any drag with URLs is accepted; the choice of local files happens only at the drop.
void CMainFrame::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent *event) {
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // The drop is accepted even when no URL is a local file, in which case openDropped gets an
    // empty list.
    event->acceptProposedAction();
    doc_.openDropped(paths);
}

// queryClose decides whether the close goes ahead; the window state is saved only when it does,
// and an ignored event keeps the window open.
void CMainFrame::closeEvent(QCloseEvent *event) {
    if (doc_.queryClose()) {
        view_->saveWindowState();
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace grix::gui
