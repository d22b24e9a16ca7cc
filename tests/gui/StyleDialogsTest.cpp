// The organ toolbox, the add/change style dialog, the style selection and
// their preview box.
#include "core/io/Files.h"
#include "core/styles/StyleLibrary.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Gbk.h"
#include "gui/styles/CSelectStyleDlg.h"
#include "gui/styles/CStylePreview.h"
#include "support/GuiFixture.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

using namespace grix;
using namespace grix::gui;
using grix::test::child;
using grix::test::clickButton;
using grix::test::ProgramDir;

namespace {

// A w x h style whose dots are light where (x + y + seed) is even.
std::string pattern(int w, int h, int seed = 0) {
    std::vector<bool> dots;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dots.push_back((x + y + seed) % 2 == 0);
    return formatStyleRecord(packStyleDots(w, h, dots));
}

struct Styles {
    std::vector<std::string> records;
    std::vector<std::string> descriptions; // UTF-8
};

// Writes the three libraries and style.lib into a program directory.
void writeStyles(const std::string &dir, const std::array<Styles, 3> &kinds) {
    StyleIndex index;
    for (StyleKind kind : kStyleKinds) {
        const Styles &styles = kinds[static_cast<std::size_t>(kind)];
        for (std::size_t i = 0; i < styles.records.size(); ++i)
            index.of(kind).push_back(i < styles.descriptions.size() ? gbk(styles.descriptions[i]) : std::string());
        QVERIFY(writeFileAtomic(dir + styleLibraryFileName(kind), formatStyleLibrary(styles.records)).ok());
    }
    QVERIFY(writeStyleIndex(dir, index).ok());
}

QStringList rowTexts(QTreeWidget *list, int row) {
    QTreeWidgetItem *item = list->topLevelItem(row);
    return item ? QStringList{item->text(0), item->text(1), item->text(2)} : QStringList{};
}

} // namespace

class StyleDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void selectReturnsReference_data();
    void selectReturnsReference();
    void selectListsRowsAndNarrowsForScrollBar();
};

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
    writeStyles(dir.dir(), {Styles{{pattern(8, 8), pattern(16, 16), pattern(130, 9)}, {"红灯"}},
                            Styles{{pattern(24, 16)}, {"ESC"}}, Styles{{pattern(1, 1)}, {}}});
    CSelectStyleDlg dlg(dir.dir(), kind);
    QCOMPARE(dlg.windowTitle(), caption);
    auto *list = child<QTreeWidget>(&dlg, "styleList");
    auto *preview = child<CStylePreview>(&dlg, "previewBox");
    QVERIFY(preview->isEmpty());
    if (row >= 0) {
        list->setCurrentItem(list->topLevelItem(row));
        QVERIFY(!preview->isEmpty());
    }
    auto watcher = grix::test::onNextModal(
        [confirm](QWidget *modal) { clickButton(modal, confirm ? "okButton" : "cancelButton"); });
    dlg.exec();
    QCOMPARE(QString::fromStdString(dlg.reference()), reference);
}

void StyleDialogsTest::selectListsRowsAndNarrowsForScrollBar() {
    ProgramDir dir;
    std::vector<std::string> many(12, pattern(10, 3));
    writeStyles(dir.dir(), {Styles{{pattern(16, 12)}, {"圆灯"}}, Styles{many, {}}, Styles{}});
    CSelectStyleDlg lamps(dir.dir(), 0);
    auto *list = child<QTreeWidget>(&lamps, "styleList");
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(rowTexts(list, 0), (QStringList{" L0000", " 16X12", " 圆灯"}));
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("样式"));
    QCOMPARE(list->header()->sectionSize(2), 80);
    CSelectStyleDlg keys(dir.dir(), 1);
    list = child<QTreeWidget>(&keys, "styleList");
    QCOMPARE(list->topLevelItemCount(), 12);
    QCOMPARE(rowTexts(list, 11), (QStringList{" H0011", " 10X3", " "}));
    QCOMPARE(list->header()->sectionSize(2), 63);
    CSelectStyleDlg custom(dir.dir(), 2);
    QCOMPARE(child<QTreeWidget>(&custom, "styleList")->topLevelItemCount(), 0);
}

QTEST_MAIN(StyleDialogsTest)
#include "StyleDialogsTest.moc"
