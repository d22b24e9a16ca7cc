// The dot view (点阵预览) against the panel: for every organ type on every
// shipped screen model, the canvas in the dot view, the virtual panel's
// drawing of the compiled image and the simulator's screen hold the same
// dots, compared without tolerance. The drawing with the desktop's fonts is
// compared with them as far as it promises (docs/glyphs.md).
#include "core/compiler/Compiler.h"
#include "core/io/Files.h"
#include "core/io/RecordList.h"
#include "core/libraries/Records.h"
#include "core/model/Activation.h"
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "gui/property/PropertyControls.h"
#include "support/GuiFixture.h"
#include "support/Person.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <cmath>

using namespace grix;
using namespace grix::gui;

namespace {

const QString kBin = QStringLiteral(GRIX_PROGRAM_DIR "/");

// A started program on a copy of the shipped libraries.
struct Shipped {
    QTemporaryDir home;
    test::ScriptedPrompter prompter;
    std::unique_ptr<CGRIXApp> app;
    Shipped() {
        for (const char *name : {"screen.lib", "device.lib", "style.lib", "lamp.lib", "funckey.lib", "user.lib"})
            QFile::copy(kBin + QLatin1String(name), home.filePath(QLatin1String(name)));
        QFile ini(home.filePath(QStringLiteral("GRIX.INI")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[TIP]\r\nHIDE=1\r\n");
        ini.close();
        app = std::make_unique<CGRIXApp>(&prompter);
        if (app->initInstance({QStringLiteral("--home"), home.path()}) != 0)
            qFatal("start-up failed");
    }
    std::string file(const char *name) const { return home.filePath(QLatin1String(name)).toStdString(); }
    CMainFrame &frame() { return *app->frame(); }
    CGRIXView &view() { return *frame().findChild<CGRIXView *>(); }
    // The command's item, found in the menus of the menu bar.
    QAction *menuItem(int command) {
        for (QAction *top : frame().menuBar()->actions())
            if (top->menu())
                for (QAction *a : top->menu()->actions())
                    if (a->objectName() == commandName(command))
                        return a;
        qFatal("no menu item for %d", command);
        return nullptr;
    }
    // Runs a program of the build; its exit code.
    int run(const QString &program, const QStringList &args) {
        QProcess proc;
        proc.start(kBin + program, args);
        if (!proc.waitForFinished(60000))
            return -1;
        if (proc.exitCode() != 0)
            qWarning("%s", proc.readAll().constData());
        return proc.exitCode();
    }
};

// One picture with an organ of every type, inside a 128 x 64 corner.
CProject everyOrganType(const ScreenModel &model, const std::vector<std::string> &devices) {
    CProject p;
    p.initialise();
    activateScreenModel(p, model);
    CommDevice d = *parseCommDevice(devices[2]); // the serial "ZUNTE"
    activateCommDevice(p, d);
    p.deviceName = d.name;
    p.pictureCount = 1;
    auto &pic = p.organs[0];
    int n = 0;
    auto add = [&](OrganType type, int x, int y) -> std::string & {
        std::string &r = pic[static_cast<std::size_t>(++n)];
        r = makeOrganRecord(p, type, x, y);
        return r;
    };
    setStaticText(add(OrganType::StaticInfo, 0, 0), gbk("锅炉Ag"));
    setStateText(add(OrganType::DynamicInfo, 56, 0), 0, gbk("运行"));
    std::string &number = add(OrganType::DataDisplay, 0, 16);
    setField(number, dataDisplay::digits, 4);
    setField(number, dataDisplay::decimals, 1);
    setField(number, dataDisplay::isSigned, 1);
    add(OrganType::FunctionKey, 48, 16);
    add(OrganType::IndicatorLamp, 72, 16);
    std::string &bar = add(OrganType::BarGraph, 0, 36);
    setField(bar, graph::width, 24);
    setField(bar, graph::height, 28);
    std::string &trend = add(OrganType::TrendGraph, 32, 36);
    setField(trend, graph::width, 48);
    setField(trend, graph::height, 28);
    pic[0] = makeHeader(1, 1, n, "");
    return p;
}

// Ink of the dots of a picture drawn one pixel per dot, or of a canvas frame
// (dot x covers the pixels from trunc(x * scale)): dark is ink.
std::vector<bool> dotsOf(const QImage &image, int width, int height, float scale) {
    std::vector<bool> ink;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ink.push_back(qGray(image.pixel(dotsToPixels(x, scale), dotsToPixels(y, scale))) < 128);
    return ink;
}

int differing(const std::vector<bool> &a, const std::vector<bool> &b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return a.size() == b.size() ? n : -1;
}

// The picture of every organ type on shipped screen model `model`, saved
// and opened in the program, without grid or selection (a click on empty
// canvas), drawn once.
void openEveryOrganType(Shipped &s, int model, ScreenModel &shipped, CProject &project) {
    auto screens = readRecordList(s.file("screen.lib"));
    auto devices = readRecordList(s.file("device.lib"));
    QVERIFY(screens && devices && model < static_cast<int>(screens->size()));
    auto m = parseScreenModel((*screens)[static_cast<std::size_t>(model)]);
    QVERIFY(m.ok());
    shipped = *m;
    project = everyOrganType(shipped, *devices);
    const std::string path = s.file("types.grix");
    QVERIFY(writeProject(path, project).ok());
    s.app->document()->openPath(path);
    QVERIFY(s.app->document()->projectOpen);
    s.menuItem(ID_GRID)->trigger();
    const QSize canvasSize = s.view().canvas()->size();
    QTest::mouseClick(s.view().canvas(), Qt::LeftButton, {}, QPoint(canvasSize.width() - 3, canvasSize.height() - 3));
    QTest::qWait(60);
}

} // namespace

class DotViewTest : public QObject {
    Q_OBJECT
private slots:
    void commandInMenuAndToolBarAndRemembered();
    void dotViewVirtualPanelAndSimulatorAgree_data();
    void dotViewVirtualPanelAndSimulatorAgree();
    void drawingWithFontsAgreesWhereItPromises_data();
    void drawingWithFontsAgreesWhereItPromises();
    void placingClickingAndDraggingAreExactInTheDotView();
    void aSizeWithoutRoomForThePointIsNamedInTheDotView();
};

void DotViewTest::commandInMenuAndToolBarAndRemembered() {
    test::Program p;
    p.newProject(1);
    QAction *dots = p.frame().findChild<QAction *>(commandName(ID_DOT_VIEW));
    QVERIFY(dots);
    QCOMPARE(dots->text(), QStringLiteral("点阵预览(&D)"));
    QVERIFY(dots->isCheckable());
    QVERIFY(p.frame().mainToolBar()->actions().contains(dots));
    QVERIFY(!dots->icon().isNull());
    auto *view = p.frame().findChild<CGRIXView *>();
    QVERIFY(!view->dotView());
    test::triggerFromMenuBar(p, ID_DOT_VIEW);
    QVERIFY(view->dotView());
    view->saveWindowState();
    QVERIFY(QFile(p.path(QStringLiteral("GRIX.INI"))).open(QIODevice::ReadOnly));
    QFile ini(p.path(QStringLiteral("GRIX.INI")));
    ini.open(QIODevice::ReadOnly);
    QVERIFY(ini.readAll().contains("DOTVIEW=1"));
}

void DotViewTest::dotViewVirtualPanelAndSimulatorAgree_data() {
    QTest::addColumn<int>("model");
    for (int m = 0; m < 6; ++m)
        QTest::newRow(qPrintable(QStringLiteral("screen model %1").arg(m))) << m;
}

void DotViewTest::dotViewVirtualPanelAndSimulatorAgree() {
    QFETCH(int, model);
    Shipped s;
    ScreenModel shipped;
    CProject project;
    openEveryOrganType(s, model, shipped, project);
    if (QTest::currentTestFailed())
        return;
    const ScreenModel *m = &shipped;
    const std::string path = s.file("types.grix");

    // The dot view, chosen from the menu.
    s.menuItem(ID_DOT_VIEW)->trigger();
    QVERIFY(s.view().dotView());
    QTest::qWait(60);
    const CProject &open = s.app->document()->project();
    const QImage frame = s.view().canvas()->frame();
    QCOMPARE(frame.size(), QSize(open.screen.canvasWidth, open.screen.canvasHeight));
    const std::vector<bool> canvas = dotsOf(frame, m->width, m->height, open.screen.scale);

    // The virtual panel draws the compiled image (the editor's sample values).
    const QString home = s.home.path();
    QCOMPARE(s.run(QStringLiteral("grix-cli"),
                   {QStringLiteral("--home"), home, QStringLiteral("compile"), QString::fromStdString(path),
                    QStringLiteral("-o"), s.home.filePath(QStringLiteral("types.bin"))}),
             0);
    QCOMPARE(s.run(QStringLiteral("grix-panelsim"),
                   {QStringLiteral("--image"), s.home.filePath(QStringLiteral("types.bin")), QStringLiteral("--render"),
                    s.home.filePath(QStringLiteral("panel")), QStringLiteral("--scale"), QStringLiteral("1")}),
             0);
    const QImage panel(s.home.filePath(QStringLiteral("panel/picture-001.png")));
    QCOMPARE(panel.size(), QSize(m->width, m->height));
    const std::vector<bool> panelDots = dotsOf(panel, m->width, m->height, 1.0f);
    int ink = 0;
    for (bool b : panelDots)
        ink += b ? 1 : 0;
    QVERIFY(ink > 300);
    if (differing(canvas, panelDots) != 0 && qEnvironmentVariableIsSet("GRIX_DOT_DUMP")) {
        frame.save(QStringLiteral("/tmp/dot-canvas-%1.png").arg(model));
        panel.save(QStringLiteral("/tmp/dot-panel-%1.png").arg(model));
    }
    QCOMPARE(differing(canvas, panelDots), 0);

    // The simulator at its start (every register 0) against the virtual
    // panel given the same values. A trend's curve is the one thing the
    // drawing of an image cannot be given: the simulator draws its own
    // history there, so the trend's box is left out of this comparison (with
    // the one dot beyond its right and bottom edge that the 2-dot pen reaches).
    auto styles = loadStyleData(home.toStdString() + "/");
    QVERIFY(styles.ok());
    CompileOptions options;
    options.styles = *styles;
    auto compiled = compileProject(project, options);
    QVERIFY(compiled.ok() && compiled->errorCount == 0);
    QString values = QStringLiteral("{");
    for (const RegisterBinding &r : compiled->registers) {
        if (r.variable < 0)
            continue;
        const unsigned reg = static_cast<unsigned>(r.address) |
                             static_cast<unsigned>(project.variables[static_cast<std::size_t>(r.variable)].encoding);
        values +=
            QStringLiteral("%1\"%2\": 0").arg(values.size() > 1 ? QStringLiteral(", ") : QString()).arg(reg, 0, 16);
    }
    values += QLatin1Char('}');
    QVERIFY(values.size() > 2);
    QFile valuesFile(s.home.filePath(QStringLiteral("values.json")));
    QVERIFY(valuesFile.open(QIODevice::WriteOnly));
    valuesFile.write(values.toUtf8());
    valuesFile.close();
    QCOMPARE(s.run(QStringLiteral("grix-panelsim"),
                   {QStringLiteral("--image"), s.home.filePath(QStringLiteral("types.bin")), QStringLiteral("--render"),
                    s.home.filePath(QStringLiteral("valued")), QStringLiteral("--scale"), QStringLiteral("1"),
                    QStringLiteral("--values"), valuesFile.fileName()}),
             0);
    QFile script(s.home.filePath(QStringLiteral("walk.txt")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("render %1\n").arg(s.home.filePath(QStringLiteral("sim.png"))).toUtf8());
    script.close();
    QCOMPARE(s.run(QStringLiteral("grix-cli"),
                   {QStringLiteral("--home"), home, QStringLiteral("simulate"), QString::fromStdString(path),
                    QStringLiteral("--script"), script.fileName()}),
             0);
    std::vector<bool> simulated = dotsOf(QImage(s.home.filePath(QStringLiteral("sim.png"))), m->width, m->height, 1.0f);
    std::vector<bool> valued =
        dotsOf(QImage(s.home.filePath(QStringLiteral("valued/picture-001.png"))), m->width, m->height, 1.0f);
    const std::string &trend = project.organs[0][7];
    QCOMPARE(organType(trend), 6);
    const int left = getField(trend, organ::x), top = getField(trend, organ::y);
    for (int y = top; y <= std::min(top + getField(trend, graph::height), m->height - 1); ++y)
        for (int x = left; x <= std::min(left + getField(trend, graph::width), m->width - 1); ++x)
            simulated[static_cast<std::size_t>(y * m->width + x)] = valued[static_cast<std::size_t>(y * m->width + x)] =
                false;
    QVERIFY(differing(simulated, panelDots) > 0); // the values are not the samples
    QCOMPARE(differing(simulated, valued), 0);
}

void DotViewTest::drawingWithFontsAgreesWhereItPromises_data() {
    QTest::addColumn<int>("model");
    QTest::newRow("0.41:1") << 0;
    QTest::newRow("1:1") << 2;
}

void DotViewTest::drawingWithFontsAgreesWhereItPromises() {
    QFETCH(int, model);
    Shipped s;
    ScreenModel shipped;
    CProject project;
    openEveryOrganType(s, model, shipped, project);
    if (QTest::currentTestFailed())
        return;
    const ScreenModel *m = &shipped;
    const float scale = s.app->document()->project().screen.scale;
    const std::vector<bool> fonts = dotsOf(s.view().canvas()->frame(), m->width, m->height, scale);
    s.menuItem(ID_DOT_VIEW)->trigger();
    QTest::qWait(60);
    const std::vector<bool> dots = dotsOf(s.view().canvas()->frame(), m->width, m->height, scale);
    const CProject &open = s.app->document()->project();
    // Every organ's box in dots; ink outside every box is a fault of either view.
    std::vector<QRect> boxes;
    for (int k = 1; k <= open.organCount; ++k) {
        const OrganRect r = organRect(open.current()[static_cast<std::size_t>(k)], open.screen, s.view().bitmaps());
        const int l = static_cast<int>(static_cast<float>(r.left) / scale);
        const int t = static_cast<int>(static_cast<float>(r.top) / scale);
        const int right = static_cast<int>(std::ceil(static_cast<float>(r.right) / scale));
        const int bottom = static_cast<int>(std::ceil(static_cast<float>(r.bottom) / scale));
        // A graph's 2-dot pen reaches one dot past its box.
        const int pen = organType(open.current()[static_cast<std::size_t>(k)]) >= 5 ? 1 : 0;
        boxes.push_back(QRect(QPoint(l, t), QPoint(right - 1, bottom - 1)).adjusted(-pen, -pen, pen, pen));
    }
    const auto at = [&](const std::vector<bool> &v, int x, int y) {
        return v[static_cast<std::size_t>(y * m->width + x)];
    };
    for (int y = 0; y < m->height; ++y)
        for (int x = 0; x < m->width; ++x) {
            if (!at(fonts, x, y) && !at(dots, x, y))
                continue;
            bool inside = false;
            for (const QRect &b : boxes)
                inside = inside || b.contains(x, y);
            QVERIFY2(inside, qPrintable(QStringLiteral("ink outside every organ at dot %1,%2").arg(x).arg(y)));
        }
    for (int k = 1; k <= open.organCount; ++k) {
        const std::string &r = open.current()[static_cast<std::size_t>(k)];
        const QRect &box = boxes[static_cast<std::size_t>(k - 1)];
        const int type = organType(r);
        if (type <= 2) {
            // Texts and numbers: the faces' shapes differ, the cells do not:
            // a character cell has ink in both views or in neither.
            const int cw = getField(r, textAttr::charWidth);
            for (int cx = box.left(); cx + cw <= box.right() + 1; cx += cw) {
                bool f = false, d = false;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = cx; x < cx + cw; ++x) {
                        f = f || at(fonts, x, y);
                        d = d || at(dots, x, y);
                    }
                QVERIFY2(f == d,
                         qPrintable(
                             QStringLiteral("type %1: the cell at dot %2 has ink in one view only").arg(type).arg(cx)));
            }
        } else if ((type == 3 || type == 4) && scale == 1.0f) {
            // A key's or lamp's bitmap, dot for dot on a 1:1 screen.
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    QVERIFY2(at(fonts, x, y) == at(dots, x, y),
                             qPrintable(QStringLiteral("type %1 at %2,%3").arg(type).arg(x).arg(y)));
        }
    }
}

// The same gestures in both views give the same records: the dot view
// changes only how the picture is drawn.
void DotViewTest::placingClickingAndDraggingAreExactInTheDotView() {
    std::vector<std::string> records[2];
    for (int view = 0; view < 2; ++view) {
        test::Person u;
        u.newProject(1);
        if (view == 1)
            u.choose(ID_DOT_VIEW);
        QCOMPARE(u.view().dotView(), view == 1);
        u.place(4, QPoint(100, 40)); // a lamp
        u.place(0, QPoint(20, 100)); // a static info
        u.clickCanvas(QPoint(300, 130));
        u.waitTicks();
        u.clickCanvas(QPoint(105, 45)); // selects the lamp
        u.waitTicks();
        QVERIFY(isSelected(u.doc().project().current()[1]));
        QVERIFY(!isSelected(u.doc().project().current()[2]));
        const int placedAt = getField(u.doc().project().current()[1], organ::x);
        u.dragCanvas(QPoint(105, 45), QPoint(160, 70));
        u.waitTicks();
        const CProject &p = u.doc().project();
        QVERIFY(getField(p.current()[1], organ::x) > placedAt);
        for (int k = 1; k <= p.organCount; ++k)
            records[view].push_back(p.current()[static_cast<std::size_t>(k)]);
    }
    QCOMPARE(records[1].size(), std::size_t{2});
    QCOMPARE(records[1], records[0]);
}

QTEST_MAIN(DotViewTest)
// A data display whose size has no room for a decimal point: the dot view
// does not draw it wrong, it falls back and names the compile's reason.
void DotViewTest::aSizeWithoutRoomForThePointIsNamedInTheDotView() {
    test::Person u;
    u.newProject(1);
    u.choose(ID_DOT_VIEW);
    u.place(2, QPoint(40, 40)); // a data display, 宋体 8x16
    u.typeInto(Control::DecimalsEdit, QStringLiteral("2"));
    u.key(Qt::Key_Return);
    u.waitTicks();
    QStatusBar *bar = u.frame().statusBar();
    QVERIFY(!bar->currentMessage().startsWith(QStringLiteral("点阵预览无法显示")));
    // Width 4, the first entry, by the keyboard on the combo box.
    auto *width = test::child<QComboBox>(&u.view(), controlName(Control::CharWidthCombo));
    QTest::mouseClick(width, Qt::LeftButton);
    if (QWidget *popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
    QTest::keyClick(width, Qt::Key_Home);
    QCOMPARE(width->currentText(), QStringLiteral("4"));
    u.waitTicks();
    QTRY_VERIFY(bar->currentMessage().startsWith(QStringLiteral(
        "点阵预览无法显示本画面:错误:画面 1 元件 1 显示小数,宋体(字宽 4,字高 16)的数字和小数点无法分开")));
}

#include "DotViewTest.moc"
