// The canvas drawing of each organ type against small reference pictures
// (tests/gui/golden). GRIX_UPDATE_GOLDEN=1 rewrites them after a deliberate
// change; look at them before committing.
#include "core/model/Activation.h"
#include "core/model/Organs.h"
#include "core/text/Gbk.h"
#include "gui/CanvasPainter.h"
#include "gui/FileAssociation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace grix;
using namespace grix::gui;

namespace {
// Builds a one-picture project with a 48 by 32 dot canvas at scale 2.25, one key of style 7 and no
// organs; it is returned by value, so each data row starts from the same state.
CProject smallProject() {
    CProject p;
    p.initialise();
    p.screen.scale = 2.25f;
    p.screen.minSpacing = 4;
    p.screen.canvasWidth = dotsToPixels(48, 2.25f);
    p.screen.canvasHeight = dotsToPixels(32, 2.25f);
    p.screen.keyCount = 1;
    p.screen.keyStyle[0] = 7;
    p.organCount = 0;
    return p;
}

// dx and dy are twice the offset of the dot's centre from the bitmap's centre, so a dot is set
// when it lies between radius (size-4)/2 and size/2. For size 12, dot (0,5) gives r2 = 121 + 1 =
// 122, inside 64..144, so it is set; the corner (0,0) gives 242 and the centre dot (5,5) gives 2,
// so both stay clear.
Bitmap ring(const std::string &name, int size) {
    Bitmap b;
    b.name = name;
    b.width = b.height = size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int dx = 2 * x - size + 1, dy = 2 * y - size + 1, r2 = dx * dx + dy * dy;
            // Dots go in row by row, y outer and x inner.
            b.dots.push_back(r2 <= size * size && r2 >= (size - 4) * (size - 4) ? 1 : 0);
        }
    return b;
}
} // namespace

class GoldenTest : public QObject {
    Q_OBJECT
private slots:
    void organTypes_data();
    void organTypes();
    void fileTypeRegistration();
};

// The name column is also the golden file's base name; the meaning of variant depends on type: bar
// direction, hidden key, selected trend, or text attribute bits.
void GoldenTest::organTypes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("variant");
    for (int direction = 0; direction < 4; ++direction)
        QTest::addRow("bar-%d", direction) << QStringLiteral("bar-%1").arg(direction) << 5 << direction;
    QTest::newRow("trend") << "trend" << 6 << 0;
    QTest::newRow("lamp") << "lamp" << 4 << 0;
    QTest::newRow("key") << "key" << 3 << 0;
    QTest::newRow("key-hidden") << "key-hidden" << 3 << 1;
    QTest::newRow("selected-trend") << "selected-trend" << 6 << 1;
    // Text organs: dots from the installed CJK faces (see scripts/packages.txt).
    QTest::newRow("static") << "static" << 0 << 0;
    QTest::newRow("static-inverse") << "static-inverse" << 0 << textAttr::kReverse;
    QTest::newRow("static-vector") << "static-vector" << 0 << (textAttr::kVector | textAttr::kReverse);
    QTest::newRow("dynamic") << "dynamic" << 1 << 0;
    QTest::newRow("data") << "data" << 2 << 0;
}

void GoldenTest::organTypes() {
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, variant);
    CProject p = smallProject();
    std::string r = makeOrganRecord(p, static_cast<OrganType>(type), 4, 4);
    // Only the selected-trend row draws a selected organ; every other row clears selection
    // explicitly.
    setSelected(r, type == 6 && variant == 1);
    BitmapList bitmaps;
    // Both graph types get the same 36 by 24 size so their pictures fit the small canvas.
    if (type == 5 || type == 6) {
        setField(r, graph::width, 36);
        setField(r, graph::height, 24);
        if (type == 5)
            setField(r, graph::direction, variant);
    }
    if (type == 3)
        setField(r, functionKey::hidden, variant);
    if (type == 0) {
        setField(r, textAttr::attr, variant);
        if (variant == 0) {
            setStaticText(r, gbk("温A<i>U0003</i>"));
        } else {
            // 6-dot cells: the last text box of a vector-font organ reaches
            // the organ's aligned width, the plain inverse one stops at 3 cells.
            setStaticText(r, gbk("<i>U0003</i>温A"));
            setField(r, textAttr::charWidth, 6);
        }
    }
    if (type == 1)
        setStateText(r, 0, gbk("运行1"));
    if (type == 2) {
        setField(r, dataDisplay::digits, 3);
        setField(r, dataDisplay::decimals, 3);
    }
    // The lamp's first bitmap, H0007 and U0003 are all supplied; U0003 is the picture the static
    // texts embed through their <i> tag.
    bitmaps.add(ring(lampBitmapName(r, 0), 12));
    bitmaps.add(ring("H0007", 16));
    bitmaps.add(ring("U0003", 12));
    // The record goes into slot 1 and organCount is raised to match, so the composed frame
    // includes it.
    p.current()[1] = r;
    p.organCount = 1;
    CanvasState state;
    // With the grid off, the reference pictures hold only the organ drawing.
    state.grid = false;
    QImage image;
    composeFrame(image, p, bitmaps, state);

    const QString file = QStringLiteral(GRIX_GOLDEN_DIR "/") + name + QStringLiteral(".png");
    // In update mode the picture is written and the comparison is skipped.
    if (qEnvironmentVariableIsSet("GRIX_UPDATE_GOLDEN")) {
        QVERIFY(image.save(file, "PNG"));
        return;
    }
    QImage golden(file);
    // A missing reference fails the row and names the file it looked for.
    QVERIFY2(!golden.isNull(), qPrintable(file));
    // Both sides are converted to RGB32 so only pixel colours are compared, whatever format the
    // PNG loads as.
    QCOMPARE(image.convertToFormat(QImage::Format_RGB32), golden.convertToFormat(QImage::Format_RGB32));
}

void GoldenTest::fileTypeRegistration() {
    // The path is quoted, embedded quotes and the dollar sign get a backslash, and the file
    // placeholder %f follows.
    QCOMPARE(desktopExecLine(QStringLiteral("/opt/my \"grix\"/$bin/grix")),
             QStringLiteral("\"/opt/my \\\"grix\\\"/\\$bin/grix\" %f"));
    // A literal percent sign is doubled so it is not read as a field code.
    QCOMPARE(desktopExecLine(QStringLiteral("/a%b/grix")), QStringLiteral("\"/a%%b/grix\" %f"));
    // The temporary directory stands for the data home; the files are looked for under
    // mime/packages and applications within it.
    QTemporaryDir home;
    QVERIFY(writeFileTypeFiles(home.path(), QStringLiteral("/opt/grix/grix")));
    QFile mime(home.filePath(QStringLiteral("mime/packages/x-grix.xml")));
    QVERIFY(mime.open(QIODevice::ReadOnly));
    QVERIFY(mime.readAll().contains("<glob pattern=\"*.grix\""));
    QFile desktop(home.filePath(QStringLiteral("applications/org.grix.Grix.desktop")));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    const QByteArray entry = desktop.readAll();
    QVERIFY(entry.contains("Exec=\"/opt/grix/grix\" %f\n"));
    QVERIFY(entry.contains("MimeType=application/x-grix;"));
}

QTEST_MAIN(GoldenTest)
#include "GoldenTest.moc"
