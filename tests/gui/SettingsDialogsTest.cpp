// The project settings, ration settings and alarm list dialogs: each filled
// from the project's record, its input filters, its checks, and the record
// written back byte for byte.

// The device fixtures of the model tests; first, as they use the name `slots`.
#include "../core/model/ModelFixtures.h"

#include "core/io/Files.h"
#include "core/model/Activation.h"
#include "core/settings/AlarmSettings.h"
#include "core/styles/StyleLibrary.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/settings/CAlarmSetDlg.h"
#include "gui/settings/CProjectSetDlg.h"
#include "gui/settings/CRationSetDlg.h"
#include "gui/styles/StyleList.h"
#include "support/GuiFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace grix;
using namespace grix::gui;
using grix::test::bitVariable;
using grix::test::byteVariable;
using grix::test::child;
using grix::test::clickButton;

namespace {

// Byte variables C (read-only, 0..99), D (2 bytes a unit, 100..7999) and
// V (0..99); bit variables X (octal, 0..7), M (0..2047) and M8 (0..255).
std::vector<DeviceVariable> testVariables() {
    // The order of this list matters: rationFitCheck picks combo entries by index (linked C, D, V;
    // target D, V), and alarmStartResourceAndDeletion picks M8 as index 2 of the bit variables X,
    // M, M8.
    return {byteVariable("C", 0, 99, true, 0, 255, false, 1),
            byteVariable("D", 100, 7999),
            byteVariable("V", 0, 99, false, 0, 255, false, 1),
            bitVariable("X", 0, 7),
            bitVariable("M", 0, 2047, false, 10),
            bitVariable("M8", 0, 255, false, 10)};
}

// A document whose project uses `device`; nothing else of the program runs.
struct Doc {
    // Members are initialized in declaration order, so the directory and the prompter exist before
    // `doc` is built from them. alarmBitmapFromStyleDialog writes its style libraries into this
    // directory.
    test::ProgramDir dir;
    // Collects the messages the dialogs show, so tests can check them instead of answering a real
    // message box.
    test::ScriptedPrompter prompter;
    CGRIXDoc doc{ProgramPaths::inDirectory(dir.dir()), prompter};

    // The default device name "OTHER" gets none of the address defaults tied to the integrated or
    // ZUNTE devices. The alarm refusal message starts with this name, as in "OTHER报警…".
    explicit Doc(const std::string &deviceName = "OTHER", std::vector<DeviceVariable> variables = testVariables()) {
        CommDevice device;
        device.name = gbk(deviceName);
        device.variables = std::move(variables);
        activateCommDevice(project(), device);
        project().deviceName = device.name;
        doc.projectOpen = true;
    }
    CProject &project() { return doc.project(); }
};

// Replaces the whole text of `edit` as one change, as a paste would.
void typeInto(QLineEdit *edit, const QString &text) {
    // selectAll first makes the new text replace the old in a single edit, so the field's filter
    // judges the whole string at once. Empty text goes through del(), which removes the selection
    // as one deletion.
    edit->selectAll();
    if (text.isEmpty())
        edit->del();
    else
        edit->insert(text);
}

// Reads column `c` of every row, including the trailing empty row kept for a new alarm. Every row
// must have an item in that column.
QStringList column(QTableWidget *list, int c) {
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts << list->item(row, c)->text();
    return texts;
}

// Ends an in-place edit of `row` with `text`, as the editor does.
void editRow(QTableWidget *list, int row, const QString &text) {
    // Only column 1 holds alarm text. Column 0 shows the address and is not editable. An empty
    // text deletes the alarm, as alarmStartResourceAndDeletion shows.
    list->item(row, 1)->setText(text);
    QCoreApplication::processEvents(); // the list is rebuilt after the edit
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in `_data` supplies the rows for the
// slot of the same name through QFETCH.
class SettingsDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void projectDefaults_data();
    void projectDefaults();
    void projectRecordShownAndWrittenBack();
    void projectFilters_data();
    void projectFilters();
    void rationDefaultsAndResources();
    void rationFitCheck_data();
    void rationFitCheck();
    void rationFilters_data();
    void rationFilters();
    void alarmDefaults_data();
    void alarmDefaults();
    void alarmListFillsUpInPlace();
    void alarmStartResourceAndDeletion();
    void alarmOnlyHeightChanged();
    void alarmBitmapInsertion();
    void alarmBitmapFromStyleDialog();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
};

// Each row gives the device, its D range and the pass and picture addresses proposed for it, with
// the record OK stores. As these tests lay the 21-character record out: initial picture (2 hex),
// passphrase (4 hex, ffff when empty), saver delay index (2 hex), 1 for backlight off or 0 for
// show picture, saver picture (2 hex), then association index (1) and address (4 hex) for the
// passphrase and again for the picture.
void SettingsDialogsTest::projectDefaults_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("passAddress");
    QTest::addColumn<QString>("picAddress");
    QTest::addColumn<QByteArray>("record");
    // With D covering 0..7999, the integrated device proposes 6998 and 6999, stored as 0 1b56 and
    // 0 1b57, where 0 is the index of D in the association list.
    QTest::newRow("integrated, 0..7999") << "一体化机" << 0 << 7999 << "6998"
                                         << "6999"
                                         << QByteArray("01ffff00101"
                                                       "01b56"
                                                       "01b57");
    // When D stops at 999, 6998 and 6999 are out of range, and both address fields show 0, stored
    // as 00000 each.
    QTest::newRow("integrated, 0..999") << "一体化机" << 0 << 999 << "0"
                                        << "0"
                                        << QByteArray("01ffff00101"
                                                      "00000"
                                                      "00000");
    // ZUNTE-A gets the same proposals as the integrated device.
    QTest::newRow("ZUNTE family") << "ZUNTE-A" << 0 << 7999 << "6998"
                                  << "6999"
                                  << QByteArray("01ffff00101"
                                                "01b56"
                                                "01b57");
    // Two registers no organ uses, not one address for both.
    QTest::newRow("other device") << "OTHER" << 100 << 7999 << "100"
                                  << "101"
                                  << QByteArray("01ffff00101"
                                                "00064"
                                                "00065");
}

// Only the variable list and device name vary. The record starts empty, so every value shown is a
// default.
void SettingsDialogsTest::projectDefaults() {
    QFETCH(QString, device);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, passAddress);
    QFETCH(QString, picAddress);
    QFETCH(QByteArray, record);
    // C is read-only and M is a bit variable, which leaves D as the only entry of both association
    // combos.
    Doc d(device.toStdString(),
          {byteVariable("C", 0, 99, true), byteVariable("D", start, end), bitVariable("M", 0, 2047)});
    CProjectSetDlg dlg(d.doc);
    QCOMPARE(child<QLineEdit>(&dlg, "initialPictureEdit")->text(), QStringLiteral("1"));
    QCOMPARE(child<QLineEdit>(&dlg, "passphraseEdit")->text(), QString());
    // Six delay choices. The first one, shown as 无, is stored as 00.
    auto *delay = child<QComboBox>(&dlg, "saverDelayCombo");
    QCOMPARE(delay->count(), 6);
    QCOMPARE(delay->currentText(), QStringLiteral("无"));
    // With no delay and backlight off checked, the saver picture field is hidden but still holds
    // 1, and that 1 is what gets stored (01 at offset 9).
    QVERIFY(!child<QRadioButton>(&dlg, "showPictureRadio")->isEnabled());
    QVERIFY(child<QRadioButton>(&dlg, "backlightOffRadio")->isChecked());
    QVERIFY(child<QLineEdit>(&dlg, "saverPictureEdit")->isHidden());
    QCOMPARE(child<QLineEdit>(&dlg, "saverPictureEdit")->text(), QStringLiteral("1"));
    for (const char *list : {"passAssocCombo", "picAssocCombo"}) {
        QCOMPARE(child<QComboBox>(&dlg, list)->currentText(), QStringLiteral("D"));
        QCOMPARE(child<QComboBox>(&dlg, list)->count(), 1); // C is read-only
    }
    QCOMPARE(child<QLineEdit>(&dlg, "passAddressEdit")->text(), passAddress);
    QCOMPARE(child<QLineEdit>(&dlg, "picAddressEdit")->text(), picAddress);

    // OK on an empty record writes the full default record, and since that differs from the empty
    // one, it marks the document modified.
    clickButton(&dlg, "okButton");
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(QByteArray::fromStdString(d.project().projectSettings), record);
    QVERIFY(d.doc.modified);
}

// The default Doc lists only D and V for association, because C is read-only and the bit variables
// are left out. So association index 1 means V.
void SettingsDialogsTest::projectRecordShownAndWrittenBack() {
    Doc d; // association list D, V
    // Traced field by field: picture 3, passphrase 0x04d2 = 1234, delay index 5 (the last of six,
    // 一小时), 0 = show picture, saver picture 0xff = 255, V at address 5, D at 0x1b57 = 6999.
    const std::string stored = "03"
                               "04d2"
                               "05"
                               "0"
                               "ff"
                               "1"
                               "0005"
                               "0"
                               "1b57";
    d.project().projectSettings = stored;
    {
        CProjectSetDlg dlg(d.doc);
        QCOMPARE(child<QLineEdit>(&dlg, "initialPictureEdit")->text(), QStringLiteral("3"));
        auto *passphrase = child<QLineEdit>(&dlg, "passphraseEdit");
        QCOMPARE(passphrase->text(), QStringLiteral("1234"));
        QVERIFY(!passphrase->displayText().contains(QStringLiteral("1234"))); // masked until edited
        QCOMPARE(child<QComboBox>(&dlg, "saverDelayCombo")->currentText(), QStringLiteral("一小时"));
        QVERIFY(child<QRadioButton>(&dlg, "showPictureRadio")->isChecked());
        QVERIFY(!child<QLineEdit>(&dlg, "saverPictureEdit")->isHidden());
        QCOMPARE(child<QLineEdit>(&dlg, "saverPictureEdit")->text(), QStringLiteral("255"));
        QCOMPARE(child<QComboBox>(&dlg, "passAssocCombo")->currentText(), QStringLiteral("V"));
        QCOMPARE(child<QLineEdit>(&dlg, "passAddressEdit")->text(), QStringLiteral("5"));
        QCOMPARE(child<QComboBox>(&dlg, "picAssocCombo")->currentText(), QStringLiteral("D"));
        QCOMPARE(child<QLineEdit>(&dlg, "picAddressEdit")->text(), QStringLiteral("6999"));
        // OK with nothing changed must reproduce the record exactly.
        clickButton(&dlg, "okButton");
    }
    // An unchanged record does not mark the document modified.
    QCOMPARE(d.project().projectSettings, stored);
    QVERIFY(!d.doc.modified);

    // A second session changes two choices. The hidden saver picture keeps its ff in the record.
    CProjectSetDlg dlg(d.doc);
    child<QRadioButton>(&dlg, "backlightOffRadio")->click();
    QVERIFY(child<QLineEdit>(&dlg, "saverPictureEdit")->isHidden());
    // Choosing D, index 0, resets the address to D's start, 100, stored as 0064.
    child<QComboBox>(&dlg, "passAssocCombo")->setCurrentIndex(0); // D: its start replaces the address
    QCOMPARE(child<QLineEdit>(&dlg, "passAddressEdit")->text(), QStringLiteral("100"));
    clickButton(&dlg, "okButton");
    // Only the radio flag (0 to 1), the pass association index (1 to 0) and the pass address (0005
    // to 0064) differ from the stored record.
    QCOMPARE(d.project().projectSettings, "03"
                                          "04d2"
                                          "05"
                                          "1"
                                          "ff"
                                          "0"
                                          "0064"
                                          "0"
                                          "1b57");
    QVERIFY(d.doc.modified);
}

// `pos` is the offset of the field inside the project record, and `stored` is the text expected
// there after OK. For example, the passphrase starts at 2, the saver picture at 9, the pass
// address at 12 and the picture address at 17.
void SettingsDialogsTest::projectFilters_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("caret"); // -1: at the end
    QTest::addColumn<int>("pos");   // of the field in the record
    QTest::addColumn<QByteArray>("stored");
    // Picture numbers are clamped to 1..255, so 300 shows 255 and is stored as ff. Empty and 0
    // both give 1.
    QTest::newRow("picture clamped") << QByteArray("initialPictureEdit") << "300"
                                     << "255" << 3 << 0 << QByteArray("ff");
    QTest::newRow("picture empty") << QByteArray("initialPictureEdit") << ""
                                   << "1" << 1 << 0 << QByteArray("01");
    QTest::newRow("picture zero") << QByteArray("initialPictureEdit") << "0"
                                  << "1" << 1 << 0 << QByteArray("01");
    // Text with a letter is refused whole and the field keeps its previous value, 1, with the
    // caret at the end.
    QTest::newRow("picture letter") << QByteArray("initialPictureEdit") << "12x"
                                    << "1" << -1 << 0 << QByteArray("01");
    QTest::newRow("saver picture clamped") << QByteArray("saverPictureEdit") << "300"
                                           << "255" << 3 << 9 << QByteArray("ff");
    // The passphrase keeps digits up to the first non-digit and at most four of them, with leading
    // zeros dropped: "0012" and "12a4" give 12 = 0x000c, and "123456" gives 1234 = 0x04d2. "0000"
    // leaves an empty field, stored as ffff.
    QTest::newRow("passphrase zeros dropped") << QByteArray("passphraseEdit") << "0012"
                                              << "12" << 2 << 2 << QByteArray("000c");
    QTest::newRow("passphrase ends at a letter") << QByteArray("passphraseEdit") << "12a4"
                                                 << "12" << 2 << 2 << QByteArray("000c");
    QTest::newRow("passphrase first four") << QByteArray("passphraseEdit") << "123456"
                                           << "1234" << 4 << 2 << QByteArray("04d2");
    QTest::newRow("passphrase zeros alone") << QByteArray("passphraseEdit") << "0000"
                                            << "" << 0 << 2 << QByteArray("ffff");
    // Addresses are clamped to D's 100..7999 range: 99 gives 100 (0064) and 9000 gives 7999
    // (1f3f). An empty field also gives the start, 100.
    QTest::newRow("address below start") << QByteArray("passAddressEdit") << "99"
                                         << "100" << 3 << 12 << QByteArray("0064");
    QTest::newRow("address beyond end") << QByteArray("passAddressEdit") << "9000"
                                        << "7999" << 4 << 12 << QByteArray("1f3f");
    QTest::newRow("address empty") << QByteArray("picAddressEdit") << ""
                                   << "100" << 3 << 17 << QByteArray("0064");
    // An invalid address keeps the field's previous value. For "OTHER" the picture address starts
    // at 101 (0065), which shows that the empty case uses the range start rather than the old
    // value.
    QTest::newRow("address sign") << QByteArray("picAddressEdit") << "1-"
                                  << "101" << -1 << 17 << QByteArray("0065");
    QTest::newRow("address in range") << QByteArray("picAddressEdit") << "6999"
                                      << "6999" << 4 << 17 << QByteArray("1b57");
}

// Every row checks the edit's text and caret right after typing, then checks that OK still writes
// a full-length record with the expected slice at `pos`.
void SettingsDialogsTest::projectFilters() {
    QFETCH(QByteArray, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, caret);
    QFETCH(int, pos);
    QFETCH(QByteArray, stored);
    Doc d;
    CProjectSetDlg dlg(d.doc);
    auto *edit = child<QLineEdit>(&dlg, field.constData());
    typeInto(edit, typed);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(edit->cursorPosition(), caret < 0 ? edit->text().size() : caret);
    clickButton(&dlg, "okButton");
    QCOMPARE(d.project().projectSettings.size(), kProjectSettingsLength);
    QCOMPARE(QByteArray::fromStdString(d.project().projectSettings.substr(pos, stored.size())), stored);
}

// The linked combo lists every byte variable (C, D, V), while the target combo lists only the
// writable ones (D, V). Both default to D at its start, 100.
void SettingsDialogsTest::rationDefaultsAndResources() {
    Doc d; // all byte variables C, D, V; read/write D, V
    {
        CRationSetDlg dlg(d.doc);
        auto *linked = child<QComboBox>(&dlg, "linkedCombo");
        auto *target = child<QComboBox>(&dlg, "targetCombo");
        QCOMPARE(linked->count(), 3);
        QCOMPARE(target->count(), 2);
        QCOMPARE(linked->currentText(), QStringLiteral("D"));
        QCOMPARE(target->currentText(), QStringLiteral("D"));
        QCOMPARE(child<QLineEdit>(&dlg, "linkedStartEdit")->text(), QStringLiteral("100"));
        QCOMPARE(child<QLineEdit>(&dlg, "targetStartEdit")->text(), QStringLiteral("100"));
        QCOMPARE(child<QLineEdit>(&dlg, "lengthEdit")->text(), QStringLiteral("0"));
        clickButton(&dlg, "okButton");
    }
    // As traced here, the ration record is: length (4 hex), linked index (1), linked start (4
    // hex), target index (1), target start (4 hex). The indices are positions in each combo's own
    // list, so D is 1 as linked but 0 as target.
    QCOMPARE(d.project().rationSettings, "0000"
                                         "1"
                                         "0064"
                                         "0"
                                         "0064");
    QVERIFY(d.doc.modified);

    // Clearing the flag lets the next session show that OK on an unchanged record leaves it clear.
    d.doc.modified = false;
    {
        CRationSetDlg dlg(d.doc); // the stored record, confirmed unchanged
        clickButton(&dlg, "okButton");
    }
    QVERIFY(!d.doc.modified);

    // Length 0x10 = 16, linked index 2 = V from 5, target index 1 = V from 7.
    d.project().rationSettings = "0010"
                                 "2"
                                 "0005"
                                 "1"
                                 "0007";
    CRationSetDlg dlg(d.doc);
    QCOMPARE(child<QComboBox>(&dlg, "linkedCombo")->currentText(), QStringLiteral("V"));
    QCOMPARE(child<QLineEdit>(&dlg, "linkedStartEdit")->text(), QStringLiteral("5"));
    QCOMPARE(child<QComboBox>(&dlg, "targetCombo")->currentText(), QStringLiteral("V"));
    QCOMPARE(child<QLineEdit>(&dlg, "targetStartEdit")->text(), QStringLiteral("7"));
    QCOMPARE(child<QLineEdit>(&dlg, "lengthEdit")->text(), QStringLiteral("16"));
    // Changing a resource resets its start to that variable's first address: 0 for C, 100 for D.
    child<QComboBox>(&dlg, "linkedCombo")->setCurrentIndex(0); // C
    QCOMPARE(child<QLineEdit>(&dlg, "linkedStartEdit")->text(), QStringLiteral("0"));
    child<QComboBox>(&dlg, "targetCombo")->setCurrentIndex(0); // D
    QCOMPARE(child<QLineEdit>(&dlg, "targetStartEdit")->text(), QStringLiteral("100"));
    clickButton(&dlg, "okButton");
    // The length 0010 survives, while both resources and starts take the newly chosen values.
    QCOMPARE(d.project().rationSettings, "0010"
                                         "0"
                                         "0000"
                                         "0"
                                         "0064");
    QVERIFY(d.doc.modified);
}

// `linked` indexes C, D, V and `target` indexes D, V. An empty `message` means OK must accept and
// store `record`; otherwise it must show exactly that message and store nothing.
void SettingsDialogsTest::rationFitCheck_data() {
    QTest::addColumn<int>("linked"); // C, D, V
    QTest::addColumn<QString>("linkedStart");
    QTest::addColumn<int>("target"); // D, V
    QTest::addColumn<QString>("targetStart");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QByteArray>("record");
    // On C (0..99), start 90 with length 9 gives 90 + 9 = 99, which reaches C's end and is
    // accepted. The record is 0009, 0 005a (C at 90), 1 0000 (V at 0).
    QTest::newRow("fits to the end") << 0 << "90" << 1 << "0"
                                     << "9" << QString()
                                     << QByteArray("0009"
                                                   "0005a"
                                                   "10000");
    // Length 10 gives 90 + 10 = 100, past 99, and is refused.
    QTest::newRow("beyond the associated end") << 0 << "90" << 1 << "0"
                                               << "10"
                                               << "配方长度超出关联资源地址范围!" << QByteArray();
    // D counts two bytes a unit, so an odd length on D is refused, whether D is the linked
    // resource (this row) or the target.
    QTest::newRow("odd on a 2-byte associated resource") << 1 << "100" << 0 << "100"
                                                         << "7"
                                                         << "关联资源为2字节单位,配方长度必须为偶数!" << QByteArray();
    // On D, the 8 bytes span 4 units, so 7995 + 4 = 7999 reaches D's end and is accepted, even
    // though 7995 + 8 would pass it. 0x1f3b = 7995.
    QTest::newRow("even on 2-byte resources") << 1 << "7995" << 0 << "7995"
                                              << "8" << QString()
                                              << QByteArray("0008"
                                                            "11f3b"
                                                            "01f3b");
    QTest::newRow("odd on a 2-byte corresponding resource")
        << 2 << "0" << 0 << "100"
        << "7"
        << "对应资源为2字节单位,配方长度必须为偶数!" << QByteArray();
    // Linked V from 0 fits its 5, but target V from 95 gives 95 + 5 = 100, past 99.
    QTest::newRow("beyond the corresponding end") << 2 << "0" << 1 << "95"
                                                  << "5"
                                                  << "配方长度超出对应资源地址范围!" << QByteArray();
}

// The dialog is shown so that its visibility after OK tells whether it closed. The combos are set
// before the start fields because a combo change resets its start text.
void SettingsDialogsTest::rationFitCheck() {
    QFETCH(int, linked);
    QFETCH(QString, linkedStart);
    QFETCH(int, target);
    QFETCH(QString, targetStart);
    QFETCH(QString, length);
    QFETCH(QString, message);
    QFETCH(QByteArray, record);
    Doc d;
    CRationSetDlg dlg(d.doc);
    dlg.show();
    child<QComboBox>(&dlg, "linkedCombo")->setCurrentIndex(linked);
    child<QComboBox>(&dlg, "targetCombo")->setCurrentIndex(target);
    typeInto(child<QLineEdit>(&dlg, "linkedStartEdit"), linkedStart);
    typeInto(child<QLineEdit>(&dlg, "targetStartEdit"), targetStart);
    auto *lengthEdit = child<QLineEdit>(&dlg, "lengthEdit");
    typeInto(lengthEdit, length);
    clickButton(&dlg, "okButton");
    if (message.isEmpty()) {
        QVERIFY(d.prompter.messages.isEmpty());
        QVERIFY(!dlg.isVisible());
        QCOMPARE(QByteArray::fromStdString(d.project().rationSettings), record);
        return;
    }
    // On refusal there is exactly one message, the dialog stays open, and focus returns to the
    // length field with its whole text selected for retyping. The project record stays empty and
    // the document unmodified.
    QCOMPARE(d.prompter.messages, QStringList{message});
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.focusWidget(), lengthEdit);
    QCOMPARE(lengthEdit->selectedText(), length);
    QVERIFY(d.project().rationSettings.empty());
    QVERIFY(!d.doc.modified);
}

// Only the filters are checked here, and no OK is clicked. Lengths are clamped to 0..32767, and an
// empty or invalid length falls back to 0. Start fields are clamped to the selected resource, D
// 100..7999 by default, and an empty one gives 100.
void SettingsDialogsTest::rationFilters_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("caret"); // -1: at the end
    QTest::newRow("length clamped") << QByteArray("lengthEdit") << "40000"
                                    << "32767" << 5;
    QTest::newRow("length empty") << QByteArray("lengthEdit") << ""
                                  << "0" << 1;
    QTest::newRow("length letter") << QByteArray("lengthEdit") << "4a"
                                   << "0" << -1;
    QTest::newRow("start beyond end") << QByteArray("linkedStartEdit") << "9000"
                                      << "7999" << 4;
    QTest::newRow("start below start") << QByteArray("targetStartEdit") << "5"
                                       << "100" << 3;
    QTest::newRow("start empty") << QByteArray("targetStartEdit") << ""
                                 << "100" << 3;
}

void SettingsDialogsTest::rationFilters() {
    QFETCH(QByteArray, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, caret);
    Doc d;
    CRationSetDlg dlg(d.doc);
    auto *edit = child<QLineEdit>(&dlg, field.constData());
    typeInto(edit, typed);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(edit->cursorPosition(), caret < 0 ? edit->text().size() : caret);
}

// The record is what OK stores after the font is changed to index 1. As traced here: count (2
// hex), resource index (1), start (4 hex), font index (2 hex), width (2 hex), height (2 hex), then
// each alarm as its byte length (2 hex) followed by its text. For M, 960 = 0x03c0.
void SettingsDialogsTest::alarmDefaults_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("firstBits");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArray>("record"); // after a change of the font
    QTest::newRow("integrated device, M first") << "一体化机"
                                                << "M"
                                                << "960" << QByteArray("00003c0010810");
    QTest::newRow("ZUNTE family, M first") << "ZUNTE"
                                           << "M"
                                           << "960" << QByteArray("00003c0010810");
    // X is octal, so the start shown as 10 is 8, stored as 0008.
    QTest::newRow("integrated device, X first") << "一体化机"
                                                << "X"
                                                << "10" << QByteArray("0000008010810");
    // For the other device the start is M's first address, 0.
    QTest::newRow("other device, M first") << "OTHER"
                                           << "M"
                                           << "0" << QByteArray("0000000010810");
}

// D is a byte variable, so only the two bit variables reach the resource combo.
void SettingsDialogsTest::alarmDefaults() {
    QFETCH(QString, device);
    QFETCH(QString, firstBits);
    QFETCH(QString, start);
    QFETCH(QByteArray, record);
    const DeviceVariable first =
        firstBits == QStringLiteral("X") ? bitVariable("X", 8, 15) : bitVariable("M", 0, 2047, false, 10);
    Doc d(device.toStdString(), {byteVariable("D", 0, 7999), first, bitVariable("Y", 0, 7)});
    {
        CAlarmSetDlg dlg(d.doc);
        QCOMPARE(child<QComboBox>(&dlg, "resourceCombo")->currentText(), firstBits);
        QCOMPARE(child<QComboBox>(&dlg, "resourceCombo")->count(), 2);
        QCOMPARE(child<QLineEdit>(&dlg, "startEdit")->text(), start);
        QCOMPARE(child<QComboBox>(&dlg, "fontCombo")->currentText(), QStringLiteral("宋体"));
        QCOMPARE(child<QComboBox>(&dlg, "widthCombo")->currentText(), QStringLiteral("8"));
        QCOMPARE(child<QComboBox>(&dlg, "heightCombo")->currentText(), QStringLiteral("16"));
        QCOMPARE(column(dlg.alarmList(), 1), QStringList{QString()}); // just the row for a new alarm
        clickButton(&dlg, "okButton");
    }
    QVERIFY(d.project().alarmSettings.empty()); // nothing changed: nothing stored
    QVERIFY(!d.doc.modified);

    CAlarmSetDlg dlg(d.doc);
    // Changing the font is the one edit here, and it alone makes OK write a record.
    child<QComboBox>(&dlg, "fontCombo")->setCurrentIndex(1);
    clickButton(&dlg, "okButton");
    // The record's own start decides the case. 960 % 16 = 0 is accepted, but X's 8 % 16 = 8 is
    // refused.
    if (parseAlarmSettings(record.toStdString()).start % 16 != 0) {
        // A first alarm bit that does not start a word is refused, as the
        // compile would refuse it.
        QCOMPARE(d.prompter.messages.value(0), device + QStringLiteral("报警关联地址必须能被16整除!"));
        QVERIFY(d.project().alarmSettings.empty());
        return;
    }
    QCOMPARE(QByteArray::fromStdString(d.project().alarmSettings), record);
    QVERIFY(d.doc.modified);
}

// X, octal 0..7, leaves room for eight alarms. Once all eight addresses hold one, no row for a new
// alarm is added.
void SettingsDialogsTest::alarmListFillsUpInPlace() {
    Doc d; // first bit variable X, octal 0..7
    CAlarmSetDlg dlg(d.doc);
    dlg.show();
    QTableWidget *list = dlg.alarmList();
    QCOMPARE(list->horizontalHeaderItem(0)->text(), QStringLiteral("地址"));
    QCOMPARE(list->horizontalHeaderItem(1)->text(), QStringLiteral("报警内容"));
    QCOMPARE(list->columnWidth(0), 60);
    QCOMPARE(list->columnWidth(1), 315);

    // The first alarm through the in-place editor, opened by a click on the
    // text cell of the selected row; a character without a GBK form is
    // refused as typed.
    QVERIFY(list->item(0, 0)->isSelected());
    // A click on the text cell of the already selected row opens the in-place editor. QTRY_VERIFY
    // keeps processing events until that editor, named alarmTextEditor, appears.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0, 1)).center());
    QLineEdit *editor = nullptr;
    QTRY_VERIFY((editor = list->findChild<QLineEdit *>(QStringLiteral("alarmTextEditor"))));
    for (const QString &key :
         {QStringLiteral("高"), QStringLiteral("温"), QStringLiteral("\U0001F600"), QStringLiteral("!")}) {
        // Each key event carries its character as text only, with no key code, as an input method
        // would send it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        QApplication::sendEvent(editor, &press);
    }
    // The emoji was refused; the other three characters were taken.
    QCOMPARE(editor->text(), QStringLiteral("高温!"));
    // Return commits the text, and a new empty row is added for the next alarm.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(list->rowCount(), 2);
    QVERIFY(!(list->item(0, 0)->flags() & Qt::ItemIsEditable));
    QVERIFY(!(list->item(1, 0)->flags() & Qt::ItemIsEditable));

    for (int i = 1; i < 8; ++i)
        editRow(list, i, QStringLiteral("a%1").arg(i));
    // Addresses follow the start in octal.
    QCOMPARE(column(list, 0), (QStringList{"X0", "X1", "X2", "X3", "X4", "X5", "X6", "X7"}));
    QCOMPARE(list->rowCount(), 8); // full: no row for a new alarm
    clickButton(&dlg, "okButton");
    // The 05 counts bytes of the GBK text: two Chinese characters at 2 bytes each plus "!" at 1
    // byte give 5. Each "a1" to "a7" is 2 bytes, hence the 02 before each.
    std::string expected = "08"
                           "0"
                           "0000"
                           "00"
                           "08"
                           "10"
                           "05" +
                           gbk("高温!");
    for (int i = 1; i < 8; ++i)
        expected += "02a" + std::to_string(i);
    QCOMPARE(d.project().alarmSettings, expected);
}

// Six alarms on X from 0, with font index 1 and width and height 0x10 = 16.
void SettingsDialogsTest::alarmStartResourceAndDeletion() {
    Doc d;
    d.project().alarmSettings = "06"
                                "0"
                                "0000"
                                "01"
                                "10"
                                "10"
                                "01a01b01c01d01e01f";
    CAlarmSetDlg dlg(d.doc);
    QTableWidget *list = dlg.alarmList();
    QCOMPARE(column(list, 1), (QStringList{"a", "b", "c", "d", "e", "f", ""}));
    QCOMPARE(child<QComboBox>(&dlg, "fontCombo")->currentText(), QStringLiteral("黑体"));
    QCOMPARE(child<QComboBox>(&dlg, "widthCombo")->currentText(), QStringLiteral("16"));

    auto *start = child<QLineEdit>(&dlg, "startEdit");
    // The previous start, 0, is kept.
    typeInto(start, QStringLiteral("9")); // not an octal digit
    QCOMPARE(start->text(), QStringLiteral("0"));
    // From X5 only X5..X7 remain, so the list is cut to its first three alarms with no row for a
    // new one. d, e and f are dropped.
    typeInto(start, QStringLiteral("5"));
    QCOMPARE(column(list, 0), (QStringList{"X5", "X6", "X7"}));
    QCOMPARE(column(list, 1), (QStringList{"a", "b", "c"}));
    // 确定 refuses a first bit that does not start a word (5): the dialog stays.
    clickButton(&dlg, "okButton");
    QCOMPARE(d.prompter.messages, QStringList{QStringLiteral("OTHER报警关联地址必须能被16整除!")});
    // The refused start 5 never reaches the record.
    QVERIFY(d.project().alarmSettings.find("0005") == std::string::npos);
    // Going back to 0 adds the empty row again but does not bring back the dropped alarms.
    typeInto(start, QStringLiteral("0")); // the cut list stays cut, with a row for a new alarm
    QCOMPARE(column(list, 0), (QStringList{"X0", "X1", "X2", ""}));

    // Later rows move up, so the third alarm, c, now sits at X1.
    editRow(list, 1, QString()); // deletes the second alarm
    QCOMPARE(column(list, 1), (QStringList{"a", "c", ""}));
    editRow(list, 0, QStringLiteral("A"));
    QCOMPARE(column(list, 1), (QStringList{"A", "c", ""}));
    clickButton(&dlg, "okButton");
    // Two alarms are stored, and font, width and height are kept from the stored record.
    QCOMPARE(d.project().alarmSettings, "02"
                                        "0"
                                        "0000"
                                        "01"
                                        "10"
                                        "10"
                                        "01A01c");

    CAlarmSetDlg again(d.doc);
    auto *resource = child<QComboBox>(&again, "resourceCombo");
    resource->setCurrentIndex(2); // M8: start at its first address, addresses in three digits
    QCOMPARE(child<QLineEdit>(&again, "startEdit")->text(), QStringLiteral("0"));
    QCOMPARE(column(again.alarmList(), 0), (QStringList{"M8000", "M8001", ""}));
    typeInto(child<QLineEdit>(&again, "startEdit"), QStringLiteral("300"));
    QCOMPARE(child<QLineEdit>(&again, "startEdit")->text(), QStringLiteral("255"));
    // 300 is clamped to M8's last bit, 255, leaving room for just one alarm. The second alarm, c,
    // is cut.
    QCOMPARE(column(again.alarmList(), 0), QStringList{"M8255"}); // the last bit: full
    clickButton(&again, "okButton");                              // 255 does not start a word: refused
    QCOMPARE(d.prompter.messages.size(), 2);
    // The refused 255 (0x00ff) is not stored. The prompter now holds both refusal messages.
    QVERIFY(d.project().alarmSettings.find("00ff") == std::string::npos);
    // 240 = 0xf0 and 240 % 16 = 0, so OK accepts it. The single alarm A stays, plus a row for a
    // new one.
    typeInto(child<QLineEdit>(&again, "startEdit"), QStringLiteral("240"));
    QCOMPARE(column(again.alarmList(), 0), (QStringList{"M8240", ""}));
    clickButton(&again, "okButton");
    // Resource index 2 is M8.
    QCOMPARE(d.project().alarmSettings, "01"
                                        "2"
                                        "00f0"
                                        "01"
                                        "10"
                                        "10"
                                        "01A");
}

// Resource 1 (M, decimal addresses), start 0x20 = 32, font index 3, width 6 and height 16.
void SettingsDialogsTest::alarmOnlyHeightChanged() {
    Doc d;
    const std::string stored = "01"
                               "1"
                               "0020"
                               "03"
                               "06"
                               "10"
                               "02hi"; // width 6 is not in the list
    d.project().alarmSettings = stored;
    {
        // A width not in the list leaves the combo with no selection, and OK still writes the
        // stored width back unchanged.
        CAlarmSetDlg dlg(d.doc);
        QCOMPARE(child<QComboBox>(&dlg, "widthCombo")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(&dlg, "fontCombo")->currentText(), QStringLiteral("隶书"));
        QCOMPARE(child<QLineEdit>(&dlg, "startEdit")->text(), QStringLiteral("32"));
        QCOMPARE(column(dlg.alarmList(), 0), (QStringList{"M32", ""}));
        clickButton(&dlg, "okButton");
    }
    QCOMPARE(d.project().alarmSettings, stored);
    QVERIFY(!d.doc.modified);

    CAlarmSetDlg dlg(d.doc);
    // Height index 5 is 24, stored as 18. The width stays 06 because the width combo was never
    // touched.
    child<QComboBox>(&dlg, "heightCombo")->setCurrentIndex(5); // 24
    clickButton(&dlg, "okButton");
    QCOMPARE(d.project().alarmSettings, "01"
                                        "1"
                                        "0020"
                                        "03"
                                        "06"
                                        "18"
                                        "02hi");
    QVERIFY(d.doc.modified);
}

// chooseBitmap replaces the bitmap chooser. Each click on addBitmapButton consumes the next name
// in order, and an empty name means nothing was chosen.
void SettingsDialogsTest::alarmBitmapInsertion() {
    Doc d;
    d.project().alarmSettings = "02"
                                "1"
                                "0000"
                                "00"
                                "08"
                                "10"
                                "03one03two";
    CAlarmSetDlg dlg(d.doc);
    dlg.show();
    QStringList chosen{"U0003", "", "U0012"};
    dlg.chooseBitmap = [&chosen](QWidget *) { return chosen.takeFirst().toStdString(); };
    QTableWidget *list = dlg.alarmList();
    QCOMPARE(dlg.currentRow(), 0); // the first row until another is selected

    // The bitmap name is appended to the current row's text as <i>name</i>, and the editor opens
    // on that row.
    clickButton(&dlg, "addBitmapButton");
    QCOMPARE(column(list, 1), (QStringList{"one<i>U0003</i>", "two", ""}));
    QVERIFY(list->findChild<QLineEdit *>(QStringLiteral("alarmTextEditor")));
    QCOMPARE(list->currentRow(), 0);
    // Escape closes the editor; the inserted bitmap stays, as the final record shows.
    QTest::keyClick(list->findChild<QLineEdit *>(QStringLiteral("alarmTextEditor")), Qt::Key_Escape);

    list->setCurrentCell(2, 1);           // the row for a new alarm
    // With nothing chosen, no alarm is added on the new-alarm row.
    clickButton(&dlg, "addBitmapButton"); // nothing chosen
    QCOMPARE(list->rowCount(), 3);
    // A bitmap chosen on the new-alarm row becomes a new alarm, and a fresh empty row follows it.
    clickButton(&dlg, "addBitmapButton");
    QCOMPARE(column(list, 1), (QStringList{"one<i>U0003</i>", "two", "<i>U0012</i>", ""}));
    clickButton(&dlg, "okButton");
    // 0x0f = 15 = 3 + 12 bytes of one<i>U0003</i>, and 0x0c = 12 bytes of <i>U0012</i>.
    QCOMPARE(d.project().alarmSettings, "03"
                                        "1"
                                        "0000"
                                        "00"
                                        "08"
                                        "10"
                                        "0fone<i>U0003</i>"
                                        "03two"
                                        "0c<i>U0012</i>");
}

// Without a replaced chooseBitmap, the style dialog opens on the custom bitmaps found in the
// program directory.
void SettingsDialogsTest::alarmBitmapFromStyleDialog() {
    Doc d;
    // Two custom bitmaps in the style libraries beside the program.
    const std::string bitmap = formatStyleRecord(packStyleDots(2, 2, {true, false, false, true}));
    StyleIndex index;
    index.of(StyleKind::Custom) = {gbk("甲"), gbk("乙")};
    QVERIFY(writeFileAtomic(d.dir.file("user.lib"), formatStyleLibrary({bitmap, bitmap})).ok());
    QVERIFY(writeStyleIndex(d.dir.dir(), index).ok());

    CAlarmSetDlg dlg(d.doc);
    dlg.show();
    QString title;
    // The watcher is armed before the click because the style dialog is modal: it has to pick a
    // bitmap and confirm while the dialog is open.
    auto watcher = test::onNextModal([&title](QWidget *modal) {
        title = modal->windowTitle();
        // Row 1, the second custom bitmap, comes back as U0001.
        selectRow(modal->findChild<QTreeWidget *>(), 1);
        clickButton(modal, "okButton");
    });
    clickButton(&dlg, "addBitmapButton"); // on the row for a new alarm
    QCOMPARE(title, QStringLiteral("自定义样式"));
    QCOMPARE(column(dlg.alarmList(), 1), (QStringList{"<i>U0001</i>", ""}));
    QVERIFY(dlg.alarmList()->findChild<QLineEdit *>(QStringLiteral("alarmTextEditor")));
    clickButton(&dlg, "okButton");
    // Default settings on X from 0, holding the one bitmap alarm of 12 bytes.
    QCOMPARE(d.project().alarmSettings, "01"
                                        "0"
                                        "0000"
                                        "00"
                                        "08"
                                        "10"
                                        "0c<i>U0001</i>");
}

// Index 0 runs the project settings dialog, 1 the ration dialog and 2 the alarm list.
void SettingsDialogsTest::cancelChangesNothing_data() {
    QTest::addColumn<int>("dialog");
    QTest::newRow("project settings") << 0;
    QTest::newRow("ration") << 1;
    QTest::newRow("alarm list") << 2;
}

// All three records are set so that the test checks that cancelling one dialog leaves none of them
// changed.
void SettingsDialogsTest::cancelChangesNothing() {
    QFETCH(int, dialog);
    Doc d;
    const std::string records[] = {"01ffff00101"
                                   "00064"
                                   "00064",
                                   "0000"
                                   "1"
                                   "0064"
                                   "0"
                                   "0064",
                                   "01"
                                   "0"
                                   "0000"
                                   "00"
                                   "08"
                                   "10"
                                   "01a"};
    d.project().projectSettings = records[0];
    d.project().rationSettings = records[1];
    d.project().alarmSettings = records[2];
    std::unique_ptr<QDialog> dlg;
    if (dialog == 0) {
        dlg = std::make_unique<CProjectSetDlg>(d.doc);
        typeInto(child<QLineEdit>(dlg.get(), "initialPictureEdit"), QStringLiteral("7"));
        child<QComboBox>(dlg.get(), "saverDelayCombo")->setCurrentIndex(3);
    } else if (dialog == 1) {
        dlg = std::make_unique<CRationSetDlg>(d.doc);
        typeInto(child<QLineEdit>(dlg.get(), "lengthEdit"), QStringLiteral("4"));
    } else {
        // Built as its own type to reach alarmList(), then handed to the QDialog pointer.
        auto alarms = std::make_unique<CAlarmSetDlg>(d.doc);
        editRow(alarms->alarmList(), 0, QStringLiteral("changed"));
        child<QComboBox>(alarms.get(), "heightCombo")->setCurrentIndex(0);
        dlg = std::move(alarms);
    }
    // Cancel rejects the dialog. Neither the record edits made above nor the modified flag reach
    // the document.
    clickButton(dlg.get(), "cancelButton");
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QCOMPARE(d.project().projectSettings, records[0]);
    QCOMPARE(d.project().rationSettings, records[1]);
    QCOMPARE(d.project().alarmSettings, records[2]);
    QVERIFY(!d.doc.modified);
}

// QTEST_MAIN creates the QApplication the widgets need and runs the slots. The .moc include below
// is required because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(SettingsDialogsTest)
#include "SettingsDialogsTest.moc"
