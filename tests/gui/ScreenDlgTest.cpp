// The character-screen settings dialog and the management passphrase dialog.
#include "core/app/Passphrase.h"
#include "core/io/Files.h"
#include "core/io/Profile.h"
#include "gui/CGRIXApp.h"
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/CScreenDlg.h"
#include "gui/CSystemManageDlg.h"
#include "gui/ViewLayout.h"
#include "support/GuiFixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace grix;
using namespace grix::gui;
using grix::test::child;
using grix::test::Program;
using grix::test::ProgramDir;
using grix::test::ScriptedPrompter;

// Each private slot is a test case that QTest runs in declaration order; a slot with the _data
// suffix fills the rows that the slot of the same name then runs once per row.
class ScreenDlgTest : public QObject {
    Q_OBJECT
private slots:
    void plcTypeRule_data();
    void plcTypeRule();
    void integratedThenSerialKeepsFirstModel();
    void stationFilter_data();
    void stationFilter();
    void opensOnLastChoices();
    void confirmWithoutChangeWritesNothing();
    void deviceChangeEmptiesRationAndAlarm();
    void screenChangeRelaysOut();
    void passphraseLevels();
    void managementClosedWithoutPassphrases();
    void layoutFromCanvas();
};

// Holds one row per device index with the protocol text expected in the label and whether the
// station and baud fields stay editable; only index 3 opens the station field.
void ScreenDlgTest::plcTypeRule_data() {
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<bool>("stationEnabled");
    QTest::addColumn<bool>("baudEnabled");
    QTest::newRow("integrated") << 0 << "内部协议" << false << false;
    QTest::newRow("ZUNTE") << 1 << "专用协议" << false << true;
    QTest::newRow("西门子") << 2 << "专用协议" << false << true;
    QTest::newRow("other") << 3 << "MODBUS RTU协议" << true << true;
}

// The project's baud 38400 and station 9 differ from the values a locked field falls back to, so
// each row shows whether the value was kept or reset. For example, the integrated row expects
// station "1", baud "9600" and a disabled screen combo.
void ScreenDlgTest::plcTypeRule() {
    QFETCH(int, device);
    QFETCH(QString, protocol);
    QFETCH(bool, stationEnabled);
    QFETCH(bool, baudEnabled);
    Program p;
    p.doc().project().baudRate = 38400;
    p.doc().project().station = 9;
    // Opened on the MODBUS device, then switched, so the rule runs on change.
    QVERIFY(writeFileAtomic(p.dir.file("GRIX.INI"), "[USER]\r\nDEVICE=3\r\n").ok());
    CScreenDlg dlg(p.doc());
    auto *combo = child<QComboBox>(&dlg, "deviceCombo");
    auto *station = child<QLineEdit>(&dlg, "stationEdit");
    auto *baud = child<QComboBox>(&dlg, "baudCombo");
    // In the "other" row this index equals the one the dialog opened on, so QComboBox emits no
    // change; that row checks the state built when the dialog opened.
    combo->setCurrentIndex(device);
    QCOMPARE(child<QLabel>(&dlg, "protocolLabel")->text(), protocol);
    QCOMPARE(station->isEnabled(), stationEnabled);
    QCOMPARE(baud->isEnabled(), baudEnabled);
    // The protocol group is expected to follow the baud combo's enabled state in every row.
    QCOMPARE(child<QGroupBox>(&dlg, "protocolGroup")->isEnabled(), baudEnabled);
    QCOMPARE(child<QComboBox>(&dlg, "screenCombo")->isEnabled(), device != 0);
    QCOMPARE(station->text(), stationEnabled ? QStringLiteral("9") : QStringLiteral("1"));
    QCOMPARE(baud->currentText(), device == 0 ? QStringLiteral("9600") : QStringLiteral("38400"));
}

// The dialog opens on screen model 1 (S128). Choosing the integrated device forces model 0 and
// locks the combo. Switching back to a serial device unlocks it but leaves model 0 rather than
// restoring S128.
void ScreenDlgTest::integratedThenSerialKeepsFirstModel() {
    Program p;
    QVERIFY(writeFileAtomic(p.dir.file("GRIX.INI"), "[USER]\r\nSCREEN=1\r\nDEVICE=3\r\n").ok());
    CScreenDlg dlg(p.doc());
    auto *screens = child<QComboBox>(&dlg, "screenCombo");
    QCOMPARE(screens->currentIndex(), 1);
    QCOMPARE(screens->currentText(), QStringLiteral("S128"));
    dlg.deviceCombo()->setCurrentIndex(0);
    QCOMPARE(screens->currentIndex(), 0);
    QVERIFY(!screens->isEnabled());
    dlg.deviceCombo()->setCurrentIndex(3);
    QVERIFY(screens->isEnabled());
    QCOMPARE(screens->currentIndex(), 0);
}

// Typed text against the text expected afterwards. "300" is held at 247, "0" and an empty field
// both show "1", and in "1a" the letter is refused.
void ScreenDlgTest::stationFilter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("clamped") << "300"
                             << "247";
    QTest::newRow("zero") << "0"
                          << "1";
    QTest::newRow("empty") << ""
                           << "1";
    QTest::newRow("letter") << "1a"
                            << "1";
    QTest::newRow("plain") << "17"
                           << "17";
}

// The field starts at 12, and selectAll makes the typed text replace it. The empty row clears the
// selection with Backspace, because keyClicks with an empty string sends nothing.
void ScreenDlgTest::stationFilter() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Program p;
    p.doc().project().station = 12;
    QVERIFY(writeFileAtomic(p.dir.file("GRIX.INI"), "[USER]\r\nDEVICE=3\r\n").ok());
    CScreenDlg dlg(p.doc());
    dlg.show();
    auto *station = child<QLineEdit>(&dlg, "stationEdit");
    QVERIFY(station->isEnabled());
    station->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(station, Qt::Key_Backspace);
    else
        QTest::keyClicks(station, typed);
    QCOMPARE(station->text(), shown);
    // Only when the filter rewrote the input must the cursor sit at the end of the new text.
    if (shown != typed)
        QCOMPARE(station->cursorPosition(), station->text().size());
}

// A new project on device 3 records DEVICE=3 in GRIX.INI, along with device name OTHER and
// integrated 0. A dialog built afterwards reads index 3 back from that record.
void ScreenDlgTest::opensOnLastChoices() {
    Program p;
    p.newProject(3);
    QCOMPARE(p.doc().deviceIndex, 3);
    ProfileFile ini(p.dir.file("GRIX.INI"));
    QCOMPARE(ini.readInt("USER", "DEVICE", -1), 3);
    QCOMPARE(p.doc().project().integrated, 0);
    QCOMPARE(p.doc().project().deviceName, std::string("OTHER"));
    // A second new project starts from the stored choice.
    CScreenDlg dlg(p.doc());
    QCOMPARE(dlg.deviceCombo()->currentIndex(), 3);
}

// Pressing OK on unchanged settings must leave the document unmodified and GRIX.INI byte for byte
// as it was before the command.
void ScreenDlgTest::confirmWithoutChangeWritesNothing() {
    Program p;
    p.newProject(3);
    p.doc().modified = false;
    const std::string ini = *readFile(p.dir.file("GRIX.INI"));
    // The watcher is armed before the command because the command's dialog is modal, so the OK
    // press has to come from this callback.
    auto watcher = grix::test::onNextModal([](QWidget *modal) { grix::test::clickButton(modal, "okButton"); });
    p.doc().onScreenSettings();
    QVERIFY(!p.doc().modified);
    QCOMPARE(*readFile(p.dir.file("GRIX.INI")), ini);
}

// Changing from device 3 to device 1 empties the ration and alarm settings and marks the document
// modified. It also updates the device name, the device status pane and the DEVICE entry in
// GRIX.INI.
void ScreenDlgTest::deviceChangeEmptiesRationAndAlarm() {
    Program p;
    p.newProject(3);
    p.doc().modified = false;
    p.doc().project().rationSettings = "ration";
    p.doc().project().alarmSettings = "alarm";
    const std::string settings = p.doc().project().projectSettings;
    auto watcher = grix::test::onNextModal([](QWidget *modal) {
        child<QComboBox>(modal, "deviceCombo")->setCurrentIndex(1);
        grix::test::clickButton(modal, "okButton");
    });
    p.doc().onScreenSettings();
    QVERIFY(p.doc().modified);
    QVERIFY(p.doc().project().rationSettings.empty());
    QVERIFY(p.doc().project().alarmSettings.empty());
    QCOMPARE(p.doc().project().deviceName, std::string("ZUNTE"));
    QCOMPARE(p.doc().deviceIndex, 1);
    QCOMPARE(p.app.frame()->findChild<QLabel *>(QStringLiteral("devicePane"))->text(),
             QStringLiteral("设备型号: ZUNTE"));
    QCOMPARE(ProfileFile(p.dir.file("GRIX.INI")).readInt("USER", "DEVICE", -1), 1);
}

// Model 1 shrinks the canvas from 432 to 128 dots wide and 64 high. The new index is also stored
// as SCREEN in GRIX.INI.
void ScreenDlgTest::screenChangeRelaysOut() {
    Program p;
    p.newProject(3);
    QCOMPARE(p.doc().project().screen.canvasWidth, 432);
    auto watcher = grix::test::onNextModal([](QWidget *modal) {
        child<QComboBox>(modal, "screenCombo")->setCurrentIndex(1);
        grix::test::clickButton(modal, "okButton");
    });
    p.doc().onScreenSettings();
    QCOMPARE(p.doc().screenIndex, 1);
    QCOMPARE(p.doc().project().screen.canvasWidth, 128);
    QWidget *canvas = p.app.frame()->findChild<QWidget *>(QStringLiteral("canvas"));
    // The smaller canvas sits in the middle of its area.
    QCOMPARE(canvas->size(), QSize(128, 64));
    // Both centres are in the parent's coordinates, and the Manhattan distance of up to 2 pixels
    // allows for odd leftover space.
    const QPoint offset = canvas->geometry().center() - canvas->parentWidget()->rect().center();
    QVERIFY(offset.manhattanLength() <= 2);
    QCOMPARE(p.app.frame()->findChild<QLabel *>(QStringLiteral("screenPane"))->text(),
             QStringLiteral("显示器型号: S128"));
    QCOMPARE(ProfileFile(p.dir.file("GRIX.INI")).readInt("USER", "SCREEN", -1), 1);
}

// The administrator passphrase opens either kind of management, while the display passphrase opens
// only screen management. "ad1min!" differs from the stored passphrase only in letter case and is
// refused.
void ScreenDlgTest::passphraseLevels() {
    Program p;
    const std::string key = passphrasePath(p.dir.dir());
    QVERIFY(setPassphrase(key, PassphraseKind::Administrator, "Ad1min!").ok());
    QVERIFY(setPassphrase(key, PassphraseKind::Display, "123456").ok());
    // screens picks the radio button to use, opens is whether the dialog should accept, level is
    // the expected access level, and message is the only prompt expected, or null when none is.
    struct Case {
        const char *passphrase;
        bool screens;
        bool opens;
        AccessLevel level;
        const char *message;
    } cases[] = {
        {"Ad1min!", true, true, AccessLevel::Administrator, nullptr},
        {"Ad1min!", false, true, AccessLevel::Administrator, nullptr},
        {"123456", true, true, AccessLevel::Display, nullptr},
        {"123456", false, false, AccessLevel::Wrong, "此口令权限不够!"},
        {"ad1min!", true, false, AccessLevel::Wrong, "请输入正确的管理口令!"},
    };
    // Each round resets the access level to Wrong and clears the prompts so that no result carries
    // over from the previous case.
    for (const Case &c : cases) {
        p.doc().accessLevel = AccessLevel::Wrong;
        p.prompter.messages.clear();
        CSystemManageDlg dlg(p.doc());
        dlg.show();
        QVERIFY(child<QRadioButton>(&dlg, "screenRadio")->isChecked());
        child<QRadioButton>(&dlg, c.screens ? "screenRadio" : "deviceRadio")->setChecked(true);
        auto *edit = child<QLineEdit>(&dlg, "passphraseEdit");
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        edit->setText(QString::fromLatin1(c.passphrase));
        grix::test::clickButton(&dlg, "manageButton");
        // An accepted dialog closes; a refused one stays open for another try.
        QCOMPARE(dlg.result() == QDialog::Accepted, c.opens);
        QCOMPARE(dlg.isVisible(), !c.opens);
        QCOMPARE(p.doc().accessLevel, c.level);
        if (c.message) {
            QCOMPARE(p.prompter.messages, QStringList{QString::fromUtf8(c.message)});
            // After a refusal the whole passphrase is selected, so typing replaces it.
            QCOMPARE(edit->selectedText(), edit->text());
        }
        if (c.opens)
            QCOMPARE(dlg.managesScreens(), c.screens);
    }

    // Through the command: the management of the chosen kind opens after it.
    int opened = -1;
    // The opener stub records 1 for screens and 0 for devices. The screen radio is checked by
    // default, so the display passphrase is expected to yield 1.
    p.doc().managementOpener = [&opened](bool screens) { opened = screens ? 1 : 0; };
    auto watcher = grix::test::onNextModal([](QWidget *modal) {
        child<QLineEdit>(modal, "passphraseEdit")->setText(QStringLiteral("123456"));
        grix::test::clickButton(modal, "manageButton");
    });
    p.doc().onSystemManage();
    QCOMPARE(opened, 1);
    QCOMPARE(p.doc().accessLevel, AccessLevel::Display);

    // A hash asking for billions of passes is not run: the key file is damaged.
    std::string text = readFile(key).value();
    // The passes field runs from ",t=" to the next comma, and whatever value it held is replaced
    // by 4294967295, the largest 32-bit unsigned number.
    const std::size_t passes = text.find(",t=");
    QVERIFY(passes != std::string::npos);
    text.replace(passes, text.find(',', passes + 1) - passes, ",t=4294967295");
    QVERIFY(writeFileAtomic(key, text).ok());
    p.doc().accessLevel = AccessLevel::Wrong;
    p.prompter.messages.clear();
    CSystemManageDlg dlg(p.doc());
    dlg.show();
    child<QLineEdit>(&dlg, "passphraseEdit")->setText(QStringLiteral("Ad1min!"));
    grix::test::clickButton(&dlg, "manageButton");
    // The damaged key file leaves the dialog open and the level at Wrong. A single message names
    // the key file's path and the grix-cli passwd command.
    QVERIFY(dlg.isVisible());
    QCOMPARE(p.doc().accessLevel, AccessLevel::Wrong);
    QCOMPARE(p.prompter.messages,
             QStringList{QStringLiteral("口令文件 %1 已损坏, 请用 grix-cli passwd 重新设置管理口令。")
                             .arg(QString::fromStdString(key))});
}

// With no passphrases stored, the command only shows noPassphraseMessage. It never calls the
// opener and leaves no modal dialog open.
void ScreenDlgTest::managementClosedWithoutPassphrases() {
    Program p;
    bool opened = false;
    p.doc().managementOpener = [&opened](bool) { opened = true; };
    p.doc().onSystemManage(); // says so instead of opening
    QCOMPARE(p.prompter.messages, QStringList{noPassphraseMessage()});
    QVERIFY(!opened);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// Worked numbers for a 432×144 canvas: the canvas sits at (222,22), its frame is 2 pixels larger
// on every side, and the property group starts at y 174, which is 20+148+6. A 576×256 canvas adds
// 144 to the form's width and 112 to its height, and the property group moves right by 72, half
// the extra width. A 128-dot canvas keeps the form 822 wide and is centred by (432−128)/2 = 152,
// while the form loses 80 in height. The hit rectangle starts one pixel left of the canvas.
void ScreenDlgTest::layoutFromCanvas() {
    const ViewLayout wide = computeViewLayout(432, 144);
    QCOMPARE(wide.form, QSize(822, 424));
    QCOMPARE(wide.canvas, QRect(222, 22, 432, 144));
    QCOMPARE(wide.canvasFrame, QRect(220, 20, 436, 148));
    QCOMPARE(wide.propertyGroup, QRect(220, 174, 438, 240));
    QCOMPARE(wide.organList, QRect(673, 26, 134, 378));
    QCOMPARE(wide.hitRect, QRect(221, 20, 432, 144));

    const ViewLayout wider = computeViewLayout(576, 256);
    QCOMPARE(wider.form, QSize(966, 536));
    QCOMPARE(wider.propertyGroup.left(), 220 + 72);
    QCOMPARE(wider.organGroup, QRect(812, 10, 144, 516));

    const ViewLayout narrow = computeViewLayout(128, 64);
    QCOMPARE(narrow.form, QSize(822, 344));
    QCOMPARE(narrow.canvas, QRect(152 + 222, 22, 128, 64));
    QCOMPARE(narrow.organGroup, QRect(668, 10, 144, 324));
    QCOMPARE(narrow.newPictureButton, QRect(25, 303, 65, 25));
    QCOMPARE(narrow.hitRect.left(), 152 + 221);
}

// QTEST_MAIN supplies main(), which creates the application and runs the slots. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ScreenDlgTest)
#include "ScreenDlgTest.moc"
