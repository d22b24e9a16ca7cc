// The editor under fire: the whole editor, edited through its menus at a
// steady pace and saved now and then, for tests and scripts/kill-loop that
// kill it at any moment. Each state the project reaches goes to a journal
// ("state MS PICTURES"); the killer adds "kill MS". At start the driver takes
// back a recovery copy through the recovery dialog's buttons and reports
// what the start found:
//   start pictures=N lost=0|1 torn=0|1 leftover=K
// lost: the project is not in a state of the last 5 seconds before the last
// kill; torn: the project file cannot be read; leftover: temporary files in
// the project's folder and the recovery folder.
//
// grix_edit_driver --home DIR --journal FILE [--edits K] PROJECT
#include "core/io/Files.h"
#include "core/model/ProjectFile.h"
#include "core/session/Recovery.h"
#include "gui/CGRIXApp.h"
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/CPrompter.h"
#include "gui/Commands.h"
#include "gui/recovery/CRecoveryDlg.h"
#include "gui/recovery/CRecoveryKeeper.h"

#include <QApplication>
#include <QDateTime>
#include <QMenuBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace grix;
using namespace grix::gui;

namespace {

// Every question is answered Yes; messages go to standard error.
class YesPrompter : public CPrompter {
public:
    QMessageBox::StandardButton ask(QWidget *, const QString &text, QMessageBox::Icon,
                                    QMessageBox::StandardButtons buttons) override {
        std::fprintf(stderr, "asked: %s\n", qPrintable(text));
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
};

void trigger(CMainFrame &frame, int command) {
    QAction *wanted = frame.action(command);
    for (QAction *menu : frame.menuBar()->actions())
        if (menu->menu())
            for (QAction *item : menu->menu()->actions())
                if (item == wanted && item->isEnabled())
                    item->trigger();
}

void clickOn(QWidget *dialog, const char *name) {
    QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
}

// The states the project may be in after the last kill: the one it had 5
// seconds before, every one after, and the one an edit in flight was making.
std::set<int> allowedStates(const std::string &journal, bool &known) {
    std::vector<std::pair<long long, int>> states;
    long long kill = -1;
    std::istringstream lines(journal);
    std::string word;
    long long ms = 0;
    while (lines >> word >> ms) {
        if (word == "state") {
            int pictures = 0;
            lines >> pictures;
            states.emplace_back(ms, pictures);
        } else if (word == "kill") {
            kill = ms;
        }
    }
    std::set<int> allowed;
    known = kill >= 0 && !states.empty();
    if (!known)
        return allowed;
    int before = -1, last = -1;
    for (const auto &[when, pictures] : states) {
        if (when > kill)
            break;
        if (when <= kill - 5000)
            before = pictures;
        else
            allowed.insert(pictures);
        last = pictures;
    }
    if (before >= 0)
        allowed.insert(before);
    allowed.insert(last + 1);
    allowed.insert(last - 1);
    return allowed;
}

// The temporary files in `folder`, each named on standard error.
int temporariesIn(const std::string &folder) {
    int count = 0;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *entry = ::readdir(dir))
            if (isTemporaryName(entry->d_name)) {
                ++count;
                std::fprintf(stderr, "leftover %s/%s\n", folder.c_str(), entry->d_name);
            }
        ::closedir(dir);
    }
    return count;
}

} // namespace

int main(int argc, char **argv) {
    QApplication qapp(argc, argv);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    QString home, journalPath, project;
    int edits = -1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--home") && i + 1 < args.size())
            home = args[++i];
        else if (args[i] == QStringLiteral("--journal") && i + 1 < args.size())
            journalPath = args[++i];
        else if (args[i] == QStringLiteral("--edits") && i + 1 < args.size())
            edits = args[++i].toInt();
        else
            project = args[i];
    }
    const int journal = ::open(QFile::encodeName(journalPath).constData(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (home.isEmpty() || project.isEmpty() || journal < 0) {
        std::fprintf(stderr, "usage: grix_edit_driver --home DIR --journal FILE [--edits K] PROJECT\n");
        return 2;
    }
    const auto journalRead = readFile(QFile::encodeName(journalPath).toStdString());
    const std::string journalText = journalRead ? *journalRead : std::string();
    YesPrompter prompter;
    CGRIXApp app(&prompter);
    if (app.initInstance({QStringLiteral("--home"), home, project}) != 0)
        return 1;
    app.recoveryKeeper()->catchQuitSignals();
    CGRIXDoc &doc = *app.document();
    CMainFrame &frame = *app.frame();
    auto note = [&](const char *what, int pictures) {
        const std::string line = std::string(what) + " " + std::to_string(QDateTime::currentMSecsSinceEpoch()) + " " +
                                 std::to_string(pictures) + "\n";
        (void)!::write(journal, line.data(), line.size());
    };

    QTimer edit;
    int done = 0;
    QObject::connect(&edit, &QTimer::timeout, [&] {
        if (edits >= 0 && done >= edits) {
            edit.stop();
            std::printf("idle\n");
            std::fflush(stdout);
            return;
        }
        edit.setInterval(100 + static_cast<int>(QRandomGenerator::global()->bounded(200)));
        if (QRandomGenerator::global()->bounded(8) == 0) {
            trigger(frame, ID_FILE_SAVE);
            return;
        }
        trigger(frame, doc.project().pictureCount >= 200 ? ID_DELETE_PICTURE : ID_NEW_PICTURE);
        ++done;
        note("state", doc.project().pictureCount);
    });

    // Once the start is over (the recovery dialog answered, if it came):
    // what the start found, then the edits.
    QTimer start;
    bool recovering = false;
    start.setInterval(20);
    QObject::connect(&start, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *dialog = qobject_cast<CRecoveryDlg *>(modal)) {
                auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("copyList"));
                // The newest copy comes back; older ones (a start killed
                // before it took its copy over) are let go.
                if (list->topLevelItemCount() > 1) {
                    list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
                    clickOn(dialog, "discardButton");
                } else {
                    recovering = true;
                    clickOn(dialog, "recoverButton");
                }
            }
            return;
        }
        if (recovering && !doc.modified)
            return; // the copy is still being opened
        start.stop();
        bool known = false;
        const std::set<int> allowed = allowedStates(journalText, known);
        const int pictures = doc.projectOpen ? doc.project().pictureCount : -1;
        CProject onDisk;
        const bool torn = !readProject(doc.projectPath, doc.paths(), onDisk).ok();
        const std::string folder = doc.projectPath.substr(0, doc.projectPath.rfind('/') + 1);
        const int leftover = temporariesIn(folder) + temporariesIn(recoveryFolder());
        std::printf("start pictures=%d lost=%d torn=%d leftover=%d\n", pictures,
                    known && !allowed.count(pictures) ? 1 : 0, torn ? 1 : 0, leftover);
        std::fflush(stdout);
        note("state", pictures);
        edit.start(150);
    });
    start.start();
    return QApplication::exec();
}
