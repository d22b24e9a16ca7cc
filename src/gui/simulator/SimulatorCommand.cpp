#include "gui/simulator/SimulatorCommand.h"

#include "core/app/ProgramFiles.h"
#include "core/download/SystemLibrary.h"
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/CPrompter.h"
#include "gui/Commands.h"
#include "gui/simulator/CSimulatorWnd.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QToolBar>

namespace grix::gui {

namespace {

// A small panel with a play mark: the tool-bar image of the command.
QIcon simulatorIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(QColor(0xd8, 0xe4, 0xc8));
    p.drawRect(1, 2, 13, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x80, 0x10));
    const QPoint play[] = {{5, 4}, {5, 10}, {11, 7}};
    p.drawPolygon(play, 3);
    p.fillRect(3, 13, 10, 2, QColor(0x30, 0x30, 0x30));
    return QIcon(pm);
}

Result<std::unique_ptr<CPanelSimulator>> simulate(CGRIXDoc &doc) {
    // The editor's current picture is written back into its header first, on
    // a copy: the open project stays as it is.
    CProject copy = doc.project();
    copy.commitPicture();
    const ProgramPaths &paths = doc.paths();
    CompileOptions options;
    auto styles = loadStyleData(paths.programDir);
    if (!styles)
        return styles.status();
    options.styles = std::move(*styles);
    options.deviceIndex = doc.deviceIndex;
    GrixSettings settings(paths.iniPath);
    if (settings.systemLibraryUsed()) {
        auto sets = std::make_shared<SystemGlyphSets>();
        if (loadSystemItem(paths.systemLibPath, settings.systemLibraryIndex(), *sets))
            options.systemGlyphs = sets;
    }
    auto setup = buildSimulatorSetup(copy, options);
    if (!setup)
        return Status::failure("工程编译有错误,不能仿真:\n" + setup.message());
    return CPanelSimulator::create(std::move(*setup));
}

} // namespace

QAction *installSimulatorCommand(CMainFrame &frame, CGRIXDoc &doc) {
    auto *act = new QAction(simulatorIcon(), QStringLiteral("仿真(&R)\tF5"), &frame);
    act->setObjectName(QStringLiteral("ID_SIMULATE"));
    act->setShortcut(QKeySequence(Qt::Key_F5));
    act->setStatusTip(QStringLiteral("编译工程并在仿真窗口中运行"));
    act->setIconVisibleInMenu(true);
    if (QAction *download = frame.action(ID_DOWNLOAD)) {
        for (QAction *menu : frame.menuBar()->actions()) {
            QMenu *m = menu->menu();
            if (!m || !m->actions().contains(download))
                continue;
            const QList<QAction *> items = m->actions();
            int at = static_cast<int>(items.indexOf(download)) + 1;
            m->insertAction(at < items.size() ? items.at(at) : nullptr, act);
        }
    }
    frame.mainToolBar()->addAction(act);

    auto window = std::make_shared<QPointer<CSimulatorWnd>>();
    QObject::connect(act, &QAction::triggered, &frame, [&frame, &doc, window] {
        if (!doc.projectOpen)
            return;
        auto panel = simulate(doc);
        if (!panel) {
            doc.prompter().tell(&frame, QString::fromStdString(panel.message()).remove(QLatin1Char('\r')));
            return;
        }
        if (!*window) {
            *window = new CSimulatorWnd(&frame);
            // Beside the editor, as far as the screen allows.
            QRect free = frame.screen() ? frame.screen()->availableGeometry() : QRect();
            QPoint at = frame.frameGeometry().topRight() + QPoint(8, 0);
            if (free.isValid()) {
                at.setX(std::max(free.left(), std::min(at.x(), free.right() - (*window)->width())));
                at.setY(std::max(free.top(), std::min(at.y(), free.bottom() - (*window)->height())));
            }
            (*window)->move(at);
        }
        (*window)->start(std::move(*panel));
        (*window)->show();
        (*window)->raise();
        (*window)->activateWindow();
    });
    auto enable = [act, &doc] { act->setEnabled(doc.projectOpen); };
    QObject::connect(&doc, &CGRIXDoc::flagsChanged, act, enable);
    QObject::connect(&doc, &CGRIXDoc::projectReset, act, enable);
    enable();
    return act;
}

} // namespace grix::gui
