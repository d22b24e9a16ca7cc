// The editor in a person's hands: the program is reached only through input
// events on its real widgets (mouse and keys on the canvas and the lists,
// the organ tool bar, menu commands out of the menu bar, dialogs answered
// through their buttons). One person's day, and the faults such use found.
#include "core/app/ProgramFiles.h"
#include "core/download/Frames.h"
#include "core/download/PanelLink.h"
#include "core/download/SerialPort.h"
#include "core/download/VirtualPanel.h"
#include "core/io/Files.h"
#include "core/model/Activation.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"
#include "core/panel/PanelRenderer.h"
#include "core/styles/StyleLibrary.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "gui/download/CProjectDownloadDlg.h"
#include "gui/property/PropertyControls.h"
#include "support/Person.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using namespace grix;
using namespace grix::gui;
using grix::test::child;
using grix::test::Person;
using grix::test::pressButton;
using grix::test::runUntil;
using namespace std::chrono_literals;

namespace {

std::string &slotOf(CProject &p, int i) { return p.current()[static_cast<std::size_t>(i)]; }
int xOf(CProject &p, int i) { return getField(slotOf(p, i), organ::x); }
int yOf(CProject &p, int i) { return getField(slotOf(p, i), organ::y); }
bool selectedAt(CProject &p, int i) { return isSelected(slotOf(p, i)); }
// The organs selected, in slot order.
std::vector<int> selection(CProject &p) {
    std::vector<int> out;
    for (int i = 1; i <= p.organCount; ++i)
        if (selectedAt(p, i))
            out.push_back(i);
    return out;
}

// Lamp positions in canvas pixels on the 432 x 144 canvas (scale 2.25, grid 9).
const QPoint kLampA(20, 20);  // -> x 8 dots, pixels 18..54
const QPoint kLampB(100, 20); // -> x 40 dots, pixels 90..126
const QPoint kLampC(300, 100);

// Every record of every picture and the three settings records.
std::vector<std::string> everyRecord(const CProject &p) {
    std::vector<std::string> out{p.projectSettings, p.rationSettings, p.alarmSettings, p.deviceName, p.screen.name};
    for (int k = 0; k < p.pictureCount; ++k) {
        const PictureSlots &pic = p.organs[static_cast<std::size_t>(k)];
        const int count = getField(pic[0], header::organCount);
        for (int i = 0; i <= count && i < kSlotsPerPicture; ++i)
            out.push_back(pic[static_cast<std::size_t>(i)]);
    }
    return out;
}

// A virtual panel on a pseudo-terminal, answering from its own thread.
struct PanelOnPty {
    const BurnConstant key{0xA1, 0xB2, 0xC3, 0xD4, 0xE5};
    PanelPty pty;
    CVirtualPanel panel{key};
    std::atomic_bool stop{false};
    std::thread thread;
    PanelOnPty() {
        auto opened = openPanelPty();
        if (!opened)
            qFatal("%s", opened.message().c_str());
        pty = std::move(*opened);
        thread = std::thread([this] {
            CPanelLink link(pty.master, panel, PanelLinkOptions{9600, 10, false});
            (void)link.serve(stop);
        });
    }
    ~PanelOnPty() { finish(); }
    void finish() {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

class ScenarioTest : public QObject {
    Q_OBJECT
private slots:
    void onePersonsDay();
    void pictureListRowChangesThePicture();
    void listsKeepTheirKeys();
    void rubberBandInEveryDirection();
    void typedValueIsCommittedByEveryCommand_data();
    void typedValueIsCommittedByEveryCommand();
    void passphraseIsEditedNotCleared();
    void undoReturnsToTheTouchedOrgans();
    void zoomKeepsHitTestsExact_data();
    void zoomKeepsHitTestsExact();
    void windowRemembersItsShape();
    void organListTellsOrgansApart();
    void outOfRangeValueSaysWhy();
    void qtTextsSpeakChinese();
};

void ScenarioTest::pictureListRowChangesThePicture() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    u.newPictures(2);
    QCOMPARE(p.pictureCount, 3);
    QCOMPARE(p.currentPicture, 3);
    u.place(4, kLampA); // picture 3 gets a lamp
    QCOMPARE(p.organCount, 1);

    // A click on a row makes its picture current.
    QTreeWidget *list = u.view().pictureList();
    u.clickRow(list, 0);
    QCOMPARE(p.currentPicture, 1);
    QCOMPARE(p.organCount, 0);
    // Keys in the focused list move between pictures.
    QCOMPARE(QApplication::focusWidget(), list);
    u.key(Qt::Key_Down);
    QCOMPARE(p.currentPicture, 2);
    u.key(Qt::Key_Down);
    QCOMPARE(p.currentPicture, 3);
    QCOMPARE(p.organCount, 1);
    u.key(Qt::Key_Home);
    QCOMPARE(p.currentPicture, 1);

    // "删除画面" from the row's pop-up deletes the row clicked: the lamp's
    // picture 3 survives as picture 2.
    u.prompter.buttons = {QMessageBox::Yes};
    u.pictureMenu(1, ID_DELETE_PICTURE);
    QCOMPARE(p.pictureCount, 2);
    p.switchPicture(2);
    QCOMPARE(p.organCount, 1);
}

void ScenarioTest::listsKeepTheirKeys() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    QTest::mouseClick(child<QPushButton>(&u.view(), "newPictureButton"), Qt::LeftButton);
    u.place(4, kLampA);
    QVERIFY(selectedAt(p, 1));
    const int x = xOf(p, 1), y = yOf(p, 1);

    // The organ list, then the picture list: arrows stay theirs; Delete in
    // the organ list deletes the organs selected there (and undo brings them back).
    u.clickRow(u.view().organList(), 0);
    QCOMPARE(QApplication::focusWidget(), u.view().organList());
    for (int key : {Qt::Key_Down, Qt::Key_Right})
        u.key(key);
    u.waitTicks();
    QCOMPARE(p.organCount, 1);
    QCOMPARE(xOf(p, 1), x);
    QCOMPARE(yOf(p, 1), y);
    u.key(Qt::Key_Delete);
    QCOMPARE(p.organCount, 0);
    QTest::keyClick(u.view().organList(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(p.organCount, 1);
    QCOMPARE(xOf(p, 1), x);
    u.clickRow(u.view().pictureList(), 1);
    QCOMPARE(QApplication::focusWidget(), u.view().pictureList());
    u.key(Qt::Key_Up); // back to picture 1: nothing to move there
    QCOMPARE(p.currentPicture, 1);
    u.key(Qt::Key_Down);
    QCOMPARE(p.currentPicture, 2);
    QCOMPARE(p.organCount, 1);
    u.key(Qt::Key_Delete);
    QCOMPARE(p.organCount, 1);
    QCOMPARE(yOf(p, 1), y);

    // On the canvas the same keys act on the organs.
    u.clickCanvas(kLampA);
    QCOMPARE(QApplication::focusWidget(), u.view().canvas());
    u.key(Qt::Key_Down);
    QCOMPARE(yOf(p, 1), y + 4);
    u.key(Qt::Key_Delete);
    QCOMPARE(p.organCount, 0);
}

void ScenarioTest::rubberBandInEveryDirection() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    u.place(4, kLampA);
    u.place(4, kLampB);
    u.place(4, kLampC);
    u.clickCanvas(QPoint(400, 140));
    QCOMPARE(p.selectedCount, 0);
    u.waitTicks();
    const QImage clean = u.view().canvas()->frame();
    // Corners (40, 5) and (90, 60): the band ends where lamp B begins (pixel
    // 90), so it takes lamp A only, whichever way it is drawn.
    const QPoint a(40, 5), b(90, 60);
    const std::pair<QPoint, QPoint> drags[] = {
        {a, b}, {b, a}, {QPoint(b.x(), a.y()), QPoint(a.x(), b.y())}, {QPoint(a.x(), b.y()), QPoint(b.x(), a.y())}};
    for (const auto &[from, to] : drags) {
        u.dragCanvas(from, to, false);
        // The band is drawn while it is dragged: its top edge shows.
        const auto inkAlongTop = [&](const QImage &image) {
            int n = 0;
            for (int y = a.y() - 1; y <= a.y() + 1; ++y)
                for (int x = a.x() + 1; x < b.x(); ++x)
                    n += image.pixelColor(x, y).lightness() < 128;
            return n;
        };
        QTRY_VERIFY(inkAlongTop(u.view().canvas()->frame()) >= inkAlongTop(clean) + 10);
        QTest::mouseRelease(u.view().canvas(), Qt::LeftButton, {}, u.onCanvas(to));
        QCOMPARE(selection(p), std::vector<int>{1});
        u.clickCanvas(QPoint(400, 140));
        QCOMPARE(p.selectedCount, 0);
    }
}

void ScenarioTest::typedValueIsCommittedByEveryCommand_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Ctrl+S in the edit") << 0;
    QTest::newRow("另存为") << 1;
    QTest::newRow("复制画面") << 2;
    QTest::newRow("工程下载") << 3;
    QTest::newRow("closing the program") << 4;
    QTest::newRow("Enter") << 5;
    QTest::newRow("Tab") << 6;
    QTest::newRow("click on the canvas") << 7;
}

void ScenarioTest::typedValueIsCommittedByEveryCommand() {
    QFETCH(int, how);
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    const QString file = u.dir->path(QStringLiteral("typed.grix"));
    u.prompter.fileNames = {file};
    u.choose(ID_FILE_SAVE_AS);
    u.place(4, kLampA);
    u.waitTicks();
    u.prompter.fileNames = {file};
    u.choose(ID_FILE_SAVE);
    QVERIFY(!u.doc().modified);
    QVERIFY(u.frame().windowTitle().endsWith(QStringLiteral("[*]")));
    QVERIFY(!u.frame().isWindowModified());

    u.typeInto(Control::XEdit, QStringLiteral("40"));
    if (how == 0) // Save is offered for the typed value
        QVERIFY(u.frame().action(ID_FILE_SAVE)->isEnabled());
    const auto saved = [&] {
        CProject back;
        if (!readProject(file.toStdString(), u.doc().paths(), back))
            return -1;
        return getField(back.organs[0][1], organ::x);
    };
    switch (how) {
    case 0:
        u.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saved(), 40);
        break;
    case 1:
        u.prompter.fileNames = {file};
        u.choose(ID_FILE_SAVE_AS);
        QCOMPARE(saved(), 40);
        break;
    case 2:
        u.chooseWithDialog(ID_COPY_PICTURE, [](QWidget *dialog) {
            grix::test::retype(child<QLineEdit>(dialog, "targetEdit"), QStringLiteral("2"));
            pressButton(dialog, "okButton");
        });
        QCOMPARE(p.pictureCount, 2);
        QCOMPARE(getField(p.organs[1][1], organ::x), 40); // the copy has it too
        break;
    case 3:
        u.chooseWithDialog(ID_DOWNLOAD, [](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        break;
    case 4:
        u.prompter.buttons = {QMessageBox::Yes};
        u.choose(ID_APP_EXIT);
        QCOMPARE(u.prompter.messages.value(0), QStringLiteral("当前工程未保存,退出工程前需要保存吗?"));
        QCOMPARE(saved(), 40);
        break;
    case 5:
        u.key(Qt::Key_Return);
        break;
    case 6:
        u.key(Qt::Key_Tab);
        break;
    case 7:
        u.clickCanvas(QPoint(400, 140));
        break;
    }
    p.switchPicture(1);
    QCOMPARE(xOf(p, 1), 40);
}

void ScenarioTest::passphraseIsEditedNotCleared() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    const auto type = [&](const std::function<void(QLineEdit *)> &keys) {
        u.chooseWithDialog(ID_PROJECT_SETTINGS, [&](QWidget *dialog) {
            auto *edit = child<QLineEdit>(dialog, "passphraseEdit");
            QTest::mouseClick(edit, Qt::LeftButton);
            keys(edit);
            pressButton(dialog, "okButton");
        });
    };
    type([](QLineEdit *edit) { QTest::keyClicks(edit, QStringLiteral("1234")); });
    QCOMPARE(p.projectSettings.substr(2, 4), std::string("04d2"));
    // One Backspace takes one digit, not the whole passphrase.
    type([](QLineEdit *edit) {
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
    });
    QCOMPARE(p.projectSettings.substr(2, 4), std::string("007b")); // 123
    // The eye shows the digits; the field stays masked otherwise.
    u.chooseWithDialog(ID_PROJECT_SETTINGS, [](QWidget *dialog) {
        auto *edit = child<QLineEdit>(dialog, "passphraseEdit");
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        auto *reveal = dialog->findChild<QAction *>(QStringLiteral("passphraseReveal"));
        QVERIFY(reveal);
        const QList<QObject *> buttons = reveal->associatedObjects();
        QWidget *button = nullptr;
        for (QObject *o : buttons)
            if (auto *w = qobject_cast<QWidget *>(o); w && w != edit)
                button = w;
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QCOMPARE(edit->text(), QStringLiteral("123"));
        pressButton(dialog, "cancelButton");
    });
}

void ScenarioTest::undoReturnsToTheTouchedOrgans() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    u.place(4, kLampA);
    u.place(4, kLampB);
    u.waitTicks();
    // Lamp A moves by a key; then lamp B is chosen and the move undone.
    u.clickCanvas(kLampA + QPoint(5, 5));
    const int x = xOf(p, 1);
    u.key(Qt::Key_Right);
    QCOMPARE(xOf(p, 1), x + 4);
    u.waitTicks();
    u.clickCanvas(kLampB + QPoint(5, 5));
    QCOMPARE(selection(p), std::vector<int>{2});
    u.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(xOf(p, 1), x);
    QCOMPARE(selection(p), std::vector<int>{1});
    QVERIFY(u.view().organList()->topLevelItem(0)->isSelected());
    QVERIFY(!u.view().organList()->topLevelItem(1)->isSelected());
    u.clickCanvas(kLampB + QPoint(5, 5));
    u.key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(xOf(p, 1), x + 4);
    QCOMPARE(selection(p), std::vector<int>{1});
}

void ScenarioTest::zoomKeepsHitTestsExact_data() {
    QTest::addColumn<int>("zoom");
    for (int z : CGRIXView::kZoomSteps)
        QTest::addRow("%d%%", z) << z;
}

void ScenarioTest::zoomKeepsHitTestsExact() {
    QFETCH(int, zoom);
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    CCanvas *canvas = u.view().canvas();
    // Ctrl+= and Ctrl+- step through the zoom; Ctrl and the wheel do the same.
    while (u.view().zoom() < zoom)
        u.key(Qt::Key_Equal, Qt::ControlModifier);
    while (u.view().zoom() > zoom)
        u.key(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(u.view().zoom(), zoom);
    QCOMPARE(canvas->size(), QSize(432 * zoom / 100, 144 * zoom / 100));
    auto *area = child<QScrollArea>(&u.view(), "canvasFrame");
    QCOMPARE(area->horizontalScrollBar()->maximum() > 0, canvas->width() > area->viewport()->width());

    // Placement snaps as at 100 %: (25, 30) gives x 8, y 12 (pixels 18, 27).
    u.place(0, QPoint(25, 30));
    QCOMPARE(xOf(p, 1), 8);
    QCOMPARE(yOf(p, 1), 12);
    // The organ's edge decides, to the pixel.
    u.clickCanvas(QPoint(17, 40));
    QCOMPARE(p.selectedCount, 0);
    u.clickCanvas(QPoint(18, 40));
    QCOMPARE(selection(p), std::vector<int>{1});
    u.clickCanvas(QPoint(17 + 144, 62));
    QCOMPARE(selection(p), std::vector<int>{1});
    u.clickCanvas(QPoint(18 + 144, 62));
    QCOMPARE(p.selectedCount, 0);
    u.reveal(QPoint(24, 30));
    QTest::mouseMove(canvas, u.onCanvas(QPoint(24, 30)));
    QCOMPARE(child<QLabel>(&u.frame(), "coordinatePane")->text(), QStringLiteral("屏绘区坐标: (10,13)"));
    // What is shown is the frame, each pixel a zoom-sized cell.
    u.waitTicks();
    const QImage frame = canvas->frame();
    const QImage shown = canvas->grab().toImage();
    for (QPoint q : {QPoint(18, 27), QPoint(17, 27), QPoint(161, 62), QPoint(100, 100), QPoint(431, 143)})
        QCOMPARE(shown.pixelColor(u.onCanvas(q)), frame.pixelColor(q));

    // Ctrl and the wheel over the canvas zoom in and out a step.
    QWheelEvent wheel(QPointF(5, 5), canvas->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    const int *step = std::find(std::begin(CGRIXView::kZoomSteps), std::end(CGRIXView::kZoomSteps), zoom);
    QCOMPARE(u.view().zoom(), step == std::begin(CGRIXView::kZoomSteps) ? zoom : *(step - 1));
    u.key(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(u.view().zoom(), 100);
}

void ScenarioTest::windowRemembersItsShape() {
    auto dir = std::make_shared<grix::test::ProgramDir>();
    QList<int> panes;
    int canvasWidth = 0;
    {
        Person u(dir);
        u.newProject(1);
        const QSize before = child<QScrollArea>(&u.view(), "canvasFrame")->size();
        const int organsBefore = u.view().organList()->width();
        u.frame().resize(u.frame().width() + 300, u.frame().height() + 200);
        QTest::qWait(50);
        // The canvas area takes most of what the window grew by, the lists the rest.
        const QSize after = child<QScrollArea>(&u.view(), "canvasFrame")->size();
        QVERIFY2(after.width() >= before.width() + 150,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before.width()).arg(after.width())));
        QVERIFY(after.height() > before.height() + 150);
        QVERIFY(u.view().organList()->width() > organsBefore + 20);
        // A window larger than the desktop comes back smaller; the shape is
        // remembered of one that fits.
        const QSize decoration = u.frame().frameGeometry().size() - u.frame().size();
        u.frame().resize(
            u.frame().size().boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size() - decoration));
        QTest::qWait(50);
        // The picture list pane is dragged wider by its splitter handle.
        auto *splitter = child<QSplitter>(&u.view(), "viewSplitter");
        QSplitterHandle *handle = splitter->handle(1);
        const int listWidth = splitter->sizes().value(0);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(20, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(20, 0));
        QCOMPARE(splitter->sizes().value(0), listWidth + 20);
        panes = splitter->sizes();
        u.key(Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(u.view().zoom(), 150);
        canvasWidth = u.view().canvas()->width();
        u.prompter.buttons = {QMessageBox::No};
        u.choose(ID_APP_EXIT);
        QVERIFY(!u.frame().isVisible());
    }
    Person v(dir);
    QCOMPARE(v.view().zoom(), 150);
    QCOMPARE(child<QSplitter>(&v.view(), "viewSplitter")->sizes(), panes);
    v.newProject(1);
    QCOMPARE(v.view().canvas()->width(), canvasWidth);
    QCOMPARE(child<QSplitter>(&v.view(), "viewSplitter")->sizes(), panes); // a project keeps the panes
}

void ScenarioTest::organListTellsOrgansApart() {
    Person u;
    u.newProject(1);
    QTreeWidget *list = u.view().organList();
    QCOMPARE(list->headerItem()->text(2), QStringLiteral("内容"));
    u.place(0, QPoint(1, 1));
    u.typeInto(Control::TextEdit, QStringLiteral("AB"));
    u.place(2, QPoint(0, 40));
    u.typeInto(Control::AddressEdit, QStringLiteral("100"));
    u.place(4, QPoint(200, 0));
    u.place(3, QPoint(250, 0));
    u.place(5, QPoint(300, 0));
    QStringList shown;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        shown << list->topLevelItem(row)->text(2).trimmed();
    QCOMPARE(shown, (QStringList{QStringLiteral("AB"), QStringLiteral("D100"), QStringLiteral("M0"),
                                 QStringLiteral("∧"), QStringLiteral("D0")}));
}

void ScenarioTest::outOfRangeValueSaysWhy() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    u.place(4, kLampA);
    QStatusBar *bar = u.frame().statusBar();
    // A position off the canvas returns to the stored one, and the bar says why.
    u.typeInto(Control::XEdit, QStringLiteral("400"));
    u.key(Qt::Key_Return);
    QCOMPARE(xOf(p, 1), 8);
    QCOMPARE(child<QLineEdit>(&u.view(), controlName(Control::XEdit))->text(), QStringLiteral("8"));
    QCOMPARE(bar->currentMessage(), QStringLiteral("位置超出屏绘区,可接受 0 至 176"));
    // A clamped number says which range it accepts.
    u.place(2, QPoint(200, 60));
    u.typeInto(Control::DigitsEdit, QStringLiteral("9"));
    QCOMPARE(child<QLineEdit>(&u.view(), controlName(Control::DigitsEdit))->text(), QStringLiteral("8"));
    QCOMPARE(bar->currentMessage(), QStringLiteral("输入值超出范围,可接受 1 至 8"));
    // A limit beyond what the variable holds (D unsigned: 0..65535).
    u.clickCanvas(QPoint(205, 65));
    QTest::mouseClick(child<QCheckBox>(&u.view(), controlName(Control::SettableCheck)), Qt::LeftButton); // 设定
    QTest::mouseClick(child<QCheckBox>(&u.view(), controlName(Control::LimitCheck)), Qt::LeftButton);    // 上下限
    u.typeInto(Control::UpperEdit, QStringLiteral("70000"));
    u.key(Qt::Key_Return);
    QCOMPARE(child<QLineEdit>(&u.view(), controlName(Control::UpperEdit))->text(), QStringLiteral("65535"));
    QCOMPARE(bar->currentMessage(), QStringLiteral("输入值超出范围,可接受 0 至 65535"));
    QTRY_VERIFY_WITH_TIMEOUT(bar->currentMessage().isEmpty(), 6000); // for a few seconds
}

void ScenarioTest::qtTextsSpeakChinese() {
    Person u;
    // Standard buttons and file dialogs take Qt's own zh_CN texts.
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    const QString yes = box.button(QDialogButtonBox::Yes)->text();
    QVERIFY2(!yes.contains(QStringLiteral("Yes")), qPrintable(yes));
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QFileDialog files(&u.frame());
    files.setOption(QFileDialog::DontUseNativeDialog);
    const QList<QPushButton *> buttons = files.findChildren<QPushButton *>();
    QVERIFY(std::any_of(buttons.begin(), buttons.end(),
                        [](QPushButton *b) { return b->text() == QStringLiteral("取消"); }));
}

void ScenarioTest::onePersonsDay() {
    auto dir = std::make_shared<grix::test::ProgramDir>();
    PanelOnPty panel;
    QVERIFY(writeFileAtomic(dir->file("download.ini"), "[PANEL]\r\nBURN=" + formatBurnConstant(panel.key) +
                                                           "\r\n[PORTS]\r\nCOM3=" + panel.pty.slavePath + "\r\n")
                .ok());
    QVERIFY(GrixSettings(dir->file("GRIX.INI")).setCommPort(3).ok());
    // Two lamp styles and one key style to bind to.
    const auto style = [](int seed) {
        std::vector<bool> dots;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                dots.push_back((x * y + seed) % 3 == 0);
        return formatStyleRecord(packStyleDots(16, 16, dots));
    };
    StyleIndex index;
    index.of(StyleKind::Lamp) = {"off", "on"};
    index.of(StyleKind::FunctionKey) = {"key"};
    QVERIFY(writeFileAtomic(dir->file("lamp.lib"), formatStyleLibrary({style(0), style(1)})).ok());
    QVERIFY(writeFileAtomic(dir->file("funckey.lib"), formatStyleLibrary({style(2)})).ok());
    QVERIFY(writeStyleIndex(dir->dir(), index).ok());
    const QString file = dir->path(QStringLiteral("day.grix"));
    std::vector<std::string> records;
    {
        Person u(dir);
        u.newProject(1); // the serial device "ZUNTE"
        CProject &p = u.doc().project();
        QCOMPARE(p.deviceName, std::string("ZUNTE"));

        // One organ of each type from the organ tool bar, side by side.
        // (A point (0, 0) would mean "the middle" to QTest.)
        const QPoint spots[] = {{1, 1}, {1, 40}, {1, 80}, {1, 110}, {45, 110}, {150, 1}, {190, 1}};
        for (int tool = 0; tool < 7; ++tool) {
            u.place(tool, spots[tool]);
            QCOMPARE(p.organCount, tool + 1);
            QCOMPARE(organType(slotOf(p, tool + 1)), tool);
        }
        u.waitTicks();
        // The lamp moves by a drag and by a key.
        const int lampX = xOf(p, 5);
        u.dragCanvas(QPoint(50, 115), QPoint(95, 115));
        QCOMPARE(xOf(p, 5), lampX + 20);
        u.key(Qt::Key_Right);
        QCOMPARE(xOf(p, 5), lampX + 24);
        u.waitTicks();
        // A band over the left column takes the three info and data organs.
        u.clickCanvas(QPoint(420, 130));
        u.dragCanvas(QPoint(120, 100), QPoint(5, 5));
        QCOMPARE(selection(p), (std::vector<int>{1, 2, 3}));
        // Delete the key, and undo brings it back selected.
        u.clickCanvas(QPoint(10, 120));
        QCOMPARE(selection(p), std::vector<int>{4});
        u.key(Qt::Key_Delete);
        QCOMPARE(p.organCount, 6);
        u.waitTicks();
        u.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(p.organCount, 7);
        QCOMPARE(selection(p), std::vector<int>{4});

        // The key gets a style of the key library through "按键样式".
        u.clickCanvas(QPoint(10, 120));
        bool styled = false;
        auto watcher = grix::test::onNextModal([&](QWidget *dialog) {
            u.clickRow(child<QTreeWidget>(dialog, "styleList"), 0);
            pressButton(dialog, "okButton");
            styled = true;
        });
        QTest::mouseClick(child<QPushButton>(&u.view(), controlName(Control::KeyStyleButton)), Qt::LeftButton);
        QVERIFY(styled);
        u.activate();
        QCOMPARE(p.screen.keyStyle[0], 0);

        // Property fields, left by Tab, a click, Enter.
        u.clickCanvas(QPoint(10, 10));
        u.typeInto(Control::TextEdit, QStringLiteral("AB12"));
        u.key(Qt::Key_Tab);
        QCOMPARE(staticText(slotOf(p, 1)), std::string("AB12"));
        u.clickCanvas(QPoint(10, 90)); // the data display
        u.typeInto(Control::DigitsEdit, QStringLiteral("4"));
        u.typeInto(Control::AddressEdit, QStringLiteral("12"));
        u.clickCanvas(QPoint(10, 90));
        QCOMPARE(getField(slotOf(p, 3), dataDisplay::digits), 4);
        QCOMPARE(getField(slotOf(p, 3), dataDisplay::address), 12);
        u.clickCanvas(QPoint(160, 10)); // the bar graph
        u.typeInto(Control::YEdit, QStringLiteral("8"));
        u.key(Qt::Key_Return);
        QCOMPARE(yOf(p, 6), 8);

        // Pictures: a new one by its button, a copy by the menu, one deleted
        // from the list's pop-up; rows and keys move between them.
        QTest::mouseClick(child<QPushButton>(&u.view(), "newPictureButton"), Qt::LeftButton);
        QCOMPARE(p.currentPicture, 2);
        u.place(4, kLampC);
        u.clickRow(u.view().pictureList(), 0);
        QCOMPARE(p.currentPicture, 1);
        QCOMPARE(p.organCount, 7);
        u.chooseWithDialog(ID_COPY_PICTURE, [](QWidget *dialog) {
            grix::test::retype(child<QLineEdit>(dialog, "targetEdit"), QStringLiteral("3"));
            pressButton(dialog, "okButton");
        });
        QCOMPARE(p.pictureCount, 3);
        u.clickRow(u.view().pictureList(), 0);
        u.key(Qt::Key_Down);
        QCOMPARE(p.currentPicture, 2);
        QCOMPARE(p.organCount, 1);
        u.key(Qt::Key_Down);
        QCOMPARE(p.currentPicture, 3);
        QCOMPARE(p.organCount, 7);
        u.prompter.buttons = {QMessageBox::Yes};
        u.pictureMenu(1, ID_DELETE_PICTURE); // the one-lamp picture
        QCOMPARE(p.pictureCount, 2);
        u.clickRow(u.view().pictureList(), 0);
        QCOMPARE(p.currentPicture, 1);

        // Each settings dialog, cancelled and confirmed.
        for (int command : {ID_SCREEN_SETTINGS, ID_PROJECT_SETTINGS, ID_RATION_SETTINGS, ID_ALARM_SETTINGS})
            u.chooseWithDialog(command, [](QWidget *dialog) { pressButton(dialog, "cancelButton"); });
        for (int command : {ID_PROJECT_SETTINGS, ID_RATION_SETTINGS, ID_ALARM_SETTINGS})
            u.chooseWithDialog(command, [](QWidget *dialog) { pressButton(dialog, "okButton"); });
        QVERIFY(!p.projectSettings.empty());

        // Saved with Ctrl+S (untitled: the save dialog names the file).
        u.prompter.fileNames = {file};
        u.clickCanvas(QPoint(420, 130));
        u.key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!u.doc().modified);
        QVERIFY(!u.frame().isWindowModified());
        records = everyRecord(p);
        u.choose(ID_APP_EXIT);
        QVERIFY(!u.frame().isVisible());
    }

    Person v(dir);
    QVERIFY(v.menuCommand(ID_RECENT_FIRST));
    QCOMPARE(v.menuCommand(ID_RECENT_FIRST)->text(), file);
    v.choose(ID_RECENT_FIRST);
    CProject &p = v.doc().project();
    QCOMPARE(everyRecord(p), records);

    // Compiled and downloaded to the virtual panel, which shows picture 1 as
    // the canvas does.
    bool downloaded = false;
    v.chooseWithDialog(ID_DOWNLOAD, [&](QWidget *dialog) {
        auto *dlg = qobject_cast<CProjectDownloadDlg *>(dialog);
        QVERIFY(dlg);
        pressButton(dialog, "compileButton");
        runUntil([&] { return !dlg->compiling() && !dlg->protocol().running(); }, 60s);
        downloaded = dlg->protocol().succeeded();
        if (!downloaded)
            qWarning("%s", gbkToUtf8Lossy(dlg->logGbk()).c_str());
        pressButton(dialog, "2");
    });
    QVERIFY(downloaded);
    panel.finish();
    QVERIFY(panel.panel.burntImage().has_value());
    const auto rendered = renderImage(*panel.panel.burntImage(), {});
    QVERIFY(rendered.ok());
    QCOMPARE(static_cast<int>(rendered->size()), 2);

    // The dot view shows the picture as the panel does: dot for dot, no
    // tolerance (without the editor's grid and selection marks).
    v.choose(ID_GRID);
    v.choose(ID_DOT_VIEW);
    v.clickCanvas(QPoint(420, 130));
    v.waitTicks();
    const QImage frame = v.view().canvas()->frame();
    const DotCanvas &dots = rendered->front().canvas;
    QCOMPARE(dots.width, 192);
    QCOMPARE(dots.height, 64);
    const float scale = p.screen.scale;
    int ink = 0, differ = 0;
    for (int y = 0; y < dots.height; ++y)
        for (int x = 0; x < dots.width; ++x) {
            const bool canvasInk = frame.pixelColor(dotsToPixels(x, scale), dotsToPixels(y, scale)).lightness() < 128;
            ink += dots.ink(x, y) ? 1 : 0;
            differ += canvasInk != dots.ink(x, y) ? 1 : 0;
        }
    QVERIFY(ink > 100);
    QCOMPARE(differ, 0);
}

QTEST_MAIN(ScenarioTest)
#include "ScenarioTest.moc"
