#include "gui/simulator/SimulatorCommand.h"

#include "core/app/ProgramFiles.h"
#include "core/libraries/SystemLibrary.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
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

// The start of a simulator, as guarded as its steps: a fault is a message.
Result<std::unique_ptr<CPanelSimulator>> simulateGuarded(CGRIXDoc &doc) {
    try {
        return simulate(doc);
    } catch (const std::exception &e) {
        return Status::failure(std::string("仿真出错,仿真已停止:\n") + e.what());
    }
}

// Where the simulator window goes: beside the editor when the screen has room
// for it there, else beside the editor's canvas (over its lists, never over
// the canvas), shrunk to the room down to its smallest size. `frame` and
// `canvas` are global rectangles; the result is the window's outer rectangle.
QRect besideTheCanvas(const QRect &free, const QRect &frame, const QRect &canvas, QSize wanted, QSize minimum) {
    constexpr int kGap = 8;
    for (const QRect &avoid : {frame, canvas}) {
        const QRect rooms[] = {
            QRect(QPoint(avoid.right() + 1 + kGap, free.top()), free.bottomRight()),
            QRect(free.topLeft(), QPoint(avoid.left() - 1 - kGap, free.bottom())),
            QRect(QPoint(free.left(), avoid.bottom() + 1 + kGap), free.bottomRight()),
        };
        for (const QRect &room : rooms) {
            if (room.width() < minimum.width() || room.height() < minimum.height())
                continue;
            QSize size = wanted.boundedTo(room.size());
            // Next to what it avoids, level with the editor's top where it can be.
            int x = room.left() >= avoid.right() ? room.left() : room.right() + 1 - size.width();
            int y = std::clamp(frame.top(), room.top(), room.bottom() + 1 - size.height());
            if (room.top() > avoid.top())
                y = room.top();
            return QRect(QPoint(x, y), size);
        }
    }
    // No room anywhere: the old place, kept on the screen.
    QRect r(frame.topRight() + QPoint(kGap, 0), wanted);
    r.moveLeft(std::max(free.left(), std::min(r.left(), free.right() + 1 - r.width())));
    r.moveTop(std::max(free.top(), std::min(r.top(), free.bottom() + 1 - r.height())));
    return r;
}

} // namespace

QAction *installSimulatorCommand(CMainFrame &frame, CGRIXDoc &doc) {
    auto *act = new QAction(simulatorIcon(), QStringLiteral("仿真(&R)\tF5"), &frame);
    act->setObjectName(QStringLiteral("simulate"));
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
    QObject::connect(act, &QAction::triggered, &frame, [&frame, &doc, window, act] {
        if (!doc.projectOpen)
            return;
        auto panel = simulateGuarded(doc);
        if (!panel) {
            doc.prompter().tell(&frame, QString::fromStdString(panel.message()).remove(QLatin1Char('\r')));
            return;
        }
        bool fresh = !*window;
        if (fresh) {
            *window = new CSimulatorWnd(&frame);
            // F5 restarts from the simulator window as well.
            (*window)->addAction(act);
            (*window)->onFault = [&frame, &doc](const QString &text) { doc.prompter().tell(&frame, text); };
        }
        (*window)->start(std::move(*panel));
        QRect free = frame.screen() ? frame.screen()->availableGeometry() : QRect();
        if (fresh && free.isValid()) {
            QWidget *canvas = frame.view()->canvas();
            QRect onCanvas(canvas->mapToGlobal(QPoint(0, 0)), canvas->size());
            QSize decoration = (*window)->frameGeometry().size() - (*window)->size();
            QRect at = besideTheCanvas(free, frame.frameGeometry(), onCanvas, (*window)->sizeHint() + decoration,
                                       (*window)->minimumSizeHint() + decoration);
            (*window)->resize(at.size() - decoration);
            (*window)->move(at.topLeft());
        }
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
