// The screen-model and comm-device management dialogs and their record dialogs.
#include "core/app/Passphrase.h"
#include "core/io/Files.h"
#include "core/io/RecordList.h"
#include "core/libraries/Records.h"
#include "core/settings/AlarmSettings.h"
#include "core/settings/RationSettings.h"
#include "core/styles/StyleLibrary.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/CSystemManageDlg.h"
#include "gui/Commands.h"
#include "gui/manage/CAddBitVariableDlg.h"
#include "gui/manage/CAddByteVariableDlg.h"
#include "gui/manage/CAddKeyDlg.h"
#include "gui/manage/CCommDeviceDlg.h"
#include "gui/manage/CCommDeviceManageDlg.h"
#include "gui/manage/CScreenManageDlg.h"
#include "gui/manage/CScreenParameterDlg.h"
#include "support/GuiFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <functional>

using namespace grix;
using namespace grix::gui;
using grix::test::child;
using grix::test::clickButton;
using grix::test::onNextModal;
using grix::test::Program;

namespace {

// Collects column c of each top-level row in order; the dialogs write each cell with a leading
// space, as the expected lists show.
QStringList column(QTreeWidget *list, int c) {
    QStringList cells;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        cells << list->topLevelItem(i)->text(c);
    return cells;
}

// Makes the given row current, which also selects it in these lists; a row past the end gives a
// null item, which clears the current item.
void selectListRow(QWidget *dlg, const char *list, int row) {
    auto *tree = child<QTreeWidget>(dlg, list);
    tree->setCurrentItem(tree->topLevelItem(row));
}

// Returns the index of the first selected top-level row, or -1 when nothing is selected.
int selectedRowOf(QWidget *dlg, const char *list = "recordList") {
    auto *tree = child<QTreeWidget>(dlg, list);
    const auto items = tree->selectedItems();
    return items.isEmpty() ? -1 : tree->indexOfTopLevelItem(items.front());
}

// Looks the widget up by object name through child, so a renamed widget in a dialog breaks every
// check that uses it.
bool enabled(QWidget *dlg, const char *name) { return child<QWidget>(dlg, name)->isEnabled(); }

// setText replaces the whole text in one step, unlike keyClicks, which types it character by
// character.
void setText(QWidget *dlg, const char *name, const QString &text) { child<QLineEdit>(dlg, name)->setText(text); }

// Runs `action` on the next modal dialog while `trigger` waits in it.
void inModal(const std::function<void()> &trigger, const std::function<void(QWidget *)> &action) {
    // The watcher must exist before trigger runs, because trigger does not return until the modal
    // dialog it opens has closed; the watcher is destroyed after that.
    auto watcher = onNextModal(action);
    trigger();
}

// A 192 x 64 screen model whose two default keys already carry styles 0 and 1, plus an ordinary
// key ESC with style 2, so that the parameter dialog's style check passes.
ScreenModel styledModel(const char *name) {
    ScreenModel m;
    m.name = name;
    m.width = 192;
    m.height = 64;
    m.minSpacing = 4;
    m.downloadEnd = 0x7fff;
    m.keys = defaultScreenKeys();
    m.keys[0].style = 0;
    m.keys[1].style = 1;
    m.keys.push_back({false, 2, "ESC"});
    return m;
}

// A variable ending at 99 with encoding 0x84; only byte variables get the range -128..127, while
// bit variables keep 0..0.
DeviceVariable variable(bool isByte, const char *name, bool readOnly) {
    DeviceVariable v;
    v.isByte = isByte;
    v.name = name;
    v.readOnly = readOnly;
    v.end = 99;
    v.encoding = 0x84;
    v.lower = isByte ? -128 : 0;
    v.upper = isByte ? 127 : 0;
    return v;
}

// Reads a whole library file from the program directory; the dereference assumes the read
// succeeded.
std::string library(const Program &p, const char *name) { return *readFile(p.dir.file(name)); }

const char *const kAdminPassphrase = "Adm1n!x";

// "系统管理" from the menu bar: the passphrase is typed, the kind chosen and
// "管理" clicked; `manage` then acts on the management dialog that opens.
void manageThroughMenu(Program &p, bool screens, const std::function<void(QWidget *)> &manage) {
    // The administrator passphrase is written first, so that the passphrase typed into the system
    // dialog below matches it.
    QVERIFY(setPassphrase(passphrasePath(p.dir.dir()), PassphraseKind::Administrator, kAdminPassphrase).ok());
    // managed is declared outside the callback, so the watcher it holds stays alive until this
    // function returns.
    std::shared_ptr<grix::test::ModalWatcher> managed;
    auto system = onNextModal([&](QWidget *dlg) {
        QCOMPARE(dlg->objectName(), QStringLiteral("CSystemManageDlg"));
        QTest::mouseClick(child<QRadioButton>(dlg, screens ? "screenRadio" : "deviceRadio"), Qt::LeftButton);
        QTest::keyClicks(child<QLineEdit>(dlg, "passphraseEdit"), QString::fromLatin1(kAdminPassphrase));
        // The second watcher is set before "manageButton" is clicked, because that click opens the
        // management dialog modally and waits in it.
        managed = onNextModal(manage);
        QTest::mouseClick(child<QPushButton>(dlg, "manageButton"), Qt::LeftButton);
    });
    // The command goes through the menu bar, the same way a user reaches it.
    grix::test::triggerFromMenuBar(p, ID_SYSTEM_MANAGE);
}

// In a management dialog: "修改" on `row`, the name retyped in the record
// dialog (after `prepare`), "确定", then "退出".
void renameRow(QWidget *dlg, int row, const QString &name, const std::function<void(QWidget *)> &prepare) {
    selectListRow(dlg, "recordList", row);
    // prepare runs before the name is retyped, so that a caller can give the keys their styles
    // first.
    auto edit = onNextModal([&](QWidget *record) {
        prepare(record);
        auto *field = child<QLineEdit>(record, "nameEdit");
        // Selecting the old name first makes keyClicks replace it instead of appending to it.
        field->selectAll();
        QTest::keyClicks(field, name);
        clickButton(record, "okButton");
    });
    // "changeButton" opens the record dialog and waits in it; "exitButton" then leaves management,
    // which writes any changes.
    clickButton(dlg, "changeButton");
    clickButton(dlg, "exitButton");
}

void confirmScreenSettings(Program &p) {
    // The screen-settings dialog is accepted unchanged, so the tests can check what survives a
    // confirmed dialog.
    auto watcher = onNextModal([](QWidget *dlg) { clickButton(dlg, "okButton"); });
    p.frame().action(ID_SCREEN_SETTINGS)->trigger();
}

} // namespace

// Each slot is one QtTest case; a slot ending in _data supplies the rows for the slot of the same
// name without it.
class ManageDlgTest : public QObject {
    Q_OBJECT
private slots:
    void screenModelAddChangeDelete();
    void screenManageWithoutChangeWritesNothing();
    void lastModelCannotGo();
    void damagedRecordIsNotOpened();
    void fullLibraryTakesNoMore();
    void failedWriteKeepsTheEdits();
    void displayManagerEditsKeysOnly();
    void screenParameterFilters_data();
    void screenParameterFilters();
    void screenParameterChecks();
    void keysAddDeleteAndStyle();
    void keyStyleFromTheStyleDialog();
    void commDeviceAddChangeDelete();
    void commDeviceChecks();
    void variableListLimitsAndRows();
    void byteVariableChecks();
    void bitVariableChecks();
    void byteVariableFields();
    void activeDeviceFollowsARewrite();
    void renamedActiveRecordsStayTheProjects();
    void unreadableLibraryIsNeverManaged_data();
    void unreadableLibraryIsNeverManaged();
};

void ManageDlgTest::screenModelAddChangeDelete() {
    Program p;
    // Administrator access enables add and delete; displayManagerEditsKeysOnly shows the lower
    // level without them.
    p.doc().accessLevel = AccessLevel::Administrator;
    CScreenManageDlg dlg(p.doc());
    auto *list = child<QTreeWidget>(&dlg, "recordList");
    QCOMPARE(dlg.windowTitle(), QStringLiteral("显示器管理"));
    // The stock screen library holds two models, numbered from 1 in column 0.
    QCOMPARE(column(list, 0), (QStringList{" 1", " 2"}));
    QCOMPARE(column(list, 1), (QStringList{" S192", " S128"}));
    QVERIFY(enabled(&dlg, "addButton"));
    // Change and delete stay disabled until a row is selected.
    QVERIFY(!enabled(&dlg, "changeButton"));
    QVERIFY(!enabled(&dlg, "deleteButton"));

    // Add a model: both system keys get a style, one ordinary key is added.
    inModal([&] { clickButton(&dlg, "addButton"); },
            [](QWidget *modal) {
                auto *param = qobject_cast<CScreenParameterDlg *>(modal);
                QVERIFY(param);
                // The replaced styleChooser returns a reference without opening the style dialog;
                // "H0003" becomes style 3, as the expected keys show.
                param->styleChooser = [](QWidget *) { return std::string("H0003"); };
                setText(modal, "nameEdit", QStringLiteral("S240宽"));
                setText(modal, "widthEdit", QStringLiteral("240"));
                setText(modal, "heightEdit", QStringLiteral("128"));
                setText(modal, "spacingEdit", QStringLiteral("8"));
                // Combo index 1 gives pixelRatio 1 in the expected record.
                child<QComboBox>(modal, "ratioCombo")->setCurrentIndex(1);
                // The start address is read as hex: "10" becomes downloadStart 0x10.
                setText(modal, "startEdit", QStringLiteral("10"));
                // Mixed-case hex is accepted: "7FfF" is read as 0x7fff.
                setText(modal, "endEdit", QStringLiteral("7FfF"));
                auto *keys = child<QTreeWidget>(modal, "keyList");
                // A double click on column 2 of each system key runs the style chooser for that
                // key.
                for (int row : {0, 1})
                    emit keys->itemDoubleClicked(keys->topLevelItem(row), 2);
                clickButton(modal, "okButton");
            });
    // The expected model starts from styledModel, drops its ESC key and takes the typed values; it
    // is compared formatted, so every field must match.
    ScreenModel added = styledModel("");
    // gbk gives the name in the encoding the record stores.
    added.name = gbk("S240宽");
    added.pixelRatio = 1;
    added.width = 240;
    added.height = 128;
    added.minSpacing = 8;
    added.downloadStart = 0x10;
    added.keys.pop_back();
    added.keys[0].style = added.keys[1].style = 3;
    QCOMPARE(dlg.records().size(), std::size_t{3});
    QCOMPARE(dlg.records()[2], formatScreenModel(added));
    QCOMPARE(column(list, 1).last(), QStringLiteral(" S240宽"));
    // The added row becomes the selected row, which enables change and delete.
    QCOMPARE(list->selectedItems().value(0), list->topLevelItem(2));
    QVERIFY(enabled(&dlg, "changeButton") && enabled(&dlg, "deleteButton"));

    // Change the first model's name; its keys get styles so that it passes.
    selectListRow(&dlg, "recordList", 0);
    inModal([&] { clickButton(&dlg, "changeButton"); },
            [](QWidget *modal) {
                QCOMPARE(child<QLineEdit>(modal, "nameEdit")->text(), QStringLiteral("S192"));
                // A reopened record shows its end address in lower-case hex.
                QCOMPARE(child<QLineEdit>(modal, "endEdit")->text(), QStringLiteral("7fff"));
                // Both keys get style 0 from "H0000"; keys without a style make the dialog refuse
                // OK, as screenParameterChecks shows.
                qobject_cast<CScreenParameterDlg *>(modal)->styleChooser = [](QWidget *) {
                    return std::string("H0000");
                };
                auto *keys = child<QTreeWidget>(modal, "keyList");
                for (int row : {0, 1})
                    emit keys->itemDoubleClicked(keys->topLevelItem(row), 2);
                setText(modal, "nameEdit", QStringLiteral("S192B"));
                clickButton(modal, "okButton");
            });
    QCOMPARE(column(list, 1).first(), QStringLiteral(" S192B"));
    // screenModelName reads the name back out of the raw record.
    QCOMPARE(screenModelName(dlg.records()[0]), std::string("S192B"));

    // Delete the second model: the rows are renumbered.
    selectListRow(&dlg, "recordList", 1);
    clickButton(&dlg, "deleteButton");
    // Deletion renumbers the remaining rows so that they run from 1 with no gap.
    QCOMPARE(column(list, 0), (QStringList{" 1", " 2"}));
    QCOMPARE(column(list, 1), (QStringList{" S192B", " S240宽"}));
    // After a delete no row is selected, so change and delete are disabled again.
    QVERIFY(!enabled(&dlg, "changeButton") && !enabled(&dlg, "deleteButton"));

    // The records are taken before exit so the file can be compared with exactly what the dialog
    // held.
    const std::vector<std::string> expected = dlg.records();
    clickButton(&dlg, "exitButton");
    QVERIFY(!dlg.isVisible());
    // Leaving with changes shows the restart notice once and writes the library as
    // formatRecordList of the records.
    QCOMPARE(p.prompter.messages, QStringList{QStringLiteral("修改后请重启软件使设置生效!")});
    QCOMPARE(library(p, "screen.lib"), formatRecordList(expected));
}

void ManageDlgTest::screenManageWithoutChangeWritesNothing() {
    Program p;
    p.doc().accessLevel = AccessLevel::Administrator;
    // A single styled model is written first, so that its record passes the dialog's checks
    // unchanged.
    QVERIFY(writeRecordList(p.dir.file("screen.lib"), {formatScreenModel(styledModel("A"))}).ok());
    const std::string before = library(p, "screen.lib");
    CScreenManageDlg dlg(p.doc());
    dlg.show();
    selectListRow(&dlg, "recordList", 0);
    // Confirmed unchanged, then cancelled, then a new model cancelled.
    inModal([&] { clickButton(&dlg, "changeButton"); }, [](QWidget *m) { clickButton(m, "okButton"); });
    inModal([&] { clickButton(&dlg, "changeButton"); },
            [](QWidget *m) {
                setText(m, "nameEdit", QStringLiteral("B"));
                clickButton(m, "cancelButton");
            });
    inModal([&] { clickButton(&dlg, "addButton"); }, [](QWidget *m) { clickButton(m, "cancelButton"); });
    QVERIFY(!dlg.changed());
    QCOMPARE(dlg.records().size(), std::size_t{1});
    // A click beside the rows keeps the row selected.
    child<QTreeWidget>(&dlg, "recordList")->clearSelection();
    // The dialog restores the selection, so change stays enabled and row 0 is still the selected
    // row.
    QVERIFY(enabled(&dlg, "changeButton"));
    QCOMPARE(selectedRowOf(&dlg), 0);
    clickButton(&dlg, "exitButton");
    // Leaving without changes shows no message and leaves the file byte for byte as it was.
    QVERIFY(p.prompter.messages.isEmpty());
    QCOMPARE(library(p, "screen.lib"), before);
}

void ManageDlgTest::lastModelCannotGo() {
    Program p;
    p.doc().accessLevel = AccessLevel::Administrator;
    const std::string before = library(p, "screen.lib");
    CScreenManageDlg dlg(p.doc());
    dlg.show();
    // Two deletes empty the stock two-model list.
    for (int i = 0; i < 2; ++i) {
        selectListRow(&dlg, "recordList", 0);
        clickButton(&dlg, "deleteButton");
    }
    clickButton(&dlg, "exitButton");
    // Exit with no models keeps the dialog open with one warning and writes nothing.
    QVERIFY(dlg.isVisible());
    QCOMPARE(p.prompter.messages, QStringList{QStringLiteral("请至少添加一个显示器!")});
    QCOMPARE(library(p, "screen.lib"), before);

    CCommDeviceManageDlg devices(p.doc());
    devices.show();
    // Deletes row 0 until the list is empty, whatever the stock library holds.
    while (!devices.records().empty()) {
        selectListRow(&devices, "recordList", 0);
        clickButton(&devices, "deleteButton");
    }
    devices.reject(); // Escape and the close box leave the same way
    // The device dialog refuses to close when empty, as the screen dialog does.
    QVERIFY(devices.isVisible());
    QCOMPARE(p.prompter.messages.last(), QStringLiteral("请至少添加一个通讯设备!"));
}

void ManageDlgTest::damagedRecordIsNotOpened() {
    Program p;
    p.doc().accessLevel = AccessLevel::Administrator;
    // The name length runs past the end of the record.
    QVERIFY(writeRecordList(p.dir.file("screen.lib"), {"09AB"}).ok());
    CScreenManageDlg dlg(p.doc());
    dlg.show();
    // The list still shows as much of the name as the record holds.
    QCOMPARE(column(child<QTreeWidget>(&dlg, "recordList"), 1), QStringList{" AB"});
    selectListRow(&dlg, "recordList", 0);
    clickButton(&dlg, "changeButton"); // would wait in a dialog if one opened
    // Instead of a dialog, one message reports the damaged record.
    QCOMPARE(p.prompter.messages.size(), 1);
    QVERIFY(!dlg.changed());
    // The damaged record is kept as it was and counts as no change.
    QCOMPARE(dlg.records(), std::vector<std::string>{"09AB"});
}

void ManageDlgTest::fullLibraryTakesNoMore() {
    Program p;
    p.doc().accessLevel = AccessLevel::Administrator;
    // A hundred copies of the first stock device fill the library.
    const std::vector<std::string> hundred(100, *readRecordList(p.dir.file("device.lib"))->begin());
    QVERIFY(writeRecordList(p.dir.file("device.lib"), hundred).ok());
    CCommDeviceManageDlg dlg(p.doc());
    // At 100 records add is disabled, and deleting one enables it again, so 100 is the cap.
    QVERIFY(!enabled(&dlg, "addButton"));
    selectListRow(&dlg, "recordList", 99);
    clickButton(&dlg, "deleteButton");
    QVERIFY(enabled(&dlg, "addButton"));
}

void ManageDlgTest::failedWriteKeepsTheEdits() {
    Program p;
    p.doc().accessLevel = AccessLevel::Administrator;
    CCommDeviceManageDlg dlg(p.doc());
    dlg.show();
    // Row 3 is the fourth stock device; deleting it leaves three records.
    selectListRow(&dlg, "recordList", 3);
    clickButton(&dlg, "deleteButton");
    // The library cannot be replaced: a directory stands in its place.
    std::filesystem::remove(p.dir.file("device.lib"));
    std::filesystem::create_directory(p.dir.file("device.lib"));
    // The write fails, so exit shows one message that is not the restart notice, and the dialog
    // stays open with its edits.
    clickButton(&dlg, "exitButton");
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.changed());
    QCOMPARE(p.prompter.messages.size(), 1);
    QVERIFY(p.prompter.messages[0] != QStringLiteral("修改后请重启软件使设置生效!"));
    // With the directory gone, the next exit succeeds and writes exactly the dialog's three
    // records.
    std::filesystem::remove(p.dir.file("device.lib"));
    clickButton(&dlg, "exitButton");
    QVERIFY(!dlg.isVisible());
    QCOMPARE(*readRecordList(p.dir.file("device.lib")), dlg.records());
    QCOMPARE(dlg.records().size(), std::size_t{3});
}

void ManageDlgTest::displayManagerEditsKeysOnly() {
    Program p;
    // Display-level access.
    p.doc().accessLevel = AccessLevel::Display;
    CScreenManageDlg dlg(p.doc());
    // At this level models cannot be added or deleted, only changed.
    QVERIFY(!enabled(&dlg, "addButton"));
    selectListRow(&dlg, "recordList", 0);
    QVERIFY(enabled(&dlg, "changeButton"));
    QVERIFY(!enabled(&dlg, "deleteButton"));

    ScreenModel model = styledModel("A");
    CScreenParameterDlg param(p.doc(), formatScreenModel(model));
    // In the parameter dialog this level disables the name and the display and download groups,
    // but leaves the key list and "addKeyButton" enabled.
    for (const char *name : {"nameEdit", "displayGroup", "downloadGroup"})
        QVERIFY2(!enabled(&param, name), name);
    QVERIFY(enabled(&param, "keyList") && enabled(&param, "addKeyButton"));
    // System keys stay; ordinary keys may go.
    for (int row : {0, 1, 2}) {
        selectListRow(&param, "keyList", row);
        // Only row 2, the ordinary ESC key, can be deleted.
        QCOMPARE(enabled(&param, "deleteKeyButton"), row == 2);
    }
    // New keys are ordinary keys.
    inModal([&] { clickButton(&param, "addKeyButton"); },
            [](QWidget *m) {
                auto *system = child<QCheckBox>(m, "systemCheck");
                // At this level the system check is disabled and clear, so every added key is
                // ordinary.
                QVERIFY(!system->isEnabled() && !system->isChecked());
                setText(m, "nameEdit", QStringLiteral("F1"));
                clickButton(m, "okButton");
            });
    QCOMPARE(column(child<QTreeWidget>(&param, "keyList"), 1).last(), QStringLiteral(" F1"));
    // The new key is selected and ordinary, so delete is enabled.
    QVERIFY(enabled(&param, "deleteKeyButton"));
}

// Each row names a line edit, the text set into it and the text it must hold afterwards.
void ManageDlgTest::screenParameterFilters_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // A width above 256 is clamped to 256.
    QTest::newRow("width clamped") << "widthEdit"
                                   << "300"
                                   << "256";
    // A cleared width becomes 1.
    QTest::newRow("width cleared") << "widthEdit"
                                   << ""
                                   << "1";
    // A text with a letter is refused whole, so the width of the first stock model, 192, stays.
    QTest::newRow("width letter") << "widthEdit"
                                  << "19a"
                                  << "192";
    // A zero height is raised to 1.
    QTest::newRow("height zero") << "heightEdit"
                                 << "0"
                                 << "1";
    // The spacing is at most 10.
    QTest::newRow("spacing clamped") << "spacingEdit"
                                     << "11"
                                     << "10";
    // The start address keeps at most four characters.
    QTest::newRow("start cut") << "startEdit"
                               << "12345"
                               << "1234";
    // "g" is not a hex digit, so the start keeps its previous value 0.
    QTest::newRow("start letter") << "startEdit"
                                  << "12g"
                                  << "0";
    // Hex letters are kept in the case they were typed.
    QTest::newRow("end upper hex") << "endEdit"
                                   << "ABcd"
                                   << "ABcd";
    // The name keeps at most 65 characters.
    QTest::newRow("name cut") << "nameEdit" << QString(66, QLatin1Char('n')) << QString(65, QLatin1Char('n'));
    // A character that GBK cannot encode is dropped from the name.
    QTest::newRow("name not GBK") << "nameEdit"
                                  << "S192\U0001F600"
                                  << "S192";
}

void ManageDlgTest::screenParameterFilters() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Program p;
    p.doc().accessLevel = AccessLevel::Administrator;
    // The dialog opens on the first stock screen record, so refused input falls back to that
    // record's values.
    CScreenParameterDlg dlg(p.doc(), *readRecordList(p.dir.file("screen.lib"))->begin());
    auto *edit = child<QLineEdit>(&dlg, field.toLatin1().constData());
    edit->setText(typed);
    QCOMPARE(edit->text(), shown);
}

void ManageDlgTest::screenParameterChecks() {
    // Each case edits a fresh new-model dialog after the name "N" is set; OK must then show
    // exactly message, keep the dialog open, focus the named widget and leave record() empty.
    struct Case {
        std::function<void(QWidget *)> edit;
        const char *message;
        const char *focus;
        // asks marks a case whose edit passes a yes/no question, which is answered Yes.
        bool asks = false;
    } cases[] = {
        {[](QWidget *d) { setText(d, "nameEdit", ""); }, "显示器型号为空!", "nameEdit"},
        {[](QWidget *d) {
             // Start 0x100 lies above end 0xff.
             setText(d, "startEdit", "100");
             setText(d, "endEdit", "ff");
         },
         "下载结束地址不得小于下载起始地址!", "endEdit"},
        {[](QWidget *d) {
             // Row 1 is the second system key; its deletion needs the Yes prepared for this case.
             selectListRow(d, "keyList", 1);
             clickButton(d, "deleteKeyButton");
         },
         "显示器功能按键最少必须含有\"∧\"和\"∨\"键!", "keyList", true},
        {[](QWidget *) {}, "显示器功能按键必须含有一个对应样式!", "keyList"},
    };
    for (const Case &c : cases) {
        Program p;
        p.doc().accessLevel = AccessLevel::Administrator;
        // The prompter hands out these buttons in order as answers to questions.
        if (c.asks)
            p.prompter.buttons = {QMessageBox::Yes};
        // An empty record opens the dialog on a new model.
        CScreenParameterDlg dlg(p.doc(), std::string());
        dlg.show();
        setText(&dlg, "nameEdit", "N");
        c.edit(&dlg);
        // Messages from the edit step are dropped so that only OK's message is compared.
        p.prompter.messages.clear();
        clickButton(&dlg, "okButton");
        QCOMPARE(p.prompter.messages, QStringList{QString::fromUtf8(c.message)});
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.focusWidget()->objectName(), QString::fromLatin1(c.focus));
        QVERIFY(dlg.record().empty());
    }
}

void ManageDlgTest::keysAddDeleteAndStyle() {
    Program p;
    p.doc().accessLevel = AccessLevel::Administrator;
    CScreenParameterDlg dlg(p.doc(), std::string());
    dlg.show();
    auto *keys = child<QTreeWidget>(&dlg, "keyList");
    // A new model starts with the two system keys, each marked by a leading star and without a
    // style.
    QCOMPARE(column(keys, 1), (QStringList{" *∧", " *∨"}));
    QCOMPARE(column(keys, 2), (QStringList{"", ""}));
    // System keys cannot be deleted, so delete starts disabled.
    QVERIFY(!enabled(&dlg, "deleteKeyButton"));

    // An empty key name is refused, then a system key is added.
    inModal([&] { clickButton(&dlg, "addKeyButton"); },
            [&](QWidget *m) {
                QCOMPARE(m->windowTitle(), QStringLiteral("添加显示器按键"));
                clickButton(m, "okButton");
                // An empty key name is refused and the add dialog stays open for a second try.
                QCOMPARE(p.prompter.messages, QStringList{QStringLiteral("按键名称为空!")});
                QVERIFY(m->isVisible());
                setText(m, "nameEdit", QStringLiteral("确认"));
                child<QCheckBox>(m, "systemCheck")->setChecked(true);
                clickButton(m, "okButton");
            });
    QCOMPARE(column(keys, 1).last(), QStringLiteral(" *确认"));
    // The new key becomes the selected row, and delete is enabled even though the key is a system
    // key.
    QCOMPARE(selectedRowOf(&dlg, "keyList"), 2);
    QVERIFY(enabled(&dlg, "deleteKeyButton"));

    // Deleting asks first.
    p.prompter.buttons = {QMessageBox::No, QMessageBox::Yes};
    clickButton(&dlg, "deleteKeyButton");
    QCOMPARE(keys->topLevelItemCount(), 3);
    clickButton(&dlg, "deleteKeyButton");
    QCOMPARE(p.prompter.messages.last(), QStringLiteral("按键删除可能造成工程按键无法寻址!\n是否确定删除当前按键?"));
    QCOMPARE(keys->topLevelItemCount(), 2);
    QVERIFY(!enabled(&dlg, "deleteKeyButton"));

    // Styles by double click; a cancelled choice keeps the key as it is.
    std::string reference = "H0012";
    dlg.styleChooser = [&reference](QWidget *) { return reference; };
    emit keys->itemDoubleClicked(keys->topLevelItem(0), 0);
    reference.clear();
    emit keys->itemDoubleClicked(keys->topLevelItem(1), 0);
    // Column 2 shows the chosen reference; the cancelled choice left the second key blank.
    QCOMPARE(column(keys, 2), (QStringList{" H0012", ""}));
    reference = "H0998";
    // Key 1 now gets "H0998", which the final record holds as 00998.
    emit keys->itemDoubleClicked(keys->topLevelItem(1), 0);

    // Forty keys at most; the style column makes room for a scroll bar.
    QCOMPARE(keys->columnWidth(2), 77);
    // Keys are added until the limit of 40, after which add is disabled.
    while (keys->topLevelItemCount() < 40)
        inModal([&] { clickButton(&dlg, "addKeyButton"); },
                [&](QWidget *m) {
                    setText(m, "nameEdit", QStringLiteral("K%1").arg(keys->topLevelItemCount()));
                    clickButton(m, "okButton");
                });
    QVERIFY(!enabled(&dlg, "addKeyButton"));
    QCOMPARE(keys->columnWidth(2), 60);

    setText(&dlg, "nameEdit", QStringLiteral("M"));
    clickButton(&dlg, "okButton"); // the new keys have no style yet
    QCOMPARE(p.prompter.messages.last(), QStringLiteral("显示器功能按键必须含有一个对应样式!"));
    // Deleting rows 39 down to 2 leaves the two system keys; each delete needs its own Yes.
    for (int i = 39; i >= 2; --i) {
        selectListRow(&dlg, "keyList", i);
        p.prompter.buttons = {QMessageBox::Yes};
        clickButton(&dlg, "deleteKeyButton");
    }
    QVERIFY(enabled(&dlg, "addKeyButton"));
    clickButton(&dlg, "okButton");
    QVERIFY(!dlg.isVisible());
    // Each name is preceded by its length (01 for "M"), and each key entry holds its style in five
    // digits, 00012 and 00998 here, after the entry's length 09.
    QCOMPARE(dlg.record(), std::string("01M") + "0" + "0001" + "0001" + "01" + "0000" + "0000" + "02" + "09" +
                               "0001202" + gbk("∧") + "09" + "0099802" + gbk("∨"));
}

void ManageDlgTest::keyStyleFromTheStyleDialog() {
    Program p;
    p.doc().accessLevel = AccessLevel::Administrator;
    // Two function-key styles beside the program.
    const std::string bitmap = formatStyleRecord(packStyleDots(2, 2, {true, false, false, true}));
    StyleIndex index;
    index.of(StyleKind::FunctionKey) = {gbk("上"), gbk("下")};
    // The library and the index are both written to the program directory, so the style dialog
    // lists two entries.
    QVERIFY(writeFileAtomic(p.dir.file("funckey.lib"), formatStyleLibrary({bitmap, bitmap})).ok());
    QVERIFY(writeStyleIndex(p.dir.dir(), index).ok());

    CScreenParameterDlg dlg(p.doc(), std::string());
    auto *keys = child<QTreeWidget>(&dlg, "keyList");
    // choose double-clicks a key, then picks the given row in the style dialog, or cancels when
    // style is negative.
    const auto choose = [&](int key, int style) {
        inModal([&] { emit keys->itemDoubleClicked(keys->topLevelItem(key), 0); },
                [style](QWidget *m) {
                    QCOMPARE(m->objectName(), QStringLiteral("CSelectStyleDlg"));
                    // The style list is the dialog's first QTreeWidget child.
                    auto *styles = m->findChild<QTreeWidget *>();
                    if (style < 0) {
                        clickButton(m, "cancelButton");
                        return;
                    }
                    styles->setCurrentItem(styles->topLevelItem(style));
                    clickButton(m, "okButton");
                });
    };
    choose(0, 1);
    choose(1, -1);
    // Row 1 gives "H0001"; the cancelled choice leaves key 1 blank.
    QCOMPARE(column(keys, 2), (QStringList{" H0001", ""}));
    choose(1, 0);
    setText(&dlg, "nameEdit", QStringLiteral("N"));
    clickButton(&dlg, "okButton");
    // Key 0 carries style 00001 and key 1 style 00000, each followed by 02 and the key's GBK name.
    const std::string keyEntries = "09"
                                   "0000102" +
                                   gbk("∧") +
                                   "09"
                                   "0000002" +
                                   gbk("∨");
    QCOMPARE(dlg.record(), "01N"
                           "0"
                           "0001"
                           "0001"
                           "01"
                           "0000"
                           "0000"
                           "02" +
                               keyEntries);
}

void ManageDlgTest::commDeviceAddChangeDelete() {
    Program p;
    p.doc().accessLevel = AccessLevel::Administrator;
    CCommDeviceManageDlg dlg(p.doc());
    auto *list = child<QTreeWidget>(&dlg, "recordList");
    QCOMPARE(dlg.windowTitle(), QStringLiteral("通讯设备管理"));
    // The stock device library holds these four records in this order.
    QCOMPARE(column(list, 1), (QStringList{" 一体化机", " ZUNTE", " 西门子S7", " OTHER"}));

    inModal([&] { clickButton(&dlg, "addButton"); },
            [](QWidget *device) {
                // A new device starts as integrated.
                QVERIFY(child<QRadioButton>(device, "integratedRadio")->isChecked());
                setText(device, "nameEdit", QStringLiteral("PLC甲"));
                child<QRadioButton>(device, "serialRadio")->setChecked(true);
                inModal([&] { clickButton(device, "addByteButton"); },
                        [](QWidget *v) {
                            QCOMPARE(v->windowTitle(), QStringLiteral("添加字节变量"));
                            setText(v, "nameEdit", QStringLiteral("D"));
                            setText(v, "startEdit", QStringLiteral("0"));
                            setText(v, "endEdit", QStringLiteral("7999"));
                            setText(v, "encodingEdit", QStringLiteral("8A"));
                            // Unit index 1 is the two-byte unit, whose range byteVariableFields
                            // shows as -32768..32767.
                            child<QComboBox>(v, "unitCombo")->setCurrentIndex(1);
                            child<QCheckBox>(v, "multiCheck")->setChecked(true);
                            clickButton(v, "okButton");
                        });
                inModal([&] { clickButton(device, "addBitButton"); },
                        [](QWidget *v) {
                            QCOMPARE(v->windowTitle(), QStringLiteral("添加位变量"));
                            setText(v, "nameEdit", QStringLiteral("M"));
                            setText(v, "startEdit", QStringLiteral("8"));
                            setText(v, "endEdit", QStringLiteral("255"));
                            setText(v, "encodingEdit", QStringLiteral("1"));
                            child<QRadioButton>(v, "octalRadio")->setChecked(true);
                            clickButton(v, "okButton");
                        });
                // A cancelled variable dialog adds nothing.
                inModal([&] { clickButton(device, "addBitButton"); },
                        [](QWidget *v) { clickButton(v, "cancelButton"); });
                // The newline typed here is stored as CR LF, as convention below shows.
                child<QPlainTextEdit>(device, "conventionEdit")->setPlainText(QStringLiteral("9600,8,N,1\n站号1"));
                clickButton(device, "okButton");
            });
    // The start 0, end 7999 (1f3f) and encoding 8a appear in four-digit hex, followed by the
    // two-byte unit's range -32768..32767.
    const std::string byteVar = "11D"
                                "102a"
                                "00001f3f008a"
                                "ffff8000"
                                "00007fff";
    // The bit variable holds start 8, end 255 (00ff) and encoding 1 in four-digit hex; 08 is the
    // octal radix.
    const std::string bitVar = "01M08"
                               "000800ff0001";
    const std::string convention = "9600,8,N,1\r\n" + gbk("站号1");
    // "1" is the serial choice, 05 the byte length of the name, 02 the variable count, and each
    // variable follows its length in two hex digits (23 = 35 characters of byteVar, 11 = 17 of
    // bitVar); the convention follows its length in four hex digits (0011 = 17 bytes).
    const std::string added = "1"
                              "05" +
                              gbk("PLC甲") + "02" + "23" + byteVar + "11" + bitVar + "0011" + convention;
    QCOMPARE(dlg.records().back(), added);
    QCOMPARE(column(list, 1).last(), QStringLiteral(" PLC甲"));

    // Change: the bit variable becomes read-only, the device integrated.
    inModal([&] { clickButton(&dlg, "changeButton"); },
            [](QWidget *device) {
                // Reopening shows the serial choice and the convention with a plain newline again.
                QVERIFY(child<QRadioButton>(device, "serialRadio")->isChecked());
                QCOMPARE(child<QPlainTextEdit>(device, "conventionEdit")->toPlainText(),
                         QStringLiteral("9600,8,N,1\n站号1"));
                selectListRow(device, "variableList", 1);
                inModal([&] { clickButton(device, "changeButton"); },
                        [](QWidget *v) {
                            QCOMPARE(v->windowTitle(), QStringLiteral("修改位变量"));
                            QCOMPARE(child<QLineEdit>(v, "startEdit")->text(), QStringLiteral("8"));
                            QCOMPARE(child<QLineEdit>(v, "encodingEdit")->text(), QStringLiteral("1"));
                            QVERIFY(child<QRadioButton>(v, "octalRadio")->isChecked());
                            // accessCombo index 1 is read-only, as column 4 then shows.
                            child<QComboBox>(v, "accessCombo")->setCurrentIndex(1);
                            clickButton(v, "okButton");
                        });
                auto *vars = child<QTreeWidget>(device, "variableList");
                QCOMPARE(vars->topLevelItem(1)->text(0), QStringLiteral(" 2"));
                QCOMPARE(vars->topLevelItem(1)->text(4), QStringLiteral(" 只读"));
                // Without a read/write bit variable the device is refused.
                clickButton(device, "okButton");
                QVERIFY(device->isVisible());
                selectListRow(device, "variableList", 1);
                clickButton(device, "deleteButton");
                inModal([&] { clickButton(device, "addBitButton"); },
                        [](QWidget *v) {
                            setText(v, "nameEdit", QStringLiteral("X"));
                            setText(v, "startEdit", QStringLiteral("0"));
                            setText(v, "endEdit", QStringLiteral("7"));
                            setText(v, "encodingEdit", QStringLiteral("2"));
                            clickButton(v, "okButton");
                        });
                child<QRadioButton>(device, "integratedRadio")->setChecked(true);
                clickButton(device, "okButton");
            });
    QCOMPARE(p.prompter.messages, QStringList{QStringLiteral("设备必须含有可读写位变量!")});
    // The leading "0" follows the integrated choice; the new bit variable X has radix 0a, its
    // start 0, end 7 and encoding 2.
    const std::string changed = "0"
                                "05" +
                                gbk("PLC甲") + "02" + "23" + byteVar + "11" + "01X0a000000070002" + "0011" + convention;
    QCOMPARE(dlg.records().back(), changed);

    selectListRow(&dlg, "recordList", 0);
    clickButton(&dlg, "deleteButton");
    // After row 0 is deleted, four records remain, renumbered 1 to 4.
    QCOMPARE(column(list, 0), (QStringList{" 1", " 2", " 3", " 4"}));
    std::vector<std::string> expected = dlg.records();
    // Earlier messages are dropped so that only the exit's message is compared.
    p.prompter.messages.clear();
    clickButton(&dlg, "exitButton");
    QCOMPARE(p.prompter.messages, QStringList{QStringLiteral("修改后请重启软件使设置生效!")});
    QCOMPARE(library(p, "device.lib"), formatRecordList(expected));
}

void ManageDlgTest::commDeviceChecks() {
    // Each case sets a name on a device holding the given variables; a nullptr message marks a
    // device that must be accepted and come back with only its name changed.
    struct Case {
        const char *name;
        std::vector<DeviceVariable> variables;
        const char *message;
        const char *focus;
    } cases[] = {
        {"", {variable(true, "D", false), variable(false, "M", false)}, "设备名为空!", "nameEdit"},
        {"P", {variable(true, "D", false), variable(false, "M", true)}, "设备必须含有可读写位变量!", "variableList"},
        {"P", {variable(true, "D", true), variable(false, "M", false)}, "设备必须含有可读写字节变量!", "variableList"},
        {"P", {variable(false, "M", false)}, "设备必须含有可读写字节变量!", "variableList"},
        {"P", {variable(true, "D", false), variable(false, "M", false)}, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        // The device dialog's checks run without accessLevel being set.
        Program p;
        CommDevice device;
        // The record starts named "X"; the name field is then overwritten with the case's name.
        device.name = "X";
        device.variables = c.variables;
        CCommDeviceDlg dlg(p.doc(), formatCommDevice(device));
        dlg.show();
        setText(&dlg, "nameEdit", QString::fromLatin1(c.name));
        clickButton(&dlg, "okButton");
        if (!c.message) {
            QVERIFY(p.prompter.messages.isEmpty());
            QVERIFY(!dlg.isVisible());
            device.name = "P";
            QCOMPARE(dlg.record(), formatCommDevice(device));
            continue;
        }
        QCOMPARE(p.prompter.messages, QStringList{QString::fromUtf8(c.message)});
        QVERIFY(dlg.isVisible());
        // Focus moves to the widget at fault.
        QCOMPARE(dlg.focusWidget()->objectName(), QString::fromLatin1(c.focus));
    }
}

void ManageDlgTest::variableListLimitsAndRows() {
    Program p;
    CommDevice device;
    device.name = "P";
    // Fifteen variables alternate byte variables D on even rows and bit variables M on odd rows;
    // only row 2 is read-only.
    for (int i = 0; i < 15; ++i)
        device.variables.push_back(variable(i % 2 == 0, i % 2 ? "M" : "D", i == 2));
    // Row 2 gets a four-byte unit and lower bound -5, which its row hides and the record keeps.
    device.variables[2].unitBytes = 4;
    device.variables[2].lower = -5;
    CCommDeviceDlg dlg(p.doc(), formatCommDevice(device));
    auto *vars = child<QTreeWidget>(&dlg, "variableList");
    // A read-only byte variable hides its values but keeps them.
    QCOMPARE(vars->topLevelItem(2)->text(10), QStringLiteral(" --"));
    QCOMPARE(vars->topLevelItem(2)->text(5), QStringLiteral(" 4"));
    // A read/write byte row shows its lower bound, and a bit row shows "--" in column 3.
    QCOMPARE(vars->topLevelItem(0)->text(10), QStringLiteral(" -128"));
    QCOMPARE(vars->topLevelItem(1)->text(3), QStringLiteral(" --"));
    // No row starts selected, so change and delete are disabled.
    QVERIFY(!enabled(&dlg, "changeButton") && !enabled(&dlg, "deleteButton"));
    QVERIFY(enabled(&dlg, "addByteButton") && enabled(&dlg, "addBitButton"));

    inModal([&] { clickButton(&dlg, "addBitButton"); },
            [](QWidget *v) {
                setText(v, "nameEdit", QStringLiteral("Y"));
                setText(v, "startEdit", QStringLiteral("0"));
                setText(v, "endEdit", QStringLiteral("0"));
                setText(v, "encodingEdit", QStringLiteral("0"));
                clickButton(v, "okButton");
            });
    // Sixteen variables is the limit: adding the sixteenth selects it and disables both add
    // buttons.
    QCOMPARE(vars->topLevelItemCount(), 16);
    QCOMPARE(selectedRowOf(&dlg, "variableList"), 15);
    QVERIFY(!enabled(&dlg, "addByteButton") && !enabled(&dlg, "addBitButton"));
    QVERIFY(enabled(&dlg, "changeButton") && enabled(&dlg, "deleteButton"));

    selectListRow(&dlg, "variableList", 0);
    clickButton(&dlg, "deleteButton");
    QCOMPARE(vars->topLevelItemCount(), 15);
    // After row 0 is deleted the rows are renumbered 1 to 15.
    QCOMPARE(vars->topLevelItem(14)->text(0), QStringLiteral(" 15"));
    QVERIFY(enabled(&dlg, "addByteButton") && enabled(&dlg, "addBitButton"));
    // Deletion leaves no row selected.
    QVERIFY(!enabled(&dlg, "changeButton") && !enabled(&dlg, "deleteButton"));

    clickButton(&dlg, "okButton");
    // The expected record drops the first variable and appends Y with end 0 and encoding 0.
    device.variables.erase(device.variables.begin());
    DeviceVariable y = variable(false, "Y", false);
    y.end = 0;
    y.encoding = 0;
    device.variables.push_back(y);
    QCOMPARE(dlg.record(), formatCommDevice(device));
}

namespace {
// One row of input for a byte or bit variable dialog; multi, unitIndex, lower and upper are used
// only for byte variables.
struct VariableCase {
    const char *name;
    const char *start;
    const char *end;
    const char *encoding;
    bool multi;
    int unitIndex;
    const char *lower;
    const char *upper;
    const char *message; // nullptr: accepted
    const char *focus;
};

// Fills a fresh add dialog and presses OK, then checks either acceptance (no message, dialog
// closed, record parses) or exactly one expected message with the dialog still open and focus on
// the named widget.
void runVariableCase(bool isByte, const VariableCase &c) {
    Program p;
    // Both dialogs are held through CVariableDlg so that one sequence of steps drives either.
    std::unique_ptr<CVariableDlg> dlg;
    if (isByte)
        dlg = std::make_unique<CAddByteVariableDlg>(p.doc(), std::string());
    else
        dlg = std::make_unique<CAddBitVariableDlg>(p.doc(), std::string());
    dlg->show();
    setText(dlg.get(), "nameEdit", QString::fromUtf8(c.name));
    setText(dlg.get(), "startEdit", QString::fromLatin1(c.start));
    setText(dlg.get(), "endEdit", QString::fromLatin1(c.end));
    setText(dlg.get(), "encodingEdit", QString::fromLatin1(c.encoding));
    if (isByte) {
        // The unit is set before the bounds, because a unit change rewrites both bounds, as
        // byteVariableFields shows.
        child<QComboBox>(dlg.get(), "unitCombo")->setCurrentIndex(c.unitIndex);
        child<QCheckBox>(dlg.get(), "multiCheck")->setChecked(c.multi);
        setText(dlg.get(), "lowerEdit", QString::fromLatin1(c.lower));
        setText(dlg.get(), "upperEdit", QString::fromLatin1(c.upper));
    }
    clickButton(dlg.get(), "okButton");
    // row is the failure label and, for refused cases, also the expected message.
    const QString row = QString::fromUtf8(c.message ? c.message : "accepted");
    if (!c.message) {
        QVERIFY2(p.prompter.messages.isEmpty(), qPrintable(row));
        QVERIFY2(!dlg->isVisible(), qPrintable(row));
        // An accepted record must parse back as a device variable.
        QVERIFY2(parseDeviceVariable(dlg->record()).ok(), qPrintable(row));
        return;
    }
    QCOMPARE(p.prompter.messages, QStringList{row});
    QVERIFY2(dlg->isVisible(), qPrintable(row));
    QCOMPARE(dlg->focusWidget()->objectName(), QString::fromLatin1(c.focus));
}
} // namespace

void ManageDlgTest::byteVariableChecks() {
    // With multi set, start 10 to end 10 spans one address and is refused, while "10" to "11"
    // spans two and is accepted; each of the three units (indexes 0, 1, 2) has bounds that a value
    // just outside is refused for.
    const VariableCase cases[] = {
        {"", "0", "9", "1", false, 0, "-128", "127", "变量名为空!", "nameEdit"},
        {"D", "", "9", "1", false, 0, "-128", "127", "起始地址为空!", "startEdit"},
        {"D", "0", "", "1", false, 0, "-128", "127", "终止地址为空!", "endEdit"},
        {"D", "0", "9", "", false, 0, "-128", "127", "编码地址为空!", "encodingEdit"},
        {"D", "10", "9", "1", false, 0, "-128", "127", "终止地址不得小于起始地址!", "endEdit"},
        {"D", "10", "10", "1", true, 0, "-128", "127", "多选变量地址差值不得小于2!", "endEdit"},
        {"D", "0", "9", "1", false, 0, "-129", "127", "变量最小取值超出变量字节限制!", "lowerEdit"},
        {"D", "0", "9", "1", false, 1, "-100", "32768", "变量最大取值超出变量字节限制!", "upperEdit"},
        {"D", "0", "9", "1", false, 2, "-2147483649", "0", "变量最小取值超出变量字节限制!", "lowerEdit"},
        {"D", "0", "9", "1", false, 0, "5", "4", "变量最大取值小于最小取值!", "upperEdit"},
        {"D", "0", "9", "1", true, 1, "-100", "100", "多选变量必须满量程取值!", "upperEdit"},
        {"D", "0", "9", "1", false, 1, "-100", "100", nullptr, nullptr},
        {"D", "0", "9", "1", true, 2, "-100", "100", nullptr, nullptr},
        {"寄", "10", "11", "ffff", true, 0, "-128", "127", nullptr, nullptr},
    };
    for (const VariableCase &c : cases)
        runVariableCase(true, c);
}

void ManageDlgTest::bitVariableChecks() {
    // The bit dialog makes the same name and address checks, but has no multi option, so 10 to 10
    // is accepted.
    const VariableCase cases[] = {
        {"", "0", "9", "1", false, 0, "", "", "变量名为空!", "nameEdit"},
        {"M", "", "9", "1", false, 0, "", "", "起始地址为空!", "startEdit"},
        {"M", "0", "", "1", false, 0, "", "", "终止地址为空!", "endEdit"},
        {"M", "0", "9", "", false, 0, "", "", "编码地址为空!", "encodingEdit"},
        {"M", "10", "9", "1", false, 0, "", "", "终止地址不得小于起始地址!", "endEdit"},
        {"M", "10", "10", "1", false, 0, "", "", nullptr, nullptr},
    };
    for (const VariableCase &c : cases)
        runVariableCase(false, c);
}

void ManageDlgTest::byteVariableFields() {
    Program p;
    CAddByteVariableDlg fresh(p.doc(), std::string());
    QCOMPARE(fresh.windowTitle(), QStringLiteral("添加字节变量"));
    QCOMPARE(child<QComboBox>(&fresh, "accessCombo")->currentText(), QStringLiteral("读写"));
    QCOMPARE(child<QComboBox>(&fresh, "unitCombo")->currentText(), QStringLiteral("1"));
    QVERIFY(child<QRadioButton>(&fresh, "decimalRadio")->isChecked());
    QVERIFY(!child<QCheckBox>(&fresh, "multiCheck")->isChecked());
    auto *lower = child<QLineEdit>(&fresh, "lowerEdit");
    auto *upper = child<QLineEdit>(&fresh, "upperEdit");
    QCOMPARE(lower->text(), QStringLiteral("-128"));
    QCOMPARE(upper->text(), QStringLiteral("127"));
    // Each unit index sets both bounds to that unit's full range; index 0 last returns them to the
    // starting values.
    const struct {
        int index;
        const char *lower;
        const char *upper;
    } ranges[] = {{1, "-32768", "32767"}, {2, "-2147483648", "2147483647"}, {0, "-128", "127"}};
    for (const auto &r : ranges) {
        child<QComboBox>(&fresh, "unitCombo")->setCurrentIndex(r.index);
        QCOMPARE(lower->text(), QString::fromLatin1(r.lower));
        QCOMPARE(upper->text(), QString::fromLatin1(r.upper));
    }
    // Value filters: the minus sign only in front; the upper value takes digits only.
    lower->setText(QStringLiteral("1-"));
    // A refused text leaves the previous value in place.
    QCOMPARE(lower->text(), QStringLiteral("-128"));
    lower->setText(QStringLiteral("-123456789012"));
    // The lower bound keeps at most eleven characters, the sign plus ten digits.
    QCOMPARE(lower->text(), QStringLiteral("-1234567890"));
    upper->setText(QStringLiteral("-5"));
    QCOMPARE(upper->text(), QStringLiteral("127"));
    setText(&fresh, "nameEdit", QStringLiteral("ABC"));
    // The name keeps at most two characters.
    QCOMPARE(child<QLineEdit>(&fresh, "nameEdit")->text(), QStringLiteral("AB"));
    setText(&fresh, "startEdit", QStringLiteral("12a"));
    // "12a" is refused whole, so the start stays empty.
    QCOMPARE(child<QLineEdit>(&fresh, "startEdit")->text(), QString());
    setText(&fresh, "encodingEdit", QStringLiteral("abCDE"));
    // The encoding keeps at most four hex characters.
    QCOMPARE(child<QLineEdit>(&fresh, "encodingEdit")->text(), QStringLiteral("abCD"));

    // The value group follows the access choice.
    auto *values = child<QGroupBox>(&fresh, "valueGroup");
    QVERIFY(values->isEnabled());
    // Choosing read-only disables the value group.
    child<QComboBox>(&fresh, "accessCombo")->setCurrentIndex(1);
    QVERIFY(!values->isEnabled());

    // An existing read-only record shows its fields; its values are kept.
    DeviceVariable v = variable(true, "V", true);
    v.start = 100;
    v.end = 200;
    v.encoding = 0xab;
    v.unitBytes = 2;
    v.radix = 8;
    v.lower = -7;
    v.upper = 9;
    // The record is opened, shown, confirmed with OK and must come back byte for byte.
    const std::string record = formatDeviceVariable(v);
    CAddByteVariableDlg existing(p.doc(), record);
    QCOMPARE(existing.windowTitle(), QStringLiteral("修改字节变量"));
    // For a read-only record the value group is disabled, yet it still shows the stored values.
    QVERIFY(!child<QGroupBox>(&existing, "valueGroup")->isEnabled());
    QCOMPARE(child<QLineEdit>(&existing, "startEdit")->text(), QStringLiteral("100"));
    // The encoding is shown as lower-case hex without a prefix.
    QCOMPARE(child<QLineEdit>(&existing, "encodingEdit")->text(), QStringLiteral("ab"));
    QCOMPARE(child<QLineEdit>(&existing, "lowerEdit")->text(), QStringLiteral("-7"));
    QCOMPARE(child<QComboBox>(&existing, "unitCombo")->currentText(), QStringLiteral("2"));
    QVERIFY(child<QRadioButton>(&existing, "octalRadio")->isChecked());
    clickButton(&existing, "okButton");
    QCOMPARE(existing.record(), record);
}

// Deleting a device before the active one moves it up a place: the character-
// screen dialog must still offer the active device, not its new neighbour.
void ManageDlgTest::activeDeviceFollowsARewrite() {
    Program p;
    p.newProject(3); // "OTHER", the fourth device
    QCOMPARE(p.doc().deviceIndex, 3);
    p.doc().accessLevel = AccessLevel::Administrator;
    // Management deletes row 1, which lies before the active device at index 3, then exits.
    auto watcher = onNextModal([](QWidget *modal) {
        selectListRow(modal, "recordList", 1);
        clickButton(modal, "deleteButton");
        clickButton(modal, "exitButton");
    });
    // false opens the comm-device management, the kind the watcher's deletion acts on.
    openManagement(p.doc(), false, &p.frame());
    QCOMPARE(p.prompter.messages.last(), QStringLiteral("修改后请重启软件使设置生效!"));
    // The active index drops from 3 to 2, so it still points at "OTHER".
    QCOMPARE(p.doc().deviceIndex, 2);
}

// Renaming the project's own device or model in management is no change of
// device: the project follows its record under the new name and keeps its
// ration and alarm settings, clipboard and undo.
void ManageDlgTest::renamedActiveRecordsStayTheProjects() {
    Program p;
    p.newProject(3); // "OTHER"
    CProject &project = p.doc().project();
    RationSettings ration;
    ration.rationLength = 10;
    // The ration and alarm settings are stored and their strings kept, so that they can be
    // compared after each step.
    QVERIFY(storeRationSettings(project, ration));
    AlarmSettings alarms = defaultAlarmSettings(project);
    alarms.texts = {"A1", "A2"};
    storeAlarmSettings(project, alarms);
    const std::string rationBefore = project.rationSettings;
    const std::string alarmBefore = project.alarmSettings;
    // A clipboard record is set so that its survival can be checked.
    p.doc().session().clipboard.records = {"kept"};

    manageThroughMenu(p, false, [](QWidget *dlg) {
        QCOMPARE(dlg->objectName(), QStringLiteral("CCommDeviceManageDlg"));
        // Row 3 is "OTHER", the project's device.
        renameRow(dlg, 3, QStringLiteral("OTHERX"), [](QWidget *) {});
    });
    QCOMPARE(p.prompter.messages.last(), QStringLiteral("修改后请重启软件使设置生效!"));
    // The project takes the new device name, keeps index 3, and the document is marked modified.
    QCOMPARE(project.deviceName, std::string("OTHERX"));
    QCOMPARE(p.doc().deviceIndex, 3);
    QVERIFY(p.doc().modified);

    // After the screen-settings dialog is confirmed, the index, ration and alarm settings and the
    // clipboard are all unchanged.
    confirmScreenSettings(p);
    QCOMPARE(p.doc().deviceIndex, 3);
    QCOMPARE(project.rationSettings, rationBefore);
    QCOMPARE(project.alarmSettings, alarmBefore);
    QCOMPARE(p.doc().session().clipboard.records.size(), std::size_t(1));

    // The screen model: renamed (its keys styled so that it passes).
    manageThroughMenu(p, true, [](QWidget *dlg) {
        QCOMPARE(dlg->objectName(), QStringLiteral("CScreenManageDlg"));
        // Row 0 is S192, the project's model.
        renameRow(dlg, 0, QStringLiteral("S192X"), [](QWidget *modal) {
            qobject_cast<CScreenParameterDlg *>(modal)->styleChooser = [](QWidget *) { return std::string("H0000"); };
            auto *keys = child<QTreeWidget>(modal, "keyList");
            for (int row : {0, 1})
                emit keys->itemDoubleClicked(keys->topLevelItem(row), 2);
        });
    });
    QCOMPARE(project.screen.name, std::string("S192X"));
    // The model index stays 0 after the rename.
    QCOMPARE(p.doc().screenIndex, 0);
    confirmScreenSettings(p);
    QCOMPARE(project.screen.name, std::string("S192X"));
    QCOMPARE(p.doc().session().clipboard.records.size(), std::size_t(1));
    QCOMPARE(project.rationSettings, rationBefore);
}

// A library that cannot be read whole is never opened for management, so
// leaving management can never write over the records it could not read.
void ManageDlgTest::unreadableLibraryIsNeverManaged_data() {
    QTest::addColumn<bool>("screens");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // chopped(2) removes the last two bytes, so the third record runs past the end of the file.
    const QByteArray truncated = QByteArray::fromStdString(formatRecordList({"0", "1", "2"})).chopped(2);
    // 101 records is one more than the cap of 100.
    const QByteArray tooMany = QByteArray::fromStdString(formatRecordList(std::vector<std::string>(101, "x")));
    for (bool screens : {true, false}) {
        const char *kind = screens ? "screen.lib" : "device.lib";
        QTest::addRow("%s truncated", kind) << screens << truncated << QStringLiteral("第 3 条记录超出文件末尾");
        QTest::addRow("%s over 100", kind) << screens << tooMany << QStringLiteral("101 条记录");
        QTest::addRow("%s empty file", kind) << screens << QByteArray() << QStringLiteral("没有记录数");
    }
}

void ManageDlgTest::unreadableLibraryIsNeverManaged() {
    QFETCH(bool, screens);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    Program p;
    const char *name = screens ? "screen.lib" : "device.lib";
    // The bytes replace the library file before management is tried.
    QVERIFY(writeFileAtomic(p.dir.file(name), bytes.toStdString()).ok());
    QStringList opened;
    // If a management dialog does open, its name is recorded and it is closed so that the test
    // does not hang.
    manageThroughMenu(p, screens, [&opened](QWidget *dlg) {
        opened << dlg->objectName();
        clickButton(dlg, "exitButton");
    });
    // qWait processes events for 50 ms, so a dialog opened a little later would still be caught.
    QTest::qWait(50);
    QVERIFY2(opened.isEmpty(), qPrintable(opened.join(QLatin1Char(','))));
    QVERIFY(!p.prompter.messages.isEmpty());
    // The last message names the library's path and the reason for the failed read.
    QVERIFY2(p.prompter.messages.last().contains(QString::fromStdString(p.dir.file(name))),
             qPrintable(p.prompter.messages.last()));
    QVERIFY2(p.prompter.messages.last().contains(reason), qPrintable(p.prompter.messages.last()));
    // The library is left byte for byte as it was written.
    QCOMPARE(QByteArray::fromStdString(library(p, name)), bytes);
}

QTEST_MAIN(ManageDlgTest)
#include "ManageDlgTest.moc"
