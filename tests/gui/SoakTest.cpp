// A seeded random walk over the real main window: clicks and drags on the
// canvas, keys, clicks and typing in the lists and the property panel, menu
// commands, dialogs answered at random, undo and redo, picture changes, save
// and reopen. After every event every record must be whole; after every save
// the file must read back, and its JSON form must load to the same bytes.
// GRIX_SOAK_EVENTS (default 300) bounds the walk, GRIX_SOAK_SEED (default 1)
// chooses it and GRIX_SOAK_TRACE=1 prints each step; scripts/soak runs it
// long under the sanitizers. Timers of the program run between events, so a
// seed repeats its inputs but not always their timing.
#include "core/io/Files.h"
#include "core/io/RecordList.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"
#include "core/model/ProjectJson.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "support/GuiFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <random>

using namespace grix;
using namespace grix::gui;

namespace {

int envInt(const char *name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

class Dice {
public:
    explicit Dice(unsigned seed) : rng_(seed) {}
    int operator()(int n) { return n <= 1 ? 0 : static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return (*this)(100) < percent; }
    template <typename T> const T &among(const QList<T> &items) { return items.at((*this)(int(items.size()))); }

private:
    std::mt19937 rng_;
};

// Answers every question with one of the offered buttons; file dialogs give
// the soak's project file, a missing or damaged file, or a cancel.
class RandomPrompter : public CPrompter {
public:
    RandomPrompter(Dice &dice, QStringList files, QString saveAs)
        : dice_(dice), files_(std::move(files)), saveAs_(std::move(saveAs)) {}
    int questions = 0;

    QMessageBox::StandardButton ask(QWidget *, const QString &, QMessageBox::Icon,
                                    QMessageBox::StandardButtons allowed) override {
        ++questions;
        QList<QMessageBox::StandardButton> offered;
        for (auto b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No})
            if (allowed & b)
                offered << b;
        return offered.isEmpty() ? QMessageBox::Ok : dice_.among(offered);
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return dice_.chance(20) ? QString() : dice_.among(files_);
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return dice_.chance(10) ? QString() : saveAs_;
    }

private:
    Dice &dice_;
    QStringList files_;
    QString saveAs_;
};

QPoint somewhere(Dice &dice, const QWidget *w) {
    return {dice(std::max(1, w->width())), dice(std::max(1, w->height()))};
}

Qt::KeyboardModifiers someModifiers(Dice &dice) {
    Qt::KeyboardModifiers m;
    if (dice.chance(15))
        m |= Qt::ShiftModifier;
    if (dice.chance(15))
        m |= Qt::ControlModifier;
    return m;
}

// Clicks, keys and typing on whatever widget is at hand inside `root`.
void pokeWidgets(Dice &dice, QWidget *root) {
    QList<QWidget *> targets;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisible() && w->isEnabled() &&
            (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)))
            targets << w;
    if (targets.isEmpty())
        return;
    QWidget *w = dice.among(targets);
    if (qEnvironmentVariableIntValue("GRIX_SOAK_TRACE"))
        qInfo("TRACE poke %s %s", w->metaObject()->className(), qPrintable(w->objectName()));
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        static const QList<QString> texts = {"0", "12", "-5", "65535", "abc", "温度", "<i>U0001</i>", "", "9999999"};
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(2, edit->height() / 2));
        if (dice.chance(50))
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // Typed one character at a time, Chinese ones included.
        for (const QChar c : dice.among(texts))
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        if (dice.chance(50))
            QTest::keyClick(edit, Qt::Key_Return);
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QTest::keyClick(combo, dice.chance(50) ? Qt::Key_Down : Qt::Key_Up);
    } else {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }
}

// Every modal dialog and pop-up menu gets a few random inputs, then Escape,
// and is closed for good if it still stands.
class DialogMonkey {
public:
    explicit DialogMonkey(unsigned seed) : dice_(seed) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { act(); });
        timer_.start();
    }
    int dialogs = 0;

private:
    // The input goes out from a timer of its own: a dialog opened by it runs
    // its own event loop, in which this (still running) timer would not fire.
    void act() {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, [this] {
            pending_ = false;
            actNow();
        });
    }
    void actNow() {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            if (dice_.chance(50))
                QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, dice_.chance(50) ? Qt::Key_Return : Qt::Key_Escape);
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal != current_) {
            current_ = modal;
            steps_ = 0;
            ++dialogs;
        }
        ++steps_;
        if (steps_ < 6 && dice_.chance(80))
            pokeWidgets(dice_, modal);
        else if (steps_ < 10)
            QTest::keyClick(modal, dice_.chance(30) ? Qt::Key_Return : Qt::Key_Escape);
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    }

    Dice dice_; // its own: how often it runs depends on timing
    QTimer timer_;
    QWidget *current_ = nullptr;
    int steps_ = 0;
    bool pending_ = false;
};

// Commands of the menu bar that the walk may trigger: all but leaving the
// program, the help viewer and the download over a serial port.
QList<QAction *> menuCommands(CMainFrame &frame) {
    QList<QAction *> out;
    QList<QMenu *> menus;
    for (QAction *a : frame.menuBar()->actions())
        if (a->menu())
            menus << a->menu();
    const QList<QAction *> excluded = {frame.action(ID_APP_EXIT), frame.action(ID_HELP), frame.action(ID_DOWNLOAD)};
    while (!menus.isEmpty()) {
        QMenu *menu = menus.takeFirst();
        for (QAction *a : menu->actions()) {
            if (a->menu())
                menus << a->menu();
            else if (!a->isSeparator() && !excluded.contains(a))
                out << a;
        }
    }
    return out;
}

QString brokenRecord(const CProject &p) {
    for (int pic = 1; pic <= p.pictureCount; ++pic) {
        const int n = pic == p.currentPicture ? p.organCount : p.pictureOrganCount(pic);
        for (int i = 0; i <= n; ++i) {
            const std::string &r = p.organs[static_cast<std::size_t>(pic - 1)][static_cast<std::size_t>(i)];
            const int type = organType(r);
            const std::size_t least = type == 3 ? functionKey::kLength : type == 4 ? lamp::kLength : 11;
            if (!gbkToUtf8(r) || (i > 0 && (type < 0 || r.size() < least)))
                return QStringLiteral("picture %1 slot %2: %3")
                    .arg(pic)
                    .arg(i)
                    .arg(QString::fromLatin1(QByteArray::fromStdString(r).toHex(' ')));
        }
    }
    return {};
}

} // namespace

class SoakTest : public QObject {
    Q_OBJECT
private slots:
    void randomWalkOverTheMainWindow();

private:
    void checkSaved(const QString &path, const ProgramPaths &paths);
    int saves_ = 0;
};

void SoakTest::checkSaved(const QString &path, const ProgramPaths &paths) {
    const std::string file = QFile::encodeName(path).toStdString();
    auto bytes = readFile(file);
    QVERIFY2(bytes, "the saved project cannot be read");
    auto read = std::make_unique<CProject>();
    read->initialise();
    const Status st = readProject(file, paths, *read);
    QVERIFY2(st, st.message().c_str());
    QCOMPARE(formatProject(*read), *bytes);
    auto json = projectToJson(*read);
    QVERIFY2(json, json.message().c_str());
    auto screens = readRecordList(paths.screenLib);
    auto devices = readRecordList(paths.deviceLib);
    QVERIFY(screens && devices);
    auto loaded = projectFileFromJson(*json, *screens, *devices);
    QVERIFY2(loaded, loaded.message().c_str());
    QVERIFY2(*loaded == *bytes, "dump and load do not give the saved bytes");
    ++saves_;
}

void SoakTest::randomWalkOverTheMainWindow() {
    const int events = envInt("GRIX_SOAK_EVENTS", 300);
    const int seed = envInt("GRIX_SOAK_SEED", 1);
    const bool trace = envInt("GRIX_SOAK_TRACE", 0) != 0;
    Dice dice(static_cast<unsigned>(seed));
    test::ProgramDir dir;
    const QString saved = dir.path(QStringLiteral("soak.grix"));
    const QString damaged = dir.path(QStringLiteral("damaged.grix"));
    QVERIFY(writeFileAtomic(QFile::encodeName(damaged).toStdString(), std::string("\x05S192\xff", 6)));
    RandomPrompter prompter(dice, {saved, damaged, dir.path(QStringLiteral("missing.grix"))}, saved);
    CGRIXApp app(&prompter);
    QCOMPARE(app.initInstance({QStringLiteral("--home"), QString::fromStdString(dir.dir())}), 0);
    QVERIFY(app.frame() && app.document());
    CMainFrame &frame = *app.frame();
    CGRIXDoc &doc = *app.document();
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    {
        auto watcher = test::onNextModal([](QWidget *modal) { test::clickButton(modal, "okButton"); });
        frame.action(ID_FILE_NEW)->trigger();
    }
    QVERIFY(doc.projectOpen);
    DialogMonkey monkey(static_cast<unsigned>(seed) + 1);
    const QList<QAction *> commands = menuCommands(frame);
    const QList<int> keys = {Qt::Key_Left,   Qt::Key_Right,  Qt::Key_Up,     Qt::Key_Down,    Qt::Key_Delete,
                             Qt::Key_Escape, Qt::Key_Return, Qt::Key_Tab,    Qt::Key_A,       Qt::Key_C,
                             Qt::Key_V,      Qt::Key_X,      Qt::Key_PageUp, Qt::Key_PageDown};
    CCanvas *canvas = frame.view()->canvas();
    int counts[8] = {};
    for (int n = 0; n < events; ++n) {
        const int kind = dice(100);
        if (kind < 25) { // a click on the canvas, tools included
            const QPoint at = somewhere(dice, canvas);
            const Qt::MouseButton button = dice.chance(80) ? Qt::LeftButton : Qt::RightButton;
            QTest::mouseClick(canvas, button, someModifiers(dice), at);
            ++counts[0];
        } else if (kind < 38) { // a drag
            const Qt::KeyboardModifiers mods = someModifiers(dice);
            QPoint at = somewhere(dice, canvas);
            QTest::mousePress(canvas, Qt::LeftButton, mods, at);
            for (int i = dice(6); i >= 0; --i) {
                at += QPoint(dice(41) - 20, dice(41) - 20);
                QTest::mouseMove(canvas, at, 5);
            }
            QTest::mouseRelease(canvas, Qt::LeftButton, mods, at);
            ++counts[1];
        } else if (kind < 52) { // keys where the focus is
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : canvas;
            QTest::keyClick(target, static_cast<Qt::Key>(dice.among(keys)), someModifiers(dice));
            ++counts[2];
        } else if (kind < 66) { // a command of the menu bar, dialogs answered by the monkey
            QAction *command = dice.among(commands);
            if (trace)
                qInfo("TRACE %d command %s", n, qPrintable(command->text()));
            if (command->isEnabled())
                command->trigger();
            ++counts[3];
        } else if (kind < 80) { // the lists and the property panel
            pokeWidgets(dice, frame.view());
            if (dice.chance(40)) {
                const QList<QTreeWidget *> lists = frame.view()->findChildren<QTreeWidget *>();
                QTreeWidget *list = dice.among(lists);
                if (list->topLevelItemCount() > 0) {
                    QTreeWidgetItem *row = list->topLevelItem(dice(list->topLevelItemCount()));
                    const QRect r = list->visualItemRect(row);
                    if (r.isValid())
                        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
                }
            }
            ++counts[4];
        } else if (kind < 90) { // undo and redo
            frame.action(dice.chance(60) ? ID_EDIT_UNDO : ID_EDIT_REDO)->trigger();
            ++counts[5];
        } else if (kind < 97) { // save as, then check the file
            QFile::remove(saved);
            if (doc.projectOpen && frame.action(ID_FILE_SAVE_AS)->isEnabled()) {
                frame.action(ID_FILE_SAVE_AS)->trigger();
                if (QFile::exists(saved))
                    checkSaved(saved, doc.paths());
                if (QTest::currentTestFailed())
                    return;
            }
            ++counts[6];
        } else { // reopen what was saved (or fail to open something else)
            frame.action(ID_FILE_OPEN)->trigger();
            ++counts[7];
        }
        if (trace)
            qInfo("TRACE %d kind %d: picture %d of %d, organs %d, focus %d [%s]", n, kind, doc.project().currentPicture,
                  doc.project().pictureCount, doc.project().organCount, doc.project().focusOrgan,
                  gbkToUtf8Lossy(doc.project().current()[1]).c_str());
        QCoreApplication::processEvents();
        QTest::qWait(dice(3) * 10); // let the 10 and 100 ms ticks of the view run
        // Every edit keeps every record whole: a known organ type, its fixed
        // fields present, valid GBK text.
        const QString broken = brokenRecord(doc.project());
        if (!broken.isEmpty())
            QFAIL(qPrintable(QStringLiteral("event %1 (kind %2) broke %3").arg(n).arg(kind).arg(broken)));
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("soak: seed %d, %d events: %d clicks, %d drags, %d keys, %d commands, %d list/panel, %d undo/redo, "
          "%d saves (%d checked), %d opens; %d dialogs, %d questions",
          seed, events, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], saves_, counts[7],
          monkey.dialogs, prompter.questions);
}

QTEST_MAIN(SoakTest)
#include "SoakTest.moc"
