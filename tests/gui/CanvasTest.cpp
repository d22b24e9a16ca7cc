// The canvas: one frame of a picture composed off screen, and the picture
// and organ lists with the picture commands.
#include "core/model/Activation.h"
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"
#include "core/text/Gbk.h"
#include "gui/CCopyPicDlg.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/CanvasPainter.h"
#include "gui/Commands.h"
#include "gui/property/CPropertyPanel.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <random>

using namespace grix;
using namespace grix::gui;
using grix::test::Program;

namespace {
// Frames are compared against these exact values: a pixel is ink only when it is exactly black, so
// the grey grid dots count as neither ink nor white.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// A 192 x 64-dot screen at `scale`, spacing 4, and an empty picture.
CProject emptyProject(float scale = 2.25f) {
    // The screen fields are set after initialise(), so whatever it chose for them is replaced.
    CProject p;
    p.initialise();
    p.screen.scale = scale;
    p.screen.minSpacing = 4;
    // At the default scale 2.25 this gives 432 x 144 pixels, the size emptyPictureShowsGridOnly
    // checks.
    p.screen.canvasWidth = dotsToPixels(192, scale);
    p.screen.canvasHeight = dotsToPixels(64, scale);
    p.screen.keyCount = 1;
    // Key style 5 matches keyBitmapName(5), which keptDrawingsMatchAFreshFrame adds as a bitmap;
    // that test later switches this style between 5 and 6.
    p.screen.keyStyle[0] = 5;
    // Cleared after initialise() so the current picture starts with no organs, whatever
    // initialise() left.
    p.organCount = 0;
    return p;
}

// Slots count from 1: the first organ added goes to index 1, and the returned number is that
// index, which the tests use to reach the record again.
int addOrgan(CProject &p, OrganType type, int x, int y) {
    std::string record = makeOrganRecord(p, type, x, y);
    // The organ starts unselected so ink counts cover only its own drawing; selectionMarkIsDotted
    // shows that a selected organ draws more.
    setSelected(record, false);
    p.current()[static_cast<std::size_t>(++p.organCount)] = record;
    return p.organCount;
}

// Counts exactly black pixels inside r, edges included.
int countInk(const QImage &img, QRect r) {
    int n = 0;
    // Clipping first lets callers pass boxes that reach past the image, such as the one-pixel
    // margin in everyTypeDrawsInsideItsBox, without reading outside it; an empty intersection
    // counts 0.
    r = r.intersected(img.rect());
    // QRect's bottom() and right() are the last pixels inside, hence <=; e.g. QRect(0, 6, 12, 10)
    // covers rows 6..15 and columns 0..11.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixel(x, y) == kBlack;
    return n;
}

// Each call starts from a new CanvasState and an empty QImage, so nothing kept in a state by an
// earlier call is reused; only the grid flag is set.
QImage frameOf(const CProject &p, const BitmapList &bitmaps = {}, bool grid = false) {
    CanvasState state;
    state.grid = grid;
    QImage image;
    composeFrame(image, p, bitmaps, state);
    return image;
}

// Every one of the w*h dots is set, so the bitmap draws as a solid block whose ink count at scale
// 1 is w*h, e.g. 12 x 10 gives the 120 checked in bitmapTagThenLetters.
Bitmap solidBitmap(const std::string &name, int w, int h) {
    Bitmap b;
    b.name = name;
    b.width = w;
    b.height = h;
    b.dots.assign(static_cast<std::size_t>(w * h), 1);
    return b;
}
// Pieces of ink (8-connected) of an image, each as its pixel count and box.
std::vector<std::pair<int, QRect>> inkPieces(const QImage &img) {
    std::vector<std::pair<int, QRect>> pieces;
    // One flag per pixel, indexed y * width + x, so each black pixel starts or joins exactly one
    // piece.
    std::vector<bool> seen(static_cast<std::size_t>(img.width() * img.height()), false);
    for (int y0 = 0; y0 < img.height(); ++y0)
        for (int x0 = 0; x0 < img.width(); ++x0) {
            // A pixel already taken by an earlier piece, or one that is not black, starts no new
            // piece.
            if (seen[static_cast<std::size_t>(y0 * img.width() + x0)] || img.pixel(x0, y0) != kBlack)
                continue;
            int count = 0;
            QRect box(x0, y0, 1, 1);
            std::vector<QPoint> todo{{x0, y0}};
            // Pixels are marked when pushed rather than when popped, so each enters the stack once
            // and count ends as the piece's exact pixel count.
            seen[static_cast<std::size_t>(y0 * img.width() + x0)] = true;
            while (!todo.empty()) {
                const QPoint at = todo.back();
                todo.pop_back();
                ++count;
                // QRect's |= gives the smallest rectangle holding both, so the box grows to take
                // in every pixel popped.
                box |= QRect(at, QSize(1, 1));
                // All eight neighbours are tried, so dots touching only at a corner join one
                // piece; the centre is already marked and is skipped.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint n = at + QPoint(dx, dy);
                        if (!img.rect().contains(n) || img.pixel(n) != kBlack)
                            continue;
                        // For std::vector<bool> the subscript yields a proxy reference, so this
                        // auto variable refers into seen and setting it marks the pixel there.
                        auto mark = seen[static_cast<std::size_t>(n.y() * img.width() + n.x())];
                        if (!mark) {
                            mark = true;
                            todo.push_back(n);
                        }
                    }
            }
            // The pair holds the pixel count first and the bounding box second.
            pieces.emplace_back(count, box);
        }
    return pieces;
}
} // namespace

// QTest runs each private slot as a test function, and a slot ending in _data supplies the rows
// for the slot of the same name.
class CanvasTest : public QObject {
    Q_OBJECT
private slots:
    void emptyPictureShowsGridOnly();
    void inverseEmptyStaticInfoShowsBlackCell();
    void bitmapTagThenLetters();
    void characterThePanelLacksIsMarked();
    void barDirectionsFillTheirThird_data();
    void barDirectionsFillTheirThird();
    void lampFallsBackToStateOne();
    void selectionMarkIsDotted();
    void everyTypeDrawsInsideItsBox();
    void decimalPointStandsApart_data();
    void decimalPointStandsApart();
    void keptDrawingsMatchAFreshFrame();
    void pictureCommands();
    void copyPicture();
    void organPopupMenu();
};

void CanvasTest::emptyPictureShowsGridOnly() {
    CProject p = emptyProject();
    const QImage img = frameOf(p, {}, true);
    QCOMPARE(img.size(), QSize(432, 144));
    // Pitch 18: dots at 17..18 of every 18 pixels, none on the border.
    QCOMPARE(img.pixel(17, 17), qRgb(128, 128, 128));
    QCOMPARE(img.pixel(18, 18), qRgb(128, 128, 128));
    // (19, 19) is just past the dot at 17..18, so it stays white.
    QCOMPARE(img.pixel(19, 19), kWhite);
    // The far corner lies on the border, where no grid dot is drawn.
    QCOMPARE(img.pixel(431 - 0, 143), kWhite);
    int grey = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            grey += img.pixel(x, y) != kWhite;
    // 432 / 18 = 24 columns and 144 / 18 = 8 rows of cells; grid points lie only between cells, 23
    // x 7 = 161 of them, each a 2 x 2 block, giving 644 non-white pixels.
    QCOMPARE(grey, (432 / 18 - 1) * (144 / 18 - 1) * 4);
    // Without the grid flag the same empty picture has no black pixel at all.
    QCOMPARE(countInk(frameOf(p), img.rect()), 0);
}

void CanvasTest::inverseEmptyStaticInfoShowsBlackCell() {
    CProject p = emptyProject();
    const int slot = addOrgan(p, OrganType::StaticInfo, 8, 8);
    std::string &r = p.current()[static_cast<std::size_t>(slot)];
    setStaticText(r, "");
    setField(r, textAttr::attr, textAttr::kReverse);
    const OrganRect box = organRect(r, p.screen, {});
    // The width of one character cell in pixels at the 2.25 scale of this project.
    const int cellW = dotsToPixels(getField(r, textAttr::charWidth), 2.25f);
    const QImage img = frameOf(p);
    // One blank cell, all black, from the organ's left edge over its full height.
    QCOMPARE(countInk(img, QRect(box.left, box.top, cellW, box.bottom - box.top)), cellW * (box.bottom - box.top));
    // The pixel just right of that one cell is white: the empty reversed text inks a single cell.
    QCOMPARE(img.pixel(box.left + cellW, box.top), kWhite);
}

void CanvasTest::bitmapTagThenLetters() {
    // At scale 1 dots and pixels coincide, so the expected boxes can be written in pixels.
    CProject p = emptyProject(1.0f);
    const int slot = addOrgan(p, OrganType::StaticInfo, 0, 0);
    std::string &r = p.current()[static_cast<std::size_t>(slot)];
    setField(r, textAttr::charWidth, 8);
    setField(r, textAttr::charHeight, 16);
    // The tag names the bitmap added below, and AB follows it in the same line.
    setStaticText(r, "<i>U0001</i>AB");
    BitmapList bitmaps;
    bitmaps.add(solidBitmap("U0001", 12, 10));
    const QImage img = frameOf(p, bitmaps);
    // The bitmap stands on the bottom of the 16-dot box: rows 6..15, columns 0..11.
    QCOMPARE(countInk(img, QRect(0, 6, 12, 10)), 120);
    QCOMPARE(countInk(img, QRect(0, 0, 12, 6)), 0);
    // The letters start at x = 12 (the bitmap's width aligned up to 12).
    QVERIFY(countInk(img, QRect(12, 0, 16, 16)) > 0);
    // Two letters 8 wide after x = 12 end before x = 28; nothing is drawn from there on.
    QCOMPARE(countInk(img, QRect(28, 0, 20, 16)), 0);
}

// A character no panel face draws is shown as a crossed box, not as a
// desktop font's glyph the panel will not have; its neighbours as ever.
void CanvasTest::characterThePanelLacksIsMarked() {
    CProject p = emptyProject(1.0f);
    const int slot = addOrgan(p, OrganType::StaticInfo, 0, 0);
    std::string &r = p.current()[static_cast<std::size_t>(slot)];
    setField(r, textAttr::charWidth, 8);
    setField(r, textAttr::charHeight, 16);
    // Three characters: A in columns 0..7, then a raw two-byte code in columns 8..23, then a
    // gbk-encoded character from x = 24.
    setStaticText(r, "A\xAA\xA1" + gbk("锅"));
    const QImage img = frameOf(p);
    // The lacking character's cell (columns 8..23): both diagonals of the box inked.
    const QRect box(9, 1, 13, 13);
    for (int k = 0; k <= 12; ++k) {
        QCOMPARE(img.pixel(box.left() + k, box.top() + k), kBlack);
        QCOMPARE(img.pixel(box.right() - k, box.top() + k), kBlack);
    }
    // The panel's own characters beside it are drawn as text, not boxed.
    QVERIFY(countInk(img, QRect(0, 0, 8, 16)) > 0);
    // The same diagonal is tried in the third cell, columns 25..37; it must break somewhere, since
    // an unbroken one would mean that character was boxed too.
    int diagonal = 0;
    for (int k = 0; k <= 12; ++k)
        diagonal += img.pixel(25 + k, 1 + k) == kBlack ? 1 : 0;
    QVERIFY(countInk(img, QRect(24, 0, 16, 16)) > 0);
    QVERIFY(diagonal < 13);
}

void CanvasTest::barDirectionsFillTheirThird_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPoint>("filled");
    QTest::addColumn<QPoint>("empty");
    // Bar of 64 x 64 pixels at (0, 0), scale 1; sample points inside the outline.
    QTest::newRow("up") << 0 << QPoint(30, 56) << QPoint(30, 10);
    QTest::newRow("down") << 1 << QPoint(30, 10) << QPoint(30, 56);
    QTest::newRow("left") << 2 << QPoint(56, 20) << QPoint(10, 20);
    QTest::newRow("right") << 3 << QPoint(10, 20) << QPoint(56, 20);
}

void CanvasTest::barDirectionsFillTheirThird() {
    QFETCH(int, direction);
    QFETCH(QPoint, filled);
    QFETCH(QPoint, empty);
    CProject p = emptyProject(1.0f);
    // The bar sits at the origin, so the sample points are measured from the organ's corner.
    const int slot = addOrgan(p, OrganType::BarGraph, 0, 0);
    std::string &r = p.current()[static_cast<std::size_t>(slot)];
    setField(r, graph::width, 64);
    setField(r, graph::height, 64);
    setField(r, graph::direction, direction);
    const QImage img = frameOf(p);
    QCOMPARE(img.pixel(filled), kBlack);
    QCOMPARE(img.pixel(empty), kWhite);
}

void CanvasTest::lampFallsBackToStateOne() {
    CProject p = emptyProject(1.0f);
    const int slot = addOrgan(p, OrganType::IndicatorLamp, 16, 8);
    const std::string &r = p.current()[static_cast<std::size_t>(slot)];
    BitmapList bitmaps;
    // Only the bitmap for state 1 exists; the state-0 name gets none.
    bitmaps.add(solidBitmap(lampBitmapName(r, 1), 8, 8));
    const QImage img = frameOf(p, bitmaps);
    const OrganRect box = organRect(r, p.screen, bitmaps);
    QCOMPARE(box.right - box.left, 16); // the missing state-0 bitmap counts 16 dots
    // The state-1 bitmap is drawn at the organ's left edge, resting on the bottom of its box.
    QCOMPARE(countInk(img, QRect(16, box.bottom - 8, 8, 8)), 64);
    // With 64 over the whole frame as well, nothing else, not even a mark for the missing state 0,
    // is drawn.
    QCOMPARE(countInk(img, img.rect()), 64);
}

void CanvasTest::selectionMarkIsDotted() {
    CProject p = emptyProject(1.0f);
    const int slot = addOrgan(p, OrganType::TrendGraph, 40, 20);
    std::string &r = p.current()[static_cast<std::size_t>(slot)];
    // The same organ is drawn unselected first, to compare with the selected frame below.
    const QImage plain = frameOf(p);
    setSelected(r, true);
    const QImage marked = frameOf(p);
    const OrganRect box = organRect(r, p.screen, {});
    // Along the top edge the mark alternates black and white.
    int changes = 0;
    // Eight pixels at each end are left out, so the corners of the mark do not enter the count.
    for (int x = box.left + 8; x < box.right - 8; ++x)
        changes += marked.pixel(x, box.top) != marked.pixel(x + 1, box.top);
    // A mark that alternates every pixel changes about once per pixel walked; a solid line would
    // change nowhere.
    QVERIFY(changes > (box.right - box.left) / 2);
    QVERIFY(plain != marked);
}

void CanvasTest::everyTypeDrawsInsideItsBox() {
    CProject p = emptyProject();
    // The bitmap list is shared across the loop, so later types are drawn with the bitmaps added
    // for earlier ones as well.
    BitmapList bitmaps;
    const OrganType types[] = {OrganType::StaticInfo,  OrganType::DynamicInfo,   OrganType::DataDisplay,
                               OrganType::FunctionKey, OrganType::IndicatorLamp, OrganType::BarGraph,
                               OrganType::TrendGraph};
    for (OrganType type : types) {
        // Each type gets its own project, so the ink counted belongs to that single organ.
        CProject one = emptyProject();
        const int slot = addOrgan(one, type, 40, 8);
        std::string &r = one.current()[static_cast<std::size_t>(slot)];
        if (type == OrganType::StaticInfo)
            setStaticText(r, gbk("温度"));
        if (type == OrganType::DynamicInfo)
            setStateText(r, 2, "RUN");
        // Solid 16 x 16 bitmaps are added for every name the organ asks for, so bitmap-drawn types
        // have ink to show.
        for (const std::string &name : organBitmapNames(r, one.screen))
            bitmaps.add(solidBitmap(name, 16, 16));
        const OrganRect box = organRect(r, one.screen, bitmaps);
        const QImage img = frameOf(one, bitmaps);
        // The box is measured with the same bitmaps used for drawing, since bitmap sizes can
        // change the box.
        const int inside = countInk(img, QRect(box.left, box.top, box.right - box.left, box.bottom - box.top));
        QVERIFY2(inside > 0, qPrintable(QString::number(static_cast<int>(type))));
        // Wide pens may spill one pixel; data display digits may reach a
        // fraction of a cell past the box. Nothing else draws outside.
        if (type != OrganType::DataDisplay)
            QVERIFY2(countInk(img, QRect(box.left - 1, box.top - 1, box.right - box.left + 2,
                                         box.bottom - box.top + 2)) == countInk(img, img.rect()),
                     qPrintable(QString::number(static_cast<int>(type))));
    }
}

// The canvas keeps each organ's drawing and repaints only what changed; after
// any edit the frame must be the one drawn from scratch. Organs overlap, and
// an inverse text with a bitmap draws with XOR over what lies below it.
void CanvasTest::decimalPointStandsApart_data() {
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("decimals");
    // Each scale is tried with a single decimal and with every digit after the point.
    QTest::newRow("1:1, one decimal") << 1.0f << 1;
    QTest::newRow("1:1, all decimals") << 1.0f << 4;
    QTest::newRow("0.41:1, one decimal") << 2.25f << 1;
    QTest::newRow("0.41:1, all decimals") << 2.25f << 4;
}

// The point of "123.4" (and "0.1234") is a piece of ink of its own, small,
// low in the digits' row, between the digit before it and the one after.
void CanvasTest::decimalPointStandsApart() {
    QFETCH(float, scale);
    QFETCH(int, decimals);
    CProject p = emptyProject(scale);
    std::string &r = p.current()[static_cast<std::size_t>(addOrgan(p, OrganType::DataDisplay, 8, 8))];
    setField(r, dataDisplay::digits, 4);
    setField(r, dataDisplay::decimals, decimals);
    // The size of one digit cell in pixels at this row's scale.
    const int w = dotsToPixels(getField(r, textAttr::charWidth), scale);
    const int h = dotsToPixels(getField(r, textAttr::charHeight), scale);
    const QImage img = frameOf(p);
    const auto pieces = inkPieces(img);
    // The digit cells start one cell (less a ninth) right of the organ.
    const int digitsLeft = dotsToPixels(8, scale) + w - w / 9;
    // With one decimal, "123.4" puts the point after cell 2; with four, "0.1234" puts it after
    // cell 0. The search window below covers that cell and the next.
    const int pointCell = decimals == 4 ? 0 : 4 - decimals - 1;
    int points = 0;
    for (const auto &[count, box] : pieces)
        if (count <= (w / 3 + 1) * (w / 3 + 1) && box.top() >= dotsToPixels(8, scale) + h / 2 &&
            box.left() >= digitsLeft + pointCell * w && box.right() < digitsLeft + (pointCell + 2) * w)
            ++points;
    // Exactly one: zero means the point is missing or joined to a digit's ink, and more means some
    // digit piece also passed the test.
    QCOMPARE(points, 1);
}

void CanvasTest::keptDrawingsMatchAFreshFrame() {
    CProject p = emptyProject();
    BitmapList bitmaps;
    bitmaps.add(solidBitmap("U0001", 12, 10));
    const char *texts[] = {"温度<i>U0001</i>PV", "AB", "<i>U0001</i>", "压力值", ""};
    // A fixed seed makes every run take the same steps, so the step number in a failure can be
    // replayed.
    std::mt19937 rng(17);
    // pick(n) returns 0..n-1; n must not be 0, as the modulo would then divide by zero.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto randomOrgan = [&] {
        const auto type = static_cast<OrganType>(pick(kOrganTypeCount));
        // Positions stay within 0..179 and 0..55 dots, inside the 192 x 64-dot screen.
        std::string r = makeOrganRecord(p, type, pick(180), pick(56));
        if (type == OrganType::StaticInfo || type == OrganType::DynamicInfo) {
            const std::string text = gbk(texts[pick(5)]);
            type == OrganType::StaticInfo ? setStaticText(r, text) : setStateText(r, 0, text);
            // Half of the text organs are reversed, so reversed text, with or without the bitmap
            // tag, overlaps other organs.
            setField(r, textAttr::attr, pick(2) ? textAttr::kReverse : 0);
        }
        // About one organ in four starts selected.
        setSelected(r, pick(4) == 0);
        return r;
    };
    for (int i = 0; i < 30; ++i)
        p.current()[static_cast<std::size_t>(++p.organCount)] = randomOrgan();
    // These bitmaps are added after the organs exist; the key name follows keyStyle[0] = 5 from
    // emptyProject.
    for (const std::string &name : {std::string("L0000"), std::string("L0001"), keyBitmapName(5)})
        bitmaps.add(solidBitmap(name, 16, 12));

    // One state is kept across all steps, so composeFrame can reuse what it kept from the step
    // before, while composeFrameUncached draws the same picture from scratch.
    CanvasState state;
    QImage kept, fresh;
    for (int step = 0; step < 120; ++step) {
        // The slot is 1..organCount; std::max keeps pick from ever being given 0.
        const int slot = 1 + pick(std::max(1, p.organCount));
        std::string &r = p.current()[static_cast<std::size_t>(slot)];
        switch (pick(9)) {
        case 0: // a drag of a few dots, any phase against the scale
            // A move of -4..+4 dots, clamped to the range the organs were placed in.
            setField(r, organ::x, std::clamp(getField(r, organ::x) + pick(9) - 4, 0, 180));
            setField(r, organ::y, std::clamp(getField(r, organ::y) + pick(9) - 4, 0, 56));
            break;
        case 1: // a drag of every organ
            for (int i = 1; i <= p.organCount; ++i) {
                std::string &o = p.current()[static_cast<std::size_t>(i)];
                // Every organ moves 4 dots right, wrapping at 180.
                setField(o, organ::x, (getField(o, organ::x) + 4) % 180);
            }
            break;
        case 2:
            setSelected(r, !isSelected(r));
            break;
        case 3:
            // Type 0 gets a new text and types 1 and 2 a new character width of 4..15; other types
            // are left as they are.
            if (organType(r) == 0)
                setStaticText(r, gbk(texts[pick(5)]));
            else if (organType(r) <= 2)
                setField(r, textAttr::charWidth, 4 + pick(12));
            break;
        case 4:
            // Adding stops at 60 organs.
            if (p.organCount < 60)
                p.current()[static_cast<std::size_t>(++p.organCount)] = randomOrgan();
            break;
        case 5:
            // Lowering the count drops the last organ while leaving its record in the array; at
            // least one organ always stays.
            if (p.organCount > 1)
                --p.organCount;
            break;
        case 6: // z-order
            // Swapping two records changes their drawing order; the same slot may be picked twice,
            // which swaps r with itself.
            std::swap(r, p.current()[static_cast<std::size_t>(1 + pick(p.organCount))]);
            break;
        case 7: // a style changed under the organs
            // A U0001 of 8..15 x 6..13 dots and a possibly different key style change how organs
            // draw without touching their records.
            bitmaps.add(solidBitmap("U0001", 8 + pick(8), 6 + pick(8)));
            p.screen.keyStyle[0] = pick(2) ? 5 : 6;
            break;
        default:
            // The grid and the rubber band are drawn over the organs, so toggling them must not
            // disturb the kept organ drawings.
            state.grid = !state.grid;
            state.rubberBandShown = pick(2) == 0;
            state.rubberBand = QRect(pick(100), pick(40), pick(200), pick(80));
            break;
        }
        composeFrame(kept, p, bitmaps, state);
        composeFrameUncached(fresh, p, bitmaps, state);
        // The step number is reported, so the failing step can be found again with the fixed seed.
        if (kept != fresh)
            QFAIL(qPrintable(QStringLiteral("frames differ after step %1").arg(step)));
    }
}

void CanvasTest::pictureCommands() {
    Program program;
    // A new project has one picture, listed as "  1"; with only one picture, Delete is disabled.
    program.newProject(3);
    CGRIXView *view = program.frame().view();
    QTreeWidget *pictures = view->pictureList();
    QCOMPARE(pictures->topLevelItemCount(), 1);
    QCOMPARE(pictures->topLevelItem(0)->text(0), QStringLiteral("  1"));
    QVERIFY(!program.frame().action(ID_DELETE_PICTURE)->isEnabled());

    CProject &p = program.doc().project();
    addOrgan(p, OrganType::BarGraph, 8, 8);
    addOrgan(p, OrganType::StaticInfo, 60, 8);
    // addOrgan writes into the project directly, so the organ list is refilled by hand.
    view->fillOrganList();
    QCOMPARE(view->organList()->topLevelItem(1)->text(1), QStringLiteral(" 静态信息"));

    program.frame().action(ID_NEW_PICTURE)->trigger();
    QCOMPARE(p.pictureCount, 2);
    QCOMPARE(p.currentPicture, 2);
    QCOMPARE(pictures->topLevelItemCount(), 2);
    QCOMPARE(view->organList()->topLevelItemCount(), 0);
    // Creating a picture stores the previous picture's organ count in that picture's header.
    QCOMPARE(p.pictureOrganCount(1), 2); // committed into its header
    // QTRY waits because the action's enabled state is updated later, not during trigger().
    QTRY_VERIFY(program.frame().action(ID_DELETE_PICTURE)->isEnabled());

    // Choosing the first row makes picture 1 current with its organs listed.
    pictures->setCurrentItem(pictures->topLevelItem(0));
    QCOMPARE(p.currentPicture, 1);
    QCOMPARE(view->organList()->topLevelItemCount(), 2);

    // Rows selected in the organ list reach the organs on the next tick.
    view->organList()->topLevelItem(1)->setSelected(true);
    // Selection in the list reaches the project only on a later tick, so QTRY waits for it.
    QTRY_VERIFY(isSelected(p.current()[2]));
    QCOMPARE(p.selectedCount, 1);
    QCOMPARE(p.focusOrgan, 2);
    QCOMPARE(view->propertyPanel()->panelType(), 0);
    view->organList()->topLevelItem(0)->setSelected(true);
    QTRY_COMPARE(p.selectedCount, 2);
    QCOMPARE(view->propertyPanel()->panelType(), 7); // several: the picture

    // Deleting asks first; No keeps the picture.
    program.prompter.buttons = {QMessageBox::No};
    program.frame().action(ID_DELETE_PICTURE)->trigger();
    QCOMPARE(p.pictureCount, 2);
    QCOMPARE(program.prompter.messages.last(), QStringLiteral("是否确定删除当前画面?"));
    program.prompter.buttons = {QMessageBox::Yes};
    program.frame().action(ID_DELETE_PICTURE)->trigger();
    QCOMPARE(p.pictureCount, 1);
    QCOMPARE(pictures->topLevelItemCount(), 1);
    // Back to one picture, Delete is disabled again.
    QTRY_VERIFY(!program.frame().action(ID_DELETE_PICTURE)->isEnabled());
}

void CanvasTest::copyPicture() {
    // Each case sets what is typed into the copy dialog and the picture count, current picture and
    // slot of the copy that must follow.
    struct Case {
        const char *typed; // empty: keep the proposal
        bool overwrite;
        int pictures;
        int current;
        int copyAt; // where the copy of picture 2 lands
    } cases[] = {
        {"", false, 4, 4, 4},
        {"1", false, 4, 1, 1},
        {"3", true, 3, 3, 3},
    };
    for (const Case &c : cases) {
        Program program;
        program.newProject(3);
        CProject &p = program.doc().project();
        // Two more pictures make three; row 1 then makes picture 2 current.
        for (int i = 0; i < 2; ++i)
            program.frame().action(ID_NEW_PICTURE)->trigger();
        program.frame().view()->pictureList()->setCurrentItem(program.frame().view()->pictureList()->topLevelItem(1));
        QCOMPARE(p.currentPicture, 2);
        addOrgan(p, OrganType::TrendGraph, 8, 8);
        // Committed so that the organ is part of the stored picture being copied.
        p.commitPicture();
        const std::string source = p.current()[1];

        auto watcher = grix::test::onNextModal([&c](QWidget *modal) {
            auto *edit = grix::test::child<QLineEdit>(modal, "targetEdit");
            // The proposal is 4, one past the last picture, where only appending makes sense, so
            // Insert is disabled.
            QCOMPARE(edit->text(), QStringLiteral("4"));
            QVERIFY(!grix::test::child<QRadioButton>(modal, "insertRadio")->isEnabled());
            // Typing the current picture or a letter reverts; too large a number is limited.
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("2"));
            QCOMPARE(edit->text(), QStringLiteral("4"));
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("9"));
            QCOMPARE(edit->text(), QStringLiteral("4"));
            QTest::keyClicks(edit, QStringLiteral("x"));
            QCOMPARE(edit->text(), QStringLiteral("4"));
            if (*c.typed) {
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromLatin1(c.typed));
                // A number of an existing picture enables Insert, which then competes with
                // Overwrite.
                QVERIFY(grix::test::child<QRadioButton>(modal, "insertRadio")->isEnabled());
                grix::test::child<QRadioButton>(modal, c.overwrite ? "overwriteRadio" : "insertRadio")->click();
            }
            grix::test::clickButton(modal, "okButton");
        });
        program.frame().action(ID_COPY_PICTURE)->trigger();
        QCOMPARE(p.pictureCount, c.pictures);
        QCOMPARE(p.currentPicture, c.current);
        // Pictures are indexed from 0 in organs, slots from 1, so the copy's first organ is
        // compared with the source record.
        QCOMPARE(p.organs[static_cast<std::size_t>(c.copyAt - 1)][1], source);
        QCOMPARE(program.frame().view()->pictureList()->topLevelItemCount(), c.pictures);
        QVERIFY(program.doc().modified);
    }
}

void CanvasTest::organPopupMenu() {
    Program program;
    program.newProject(3);
    CGRIXView *view = program.frame().view();
    CProject &p = program.doc().project();
    addOrgan(p, OrganType::TrendGraph, 8, 8);
    addOrgan(p, OrganType::IndicatorLamp, 120, 8);
    view->fillOrganList();
    // The point three pixels inside the trend graph's box is on that organ.
    const OrganRect trend = organRect(p.current()[1], p.screen, view->bitmaps());
    const QPoint onTrend(trend.left + 3, trend.top + 3);
    CCanvas *canvas = view->canvas();

    // With a tool armed the right button only disarms it.
    view->selectTool(0);
    QTest::mouseClick(canvas, Qt::RightButton, {}, onTrend);
    QCOMPARE(view->drawingTool(), 7);
    QCOMPARE(view->organPopupState(), 0);
    QCOMPARE(p.selectedCount, 0);

    // On an organ: it becomes the selection, its row follows, and the menu
    // opens once the click is over; closing it forgets the request.
    QTest::mouseClick(canvas, Qt::RightButton, {}, onTrend);
    QVERIFY(isSelected(p.current()[1]));
    QCOMPARE(p.selectedCount, 1);
    QVERIFY(view->organList()->topLevelItem(0)->isSelected());
    // State 1 means the menu is requested but not yet open; it becomes 2 once the menu is shown.
    QCOMPARE(view->organPopupState(), 1);
    QTRY_COMPARE(view->organPopupState(), 2);
    QMenu *menu = view->organMenu();
    QVERIFY(menu->isVisible());
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, (QStringList{"撤消(&U)\tCtrl+Z", "还原(&R)\tCtrl+Y", "-", "剪切(&T)\tCtrl+X", "复制(&C)\tCtrl+C",
                                 "粘贴(&P)\tCtrl+V", "删除(&D)\tDELETE", "-", "全选    CTRL + A", "不选    CTRL + D",
                                 "-", "对齐(&A)", "排列(&O)"}));
    // The submenus hold the main frame's own actions, so the popup runs the same commands as the
    // menu bar.
    QCOMPARE(menu->actions().at(11)->menu()->actions().at(0), program.frame().action(ID_ALIGN_LEFT));
    QCOMPARE(menu->actions().at(12)->menu()->actions().at(3), program.frame().action(ID_TO_BACK));
    QCOMPARE(view->organPopupState(), 2);
    menu->close();
    QCOMPARE(view->organPopupState(), 0);

    // Empty canvas clears the selection; the organ list asks for the same menu.
    QTest::mouseClick(canvas, Qt::RightButton, {}, QPoint(p.screen.canvasWidth - 2, p.screen.canvasHeight - 2));
    QCOMPARE(p.selectedCount, 0);
    QVERIFY(!view->organList()->topLevelItem(0)->isSelected());
    QTRY_VERIFY(view->organMenu()->isVisible());
    view->organMenu()->close();
    QCOMPARE(view->organPopupState(), 0);
    QTreeWidget *organs = view->organList();
    // The signal is emitted directly with the centre of row 1, as a right click on the list would.
    emit organs->customContextMenuRequested(organs->visualItemRect(organs->topLevelItem(1)).center());
    QCOMPARE(view->organPopupState(), 1);
    QTRY_VERIFY(view->organMenu()->isVisible());
    view->organMenu()->close();
}

QTEST_MAIN(CanvasTest)
#include "CanvasTest.moc"
