// The organ toolbox, the add/change style dialog, the style selection and
// their preview box.
#include "core/io/Files.h"
#include "core/styles/BitmapImport.h"
#include "core/styles/StyleBrowsing.h"
#include "core/styles/StyleLibrary.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Gbk.h"
#include "gui/Commands.h"
#include "gui/styles/CAddStyleDlg.h"
#include "gui/styles/COrganToolBoxDlg.h"
#include "gui/styles/CSelectStyleDlg.h"
#include "gui/styles/CStylePreview.h"
#include "support/GuiFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace grix;
using namespace grix::gui;
using grix::test::child;
using grix::test::clickButton;
using grix::test::Program;
using grix::test::ProgramDir;

namespace {

// A w x h style whose dots are light where (x + y + seed) is even.
std::string pattern(int w, int h, int seed = 0) {
    // Dots are stored row by row, so dot (x, y) sits at index y * w + x. For w = 2, h = 2, seed 0
    // the order is light, dark, dark, light.
    std::vector<bool> dots;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dots.push_back((x + y + seed) % 2 == 0);
    // The dots are packed into a style record and formatted as the bytes a library file holds.
    return formatStyleRecord(packStyleDots(w, h, dots));
}

// Holds one kind's records and descriptions. descriptions may be shorter than records, and the
// missing ones become empty entries.
struct Styles {
    std::vector<std::string> records;
    std::vector<std::string> descriptions; // UTF-8
};

// Writes the three libraries and style.lib into a program directory.
void writeStyles(const std::string &dir, const std::array<Styles, 3> &kinds) {
    // Every kind's descriptions are collected first. style.lib is written only after all three
    // libraries.
    StyleIndex index;
    for (StyleKind kind : kStyleKinds) {
        // kinds is indexed by the StyleKind value. The caption rows of selectReturnsReference pair
        // 0 with lamps, 1 with function keys and 2 with custom styles.
        const Styles &styles = kinds[static_cast<std::size_t>(kind)];
        for (std::size_t i = 0; i < styles.records.size(); ++i)
            index.of(kind).push_back(i < styles.descriptions.size() ? gbk(styles.descriptions[i]) : std::string());
        // A QVERIFY failure here returns only from this helper. The calling test goes on, although
        // the failure is already recorded.
        QVERIFY(writeFileAtomic(dir + styleLibraryFileName(kind), formatStyleLibrary(styles.records)).ok());
    }
    QVERIFY(writeStyleIndex(dir, index).ok());
}

// An unreadable or missing file yields the empty string, so comparisons against it fail instead of
// dereferencing an empty result.
std::string readBytes(const std::string &path) {
    auto data = readFile(path);
    return data ? *data : std::string();
}

// A 24-bit BMP file, rows given top-down; '#' is a white pixel, anything
// else black.
std::string bmp24(const std::vector<std::string> &rows) {
    // The width comes from the first row, so rows must be non-empty and all the same length.
    const int width = static_cast<int>(rows.front().size());
    const int height = static_cast<int>(rows.size());
    // Each pixel row is 3 bytes per pixel rounded up to a multiple of 4: width 4 gives 12, width 6
    // gives 18 rounded to 20, and width 1 gives 4.
    const int stride = (width * 3 + 3) / 4 * 4;
    // The pixels start after the 14-byte file header and the 40-byte info header.
    const int offset = 54;
    const int size = offset + stride * height;
    std::string file(static_cast<std::size_t>(size), '\0');
    // put writes value in little-endian order over bytes bytes, as the BMP header fields require.
    auto put = [&file](int at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[static_cast<std::size_t>(at + i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<std::uint32_t>(size), 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    // A positive height marks the pixel rows as stored bottom-up.
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<std::uint32_t>(stride * height), 4);
    for (int y = 0; y < height; ++y) {
        // Because the rows are stored bottom-up, file row y takes caller row height - 1 - y. With
        // three rows, the last one given is written first.
        const std::string &row = rows[static_cast<std::size_t>(height - 1 - y)];
        for (int x = 0; x < width; ++x)
            put(offset + y * stride + 3 * x, row[static_cast<std::size_t>(x)] == '#' ? 0xffffff : 0, 3);
    }
    return file;
}

// Writes a BMP file into the program directory and returns its path.
QString writeBmp(Program &p, const char *name, const std::vector<std::string> &rows) {
    const QString path = p.path(QString::fromLatin1(name));
    // The helper returns a path, not a status, so a write failure aborts the whole run.
    if (!writeFileAtomic(path.toStdString(), bmp24(rows)).ok())
        qFatal("cannot write %s", name);
    return path;
}

// Returns the three column texts of a row, or an empty list when the row does not exist, so a
// comparison fails instead of crashing.
QStringList rowTexts(QTreeWidget *list, int row) {
    QTreeWidgetItem *item = list->topLevelItem(row);
    return item ? QStringList{item->text(0), item->text(1), item->text(2)} : QStringList{};
}

} // namespace

class StyleDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void deletionChangesBothFilesOrNeither();
    void selectReturnsReference_data();
    void selectReturnsReference();
    void selectListsRowsAndNarrowsForScrollBar();
    void toolboxAddsStyleFromBitmap();
    void addStyleImportFailureKeepsState();
    void toolboxChangesStyle();
    void toolboxDeletesAfterWarning_data();
    void toolboxDeletesAfterWarning();
    void toolboxDescribesAndKindSwitchWrites();
    void toolboxAddLimitFollowsKind();
    void unreadableFilesAreReportedAndKept();
    void previewCentresAndScrollsWithinLimits_data();
    void previewCentresAndScrollsWithinLimits();
};

// kind is 0 for lamps, 1 for keys and 2 for custom styles. A row of -1 makes no selection. The
// reference is the kind's letter plus the row number in four digits, and it is empty when the
// dialog is cancelled or nothing is chosen.
void StyleDialogsTest::selectReturnsReference_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("caption");
    QTest::newRow("first key") << 1 << 0 << true << "H0000"
                               << "功能按键样式";
    QTest::newRow("third lamp") << 0 << 2 << true << "L0002"
                                << "指示灯样式";
    QTest::newRow("custom") << 2 << 0 << true << "U0000"
                            << "自定义样式";
    QTest::newRow("cancel") << 1 << 0 << false << ""
                            << "功能按键样式";
    QTest::newRow("no selection") << 0 << -1 << true << ""
                                  << "指示灯样式";
}

void StyleDialogsTest::selectReturnsReference() {
    QFETCH(int, kind);
    QFETCH(int, row);
    QFETCH(bool, confirm);
    QFETCH(QString, reference);
    QFETCH(QString, caption);
    ProgramDir dir;
    // The data gives three lamp styles (the last one 130 dots wide), one key style and one custom
    // style without a description.
    writeStyles(dir.dir(), {Styles{{pattern(8, 8), pattern(16, 16), pattern(130, 9)}, {"红灯"}},
                            Styles{{pattern(24, 16)}, {"ESC"}}, Styles{{pattern(1, 1)}, {}}});
    CSelectStyleDlg dlg(dir.dir(), kind);
    QCOMPARE(dlg.windowTitle(), caption);
    auto *list = child<QTreeWidget>(&dlg, "styleList");
    auto *preview = child<CStylePreview>(&dlg, "previewBox");
    // The preview stays empty until a row becomes current, and it is filled as soon as one does.
    QVERIFY(preview->isEmpty());
    if (row >= 0) {
        list->setCurrentItem(list->topLevelItem(row));
        QVERIFY(!preview->isEmpty());
    }
    // exec runs the dialog modally, and the watcher presses OK or Cancel on it from inside that
    // loop.
    auto watcher = grix::test::onNextModal(
        [confirm](QWidget *modal) { clickButton(modal, confirm ? "okButton" : "cancelButton"); });
    dlg.exec();
    QCOMPARE(QString::fromStdString(dlg.reference()), reference);
}

// The lamp list has one row and the key list twelve. The description column is 80 wide for the
// single row but narrows to 63 for twelve.
void StyleDialogsTest::selectListsRowsAndNarrowsForScrollBar() {
    ProgramDir dir;
    std::vector<std::string> many(12, pattern(10, 3));
    writeStyles(dir.dir(), {Styles{{pattern(16, 12)}, {"圆灯"}}, Styles{many, {}}, Styles{}});
    CSelectStyleDlg lamps(dir.dir(), 0);
    auto *list = child<QTreeWidget>(&lamps, "styleList");
    QCOMPARE(list->topLevelItemCount(), 1);
    // Each cell starts with a space. The size is written as width X height.
    QCOMPARE(rowTexts(list, 0), (QStringList{" L0000", " 16X12", " 圆灯"}));
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("样式"));
    QCOMPARE(list->header()->sectionSize(2), 80);
    CSelectStyleDlg keys(dir.dir(), 1);
    list = child<QTreeWidget>(&keys, "styleList");
    QCOMPARE(list->topLevelItemCount(), 12);
    // A style without a description shows a lone space.
    QCOMPARE(rowTexts(list, 11), (QStringList{" H0011", " 10X3", " "}));
    QCOMPARE(list->header()->sectionSize(2), 63);
    // A double click chooses the row.
    list->setCurrentItem(list->topLevelItem(11));
    // The double-click signal is emitted directly. It must accept the dialog and return the
    // current row's reference.
    emit list->itemDoubleClicked(list->topLevelItem(11), 0);
    QCOMPARE(keys.result(), int(QDialog::Accepted));
    QCOMPARE(keys.reference(), std::string("H0011"));
    CSelectStyleDlg custom(dir.dir(), 2);
    QCOMPARE(child<QTreeWidget>(&custom, "styleList")->topLevelItemCount(), 0);
}

namespace {

// Two lamp styles, one key style, no custom style.
void writeSmallSet(Program &p) {
    // The set holds two described lamp styles, one key style and no custom style.
    writeStyles(p.dir.dir(), {Styles{{pattern(8, 8), pattern(16, 16)}, {"圆灯", "方灯"}},
                              Styles{{pattern(24, 16)}, {"ESC"}}, Styles{}});
}

QPushButton *buttonOf(QWidget *w, const char *name) { return child<QPushButton>(w, name); }

} // namespace

// Adding a style from a 4 x 3 bitmap must append it to lamp.lib, add an empty description to
// style.lib, and leave the new row current and selected with its preview and buttons live.
void StyleDialogsTest::toolboxAddsStyleFromBitmap() {
    Program p;
    writeSmallSet(p);
    const QString path = writeBmp(p, "star.bmp", {"#..#", ".##.", "#..#"});
    // The expected record comes from the same importer the dialog uses, so the check does not
    // depend on the record format.
    const std::string expected = *importBitmap(path.toStdString());
    COrganToolBoxDlg dlg(p.doc());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("元件工具箱"));
    // With no row chosen, Delete and Change are disabled and only Add can be used.
    QVERIFY(!buttonOf(&dlg, "deleteButton")->isEnabled());
    QVERIFY(!buttonOf(&dlg, "changeButton")->isEnabled());
    QVERIFY(buttonOf(&dlg, "addButton")->isEnabled());
    p.prompter.fileNames = {path};
    bool okAtStart = true;
    bool okAfterImport = false;
    bool previewShown = false;
    QString caption;
    // The watcher records the add dialog's state before and after choosing the bitmap. OK is
    // disabled until a bitmap has been imported.
    auto watcher = grix::test::onNextModal([&](QWidget *modal) {
        caption = modal->windowTitle();
        okAtStart = buttonOf(modal, "okButton")->isEnabled();
        clickButton(modal, "chooseButton");
        okAfterImport = buttonOf(modal, "okButton")->isEnabled();
        previewShown = !child<CStylePreview>(modal, "previewBox")->isEmpty();
        clickButton(modal, "okButton");
    });
    clickButton(&dlg, "addButton");
    QCOMPARE(caption, QStringLiteral("添加样式"));
    QVERIFY(!okAtStart);
    QVERIFY(okAfterImport);
    QVERIFY(previewShown);
    // The prompter records the title of every file dialog it answered.
    QCOMPARE(p.prompter.fileTitles, QStringList{"载入BMP位图"});

    auto lamps = readStyles(p.dir.dir(), StyleKind::Lamp);
    QVERIFY(lamps.ok());
    // The new style is appended after the two existing lamps, so it becomes number 2.
    QCOMPARE(lamps->size(), std::size_t(3));
    QCOMPARE(lamps->back(), expected);
    auto index = readStyleIndex(p.dir.dir());
    QCOMPARE(index->of(StyleKind::Lamp), (std::vector<std::string>{gbk("圆灯"), gbk("方灯"), ""}));
    auto *list = child<QTreeWidget>(&dlg, "styleList");
    // The size 4X3 comes from the bitmap's four columns and three rows.
    QCOMPARE(rowTexts(list, 2), (QStringList{" L0002", " 4X3", " "}));
    QCOMPARE(list->indexOfTopLevelItem(list->currentItem()), 2);
    QVERIFY(list->topLevelItem(2)->isSelected());
    QVERIFY(buttonOf(&dlg, "deleteButton")->isEnabled());
    QVERIFY(buttonOf(&dlg, "changeButton")->isEnabled());
    QCOMPARE(child<CStylePreview>(&dlg, "previewBox")->styleWidth(), 4);
    QVERIFY(child<QLineEdit>(&dlg, "descriptionEdit")->text().isEmpty());
    QVERIFY(dlg.stylesChanged());
}

// Given an existing record, CAddStyleDlg opens as a change dialog. A failed import after a good
// one reports the error and keeps the good bitmap, and OK returns that bitmap's record.
void StyleDialogsTest::addStyleImportFailureKeepsState() {
    Program p;
    const QString good = writeBmp(p, "dot.bmp", {"#"});
    const QString junk = p.path(QStringLiteral("junk.bmp"));
    QVERIFY(writeFileAtomic(junk.toStdString(), "not a picture").ok());
    const std::string old = pattern(10, 10);
    CAddStyleDlg dlg(p.prompter, old);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("更改样式"));
    auto *preview = child<CStylePreview>(&dlg, "previewBox");
    QCOMPARE(preview->styleWidth(), 10);
    // The two names answer the two file dialogs in the order they open.
    p.prompter.fileNames = {good, junk};
    clickButton(&dlg, "chooseButton");
    QCOMPARE(preview->styleWidth(), 1);
    clickButton(&dlg, "chooseButton");
    QCOMPARE(p.prompter.messages, QStringList{"指定位图被占用或者已损坏。"});
    QCOMPARE(preview->styleWidth(), 1);
    clickButton(&dlg, "okButton");
    // The result is the good bitmap, not the original 10 x 10 record and not the junk file.
    QCOMPARE(dlg.record(), *importBitmap(good.toStdString()));

    // Cancelled, or confirmed without a new bitmap: no record.
    CAddStyleDlg cancelled(p.prompter, old);
    p.prompter.fileNames = {good};
    clickButton(&cancelled, "chooseButton");
    clickButton(&cancelled, "cancelButton");
    QVERIFY(cancelled.record().empty());
    // In change mode OK is already enabled, but confirming without a new bitmap still returns an
    // empty record.
    CAddStyleDlg unchanged(p.prompter, old);
    QVERIFY(buttonOf(&unchanged, "okButton")->isEnabled());
    clickButton(&unchanged, "okButton");
    QVERIFY(unchanged.record().empty());
}

void StyleDialogsTest::toolboxChangesStyle() {
    Program p;
    writeSmallSet(p);
    const QString path = writeBmp(p, "bar.bmp", {"######", "......"});
    // The library's bytes are kept so that an unchanged library can be recognised after the first
    // change attempt.
    const std::string before = readBytes(p.dir.file("lamp.lib"));
    COrganToolBoxDlg dlg(p.doc());
    auto *list = child<QTreeWidget>(&dlg, "styleList");
    list->setCurrentItem(list->topLevelItem(1));
    QCOMPARE(child<QLineEdit>(&dlg, "descriptionEdit")->text(), QStringLiteral("方灯"));

    // "确定" without a new bitmap leaves the library alone.
    auto keep = grix::test::onNextModal([](QWidget *modal) { clickButton(modal, "okButton"); });
    // Confirming without a bitmap must not rewrite lamp.lib or mark the styles changed.
    clickButton(&dlg, "changeButton");
    QCOMPARE(readBytes(p.dir.file("lamp.lib")), before);
    QVERIFY(!dlg.stylesChanged());

    // This time a 6 x 2 bitmap is chosen. Only row 1 is replaced, and it keeps its number and its
    // description.
    p.prompter.fileNames = {path};
    auto change = grix::test::onNextModal([](QWidget *modal) {
        clickButton(modal, "chooseButton");
        clickButton(modal, "okButton");
    });
    clickButton(&dlg, "changeButton");
    auto lamps = readStyles(p.dir.dir(), StyleKind::Lamp);
    QCOMPARE(lamps->size(), std::size_t(2));
    QCOMPARE(lamps->at(0), pattern(8, 8));
    QCOMPARE(lamps->at(1), *importBitmap(path.toStdString()));
    QCOMPARE(rowTexts(list, 1), (QStringList{" L0001", " 6X2", " 方灯"}));
    QCOMPARE(child<CStylePreview>(&dlg, "previewBox")->styleWidth(), 6);
    QVERIFY(dlg.stylesChanged());
    // The rewrite leaves no temp.lib in the program directory.
    QVERIFY(!QFile::exists(p.path(QStringLiteral("temp.lib"))));
}

void StyleDialogsTest::toolboxDeletesAfterWarning_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// Style c, the third of five, is chosen and Delete is pressed. The prompter answers the warning
// with Yes or No.
void StyleDialogsTest::toolboxDeletesAfterWarning() {
    QFETCH(bool, yes);
    Program p;
    std::vector<std::string> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(pattern(i + 1, 2));
    writeStyles(p.dir.dir(), {Styles{five, {"a", "b", "c", "d", "e"}}, Styles{{pattern(3, 3)}, {"k"}}, Styles{}});
    const std::string lampBefore = readBytes(p.dir.file("lamp.lib"));
    COrganToolBoxDlg dlg(p.doc());
    auto *list = child<QTreeWidget>(&dlg, "styleList");
    list->setCurrentItem(list->topLevelItem(2));
    p.prompter.buttons = {yes ? QMessageBox::Yes : QMessageBox::No};
    clickButton(&dlg, "deleteButton");
    QCOMPARE(p.prompter.messages,
             QStringList{QStringLiteral("样式删除可能造成工程样式无法寻址!\n是否确定删除当前样式?")});
    QCOMPARE(dlg.stylesChanged(), yes);
    auto index = readStyleIndex(p.dir.dir());
    // After No, the library, the list and the buttons stay as they were.
    if (!yes) {
        QCOMPARE(readBytes(p.dir.file("lamp.lib")), lampBefore);
        QCOMPARE(list->topLevelItemCount(), 5);
        QVERIFY(buttonOf(&dlg, "deleteButton")->isEnabled());
        return;
    }
    // The library and style.lib both lose the third entry, the key entries are untouched, and
    // later rows move up: d becomes L0002.
    QCOMPARE(index->of(StyleKind::Lamp), (std::vector<std::string>{"a", "b", "d", "e"}));
    QCOMPARE(index->of(StyleKind::FunctionKey), std::vector<std::string>{"k"});
    QCOMPARE(*readStyles(p.dir.dir(), StyleKind::Lamp), (std::vector<std::string>{five[0], five[1], five[3], five[4]}));
    QCOMPARE(list->topLevelItemCount(), 4);
    QCOMPARE(rowTexts(list, 2), (QStringList{" L0002", " 4X2", " d"}));
    QCOMPARE(rowTexts(list, 3), (QStringList{" L0003", " 5X2", " e"}));
    // After the deletion nothing is selected, so the buttons, the preview and the description edit
    // are all reset.
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(!buttonOf(&dlg, "deleteButton")->isEnabled());
    QVERIFY(!buttonOf(&dlg, "changeButton")->isEnabled());
    QVERIFY(child<CStylePreview>(&dlg, "previewBox")->isEmpty());
    QVERIFY(child<QLineEdit>(&dlg, "descriptionEdit")->text().isEmpty());
    QVERIFY(!QFile::exists(p.path(QStringLiteral("temp.lib"))));
}

// Descriptions are edited in the list at once but are written to style.lib only when the kind
// changes or the dialog is left.
void StyleDialogsTest::toolboxDescribesAndKindSwitchWrites() {
    Program p;
    writeSmallSet(p);
    COrganToolBoxDlg dlg(p.doc());
    auto *list = child<QTreeWidget>(&dlg, "styleList");
    auto *edit = child<QLineEdit>(&dlg, "descriptionEdit");

    // Typing before a style is chosen stores nothing.
    QTest::keyClicks(edit, QStringLiteral("x"));
    // The x typed before a row was chosen changed nothing in the list.
    QCOMPARE(rowTexts(list, 0), (QStringList{" L0000", " 8X8", " 圆灯"}));

    list->setCurrentItem(list->topLevelItem(0));
    edit->clear();
    QTest::keyClicks(edit, QString(70, QLatin1Char('z')));
    // 70 typed characters are cut to 65, and the Chinese case below shows that this limit counts
    // GBK bytes.
    QCOMPARE(edit->text(), QString(65, QLatin1Char('z')));
    QCOMPARE(rowTexts(list, 0)[2], QStringLiteral(" ") + QString(65, QLatin1Char('z')));
    // Descriptions reach style.lib at the next rewrite, not before.
    QCOMPARE(readStyleIndex(p.dir.dir())->of(StyleKind::Lamp)[0], gbk("圆灯"));

    // A click that leaves no row selected keeps the chosen one.
    list->clearSelection();
    // clearSelection does not leave the list without a selection: row 0 is still selected.
    QVERIFY(list->topLevelItem(0)->isSelected());

    // Switching to keys writes the edited lamp description, lists the key styles and clears the
    // edit and the choice.
    child<QRadioButton>(&dlg, "keyRadio")->click();
    QCOMPARE(readStyleIndex(p.dir.dir())->of(StyleKind::Lamp)[0], std::string(65, 'z'));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(rowTexts(list, 0), (QStringList{" H0000", " 24X16", " ESC"}));
    QVERIFY(edit->text().isEmpty());
    QVERIFY(!buttonOf(&dlg, "deleteButton")->isEnabled());

    // Chinese text: 33 characters are 66 bytes, one too many.
    list->setCurrentItem(list->topLevelItem(0));
    edit->clear();
    // The text is 33 copies of U+706F, the character that gbk("灯") encodes below. Only 32 fit,
    // which is 64 bytes.
    edit->insert(QString(33, QChar(0x706f)));
    QCOMPARE(edit->text(), QString(32, QChar(0x706f)));
    // Leaving through Exit writes the key description as well.
    clickButton(&dlg, "exitButton");
    std::string lamps;
    for (int i = 0; i < 32; ++i)
        lamps += gbk("灯");
    QCOMPARE(readStyleIndex(p.dir.dir())->of(StyleKind::FunctionKey)[0], lamps);
}

// The lamp kind starts one short of kMaxStylesPerKind. After one add it reaches the limit and Add
// is disabled, while the custom kind, which is empty, enables Add again.
void StyleDialogsTest::toolboxAddLimitFollowsKind() {
    Program p;
    std::vector<std::string> many(kMaxStylesPerKind - 1, pattern(1, 1));
    writeStyles(p.dir.dir(), {Styles{many, {}}, Styles{{pattern(2, 2)}, {}}, Styles{}});
    const QString path = writeBmp(p, "dot.bmp", {"#"});
    COrganToolBoxDlg dlg(p.doc());
    QVERIFY(buttonOf(&dlg, "addButton")->isEnabled());
    p.prompter.fileNames = {path};
    auto watcher = grix::test::onNextModal([](QWidget *modal) {
        clickButton(modal, "chooseButton");
        clickButton(modal, "okButton");
    });
    clickButton(&dlg, "addButton");
    QCOMPARE(readStyleIndex(p.dir.dir())->count(StyleKind::Lamp), kMaxStylesPerKind);
    // Row 998 exists and reads L0998, so the number is the row index in four digits.
    QCOMPARE(rowTexts(child<QTreeWidget>(&dlg, "styleList"), 998)[0], QStringLiteral(" L0998"));
    QVERIFY(!buttonOf(&dlg, "addButton")->isEnabled());
    child<QRadioButton>(&dlg, "customRadio")->click();
    QVERIFY(buttonOf(&dlg, "addButton")->isEnabled());
    child<QRadioButton>(&dlg, "lampRadio")->click();
    QVERIFY(!buttonOf(&dlg, "addButton")->isEnabled());
}

void StyleDialogsTest::unreadableFilesAreReportedAndKept() {
    Program p;
    // style.lib counts three lamp styles, lamp.lib holds two.
    writeSmallSet(p);
    // lamp.lib is rewritten with one style, while style.lib still lists the two lamp descriptions
    // from writeSmallSet, so the two files disagree.
    QVERIFY(writeFileAtomic(p.dir.file("lamp.lib"), formatStyleLibrary({pattern(8, 8)})).ok());
    const std::string index = readBytes(p.dir.file("style.lib"));
    {
        COrganToolBoxDlg dlg(p.doc());
        // Opening reports the mismatch once and shows no lamp rows. The key kind still loads and
        // may add.
        QCOMPARE(p.prompter.messages.size(), 1);
        QCOMPARE(child<QTreeWidget>(&dlg, "styleList")->topLevelItemCount(), 0);
        QVERIFY(!buttonOf(&dlg, "addButton")->isEnabled());
        child<QRadioButton>(&dlg, "keyRadio")->click();
        QCOMPARE(child<QTreeWidget>(&dlg, "styleList")->topLevelItemCount(), 1);
        QVERIFY(buttonOf(&dlg, "addButton")->isEnabled());
        clickButton(&dlg, "exitButton");
    }
    // Leaving the dialog did not rewrite style.lib.
    QCOMPARE(readBytes(p.dir.file("style.lib")), index);

    // Without style.lib nothing is numbered, and closing does not make one.
    QVERIFY(QFile::remove(p.path(QStringLiteral("style.lib"))));
    p.prompter.messages.clear();
    {
        // Without style.lib, opening reports it, and both Add and the key kind are disabled.
        COrganToolBoxDlg dlg(p.doc());
        QCOMPARE(p.prompter.messages.size(), 1);
        QVERIFY(!buttonOf(&dlg, "addButton")->isEnabled());
        QVERIFY(!child<QRadioButton>(&dlg, "keyRadio")->isEnabled());
        clickButton(&dlg, "exitButton");
    }
    QVERIFY(!QFile::exists(p.path(QStringLiteral("style.lib"))));

    // CSelectStyleDlg is given no prompter, so its error appears as a real QMessageBox. The
    // watcher reads the box and clicks OK.
    QString shown;
    auto watcher = grix::test::onNextModal([&shown](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        shown = box->windowTitle() + QLatin1Char('|') + box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // The message box opens inside the constructor, which is why the watcher is set up first.
    CSelectStyleDlg select(p.dir.dir(), 1);
    QVERIFY2(shown.startsWith(QStringLiteral("ZUNTE字符屏画面编辑器|")), qPrintable(shown)); // the program's title
    QVERIFY(shown.contains(QStringLiteral("style.lib")));
    QCOMPARE(child<QTreeWidget>(&select, "styleList")->topLevelItemCount(), 0);
}

// The offset is the drag reversed, clamped between 0 and the style size minus the shown area. A
// 200-wide style dragged 500 dots left stops at 80, a 121-high style scrolls at most 1, a
// rightward drag stays at 0, and a 16 x 16 style never scrolls.
void StyleDialogsTest::previewCentresAndScrollsWithinLimits_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QPoint>("offset");
    QTest::newRow("fits: no scroll") << 16 << 16 << QPoint(-50, -50) << QPoint(0, 0);
    QTest::newRow("wide: left drag") << 200 << 50 << QPoint(-30, -30) << QPoint(30, 0);
    QTest::newRow("wide: far left") << 200 << 50 << QPoint(-500, 0) << QPoint(80, 0);
    QTest::newRow("wide: right") << 200 << 50 << QPoint(40, 0) << QPoint(0, 0);
    QTest::newRow("tall: up") << 30 << 256 << QPoint(-9, -1000) << QPoint(0, 136);
    QTest::newRow("both") << 256 << 121 << QPoint(-7, -7) << QPoint(7, 1);
}

// Press, two moves and release are sent straight to the preview, without a shown window. The frame
// must then show the style's top-left dots at the centred position.
void StyleDialogsTest::previewCentresAndScrollsWithinLimits() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QPoint, drag);
    QFETCH(QPoint, offset);
    CStylePreview preview;
    // Dark everywhere except a light first column, to find the shown part.
    std::vector<bool> dots(static_cast<std::size_t>(width * height), false);
    for (int y = 0; y < height; ++y)
        dots[static_cast<std::size_t>(y * width)] = true;
    preview.showRecord(formatStyleRecord(packStyleDots(width, height, dots)));
    const QPoint start(60, 60);
    auto send = [&preview](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // The button that caused the event is always the left one. The held-buttons state is empty
        // only on release.
        QMouseEvent event(type, QPointF(at), preview.mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&preview, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + drag / 2, Qt::LeftButton);
    send(QEvent::MouseMove, start + drag, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + drag, Qt::NoButton);
    QCOMPARE(QPoint(preview.offsetX(), preview.offsetY()), offset);

    const QImage frame = preview.frame();
    // A style smaller than the preview is centred. A style of the preview's size or larger starts
    // at 0.
    const int left = width < kStylePreviewSize ? (kStylePreviewSize - width) / 2 : 0;
    const int top = height < kStylePreviewSize ? (kStylePreviewSize - height) / 2 : 0;
    QCOMPARE(frame.pixel(left + 1, top) == qRgb(0, 0, 0), true);
    // The edge pixel is white only when the offset is 0. Scrolled, the dark column 1 or later
    // shows there.
    QCOMPARE(frame.pixel(left, top) == qRgb(255, 255, 255), offset.x() == 0);
    if (left > 0)
        QVERIFY(frame.pixel(left - 1, top) != qRgb(0, 0, 0) && frame.pixel(left - 1, top) != qRgb(255, 255, 255));
}

// A deletion rewrites the library and style.lib. When style.lib cannot be
// replaced the library must stay as it was, or every later style would lose
// its number's description and the count would run past the library.
void StyleDialogsTest::deletionChangesBothFilesOrNeither() {
    // Opened from the menu, the toolbox tries to delete style c while style.lib cannot be
    // replaced. The warning and an error naming style.lib must both appear, and every file must be
    // left as it was.
    Program p;
    std::vector<std::string> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(pattern(i + 1, 2));
    writeStyles(p.dir.dir(), {Styles{five, {"a", "b", "c", "d", "e"}}, Styles{}, Styles{}});
    const std::string lampBefore = readBytes(p.dir.file("lamp.lib"));
    const std::string indexBefore = readBytes(p.dir.file("style.lib"));
    const QString indexPath = p.path(QStringLiteral("style.lib"));

    p.prompter.realBoxes = true;
    int rowsAfterFailure = -1;
    auto toolbox = grix::test::onNextModal([&](QWidget *dlg) {
        auto *list = child<QTreeWidget>(dlg, "styleList");
        list->setCurrentItem(list->topLevelItem(2));
        // style.lib cannot be replaced: a folder stands in its place.
        QVERIFY(QFile::remove(indexPath));
        QVERIFY(QDir().mkdir(indexPath));
        // Yes answers the deletion warning. Ok answers the error report.
        p.prompter.buttons = {QMessageBox::Yes, QMessageBox::Ok};
        QTest::mouseClick(buttonOf(dlg, "deleteButton"), Qt::LeftButton);
        rowsAfterFailure = list->topLevelItemCount();
        QVERIFY(QDir().rmdir(indexPath));
        // After the failed deletion the directory is removed and the original style.lib is put
        // back, so the final comparisons check lamp.lib for changes.
        QVERIFY(writeFileAtomic(indexPath.toStdString(), indexBefore).ok());
        clickButton(dlg, "exitButton");
    });
    // The toolbox runs modally from the menu command, so all of the watcher's steps happen before
    // this call returns.
    grix::test::triggerFromMenuBar(p, ID_TOOLBOX);

    QCOMPARE(p.prompter.messages.size(), 2);
    QVERIFY2(p.prompter.messages[1].contains(QStringLiteral("style.lib")), qPrintable(p.prompter.messages[1]));
    QCOMPARE(rowsAfterFailure, 5);
    QCOMPARE(readBytes(p.dir.file("lamp.lib")), lampBefore);
    QCOMPARE(readBytes(p.dir.file("style.lib")), indexBefore);
    QVERIFY(!QFile::exists(p.path(QStringLiteral("temp.lib"))));
    // No temporary file containing ".grix-tmp.", hidden ones included, is left behind by the
    // failed write.
    QCOMPARE(QDir(p.path(QString())).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".grix-tmp.")),
             QStringList());
}

QTEST_MAIN(StyleDialogsTest)
#include "StyleDialogsTest.moc"
