#include "gui/CGRIXApp.h"

#include "core/app/ProgramHome.h"
#include "core/io/Files.h"

#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/CPrompter.h"
#include "gui/CanvasPainter.h"
#include "gui/FileAssociation.h"
#include "gui/Texts.h"
#include "gui/recovery/CRecoveryDlg.h"
#include "gui/recovery/CRecoveryKeeper.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

namespace grix::gui {

CGRIXApp::CGRIXApp(CPrompter *prompter)
    : ownPrompter_(prompter ? nullptr : std::make_unique<CDialogPrompter>()),
      prompter_(prompter ? prompter : ownPrompter_.get()) {}

CGRIXApp::~CGRIXApp() {
    // Hidden first: a value still being typed is committed while the frame
    // and the document are whole, not from the frame's destructor.
    if (frame_)
        frame_->hide();
    frame_.reset();
    keeper_.reset();
    doc_.reset();
}

namespace {
// Qt's own texts (standard buttons, file and font dialogs, edit menus) in
// Chinese like the rest of the program; without the translations installed
// they stay as Qt ships them.
void installQtTranslations() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    for (const char *catalog : {"qtbase", "qt"}) {
        auto *translator = new QTranslator(qApp);
        if (translator->load(chinese, QString::fromLatin1(catalog), QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
        delete translator;
    }
}
} // namespace

int CGRIXApp::initInstance(const QStringList &arguments) {
    // Docks and Wayland compositors find the name and icon through the entry.
    QGuiApplication::setDesktopFileName(QLatin1String(kDesktopFileName));
    QApplication::setFont(applicationFont());
    installQtTranslations();

    std::string home;
    int zoom = 0;         // "--zoom PERCENT": the canvas zoom to start with
    QString windowSize;   // "--window-size WxH": the main window's size to start with
    bool dotView = false; // "--dot-view": the canvas drawn from the compiled dots
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--home") && i + 1 < arguments.size())
            home = QFile::encodeName(arguments[++i]).toStdString();
        else if (arguments[i] == QStringLiteral("--screenshot") && i + 1 < arguments.size())
            screenshotPath_ = arguments[++i];
        else if (arguments[i] == QStringLiteral("--exit-when-shown"))
            exitWhenShown_ = true;
        else if (arguments[i] == QStringLiteral("--pictures") && i + 1 < arguments.size())
            picturesDir_ = arguments[++i];
        else if (arguments[i] == QStringLiteral("--zoom") && i + 1 < arguments.size())
            zoom = arguments[++i].toInt();
        else if (arguments[i] == QStringLiteral("--window-size") && i + 1 < arguments.size())
            windowSize = arguments[++i];
        else if (arguments[i] == QStringLiteral("--dot-view"))
            dotView = true;
        else if (!arguments[i].startsWith(QStringLiteral("--")) && commandLineFile_.empty())
            commandLineFile_ = QFile::encodeName(arguments[i]).toStdString();
    }
    const ProgramHome programHome = locateProgramHome(home);
    const ProgramPaths paths = ProgramPaths::inDirectory(programHome.dir);

    auto update = prepareProgramHome(programHome);
    Status st = update ? checkLibraries(paths) : update.status();
    if (!st) {
        prompter_->tell(nullptr, QString::fromStdString(st.message()));
        return 1;
    }
    // After an upgrade: which of the user's changed copies held back a new
    // shipped file, said once.
    if (!update->kept.empty()) {
        prompter_->tell(nullptr, QString::fromStdString(keptFilesNotice(programHome, update->kept)));
        if (Status noted = noteKeptFilesTold(programHome, update->kept); !noted)
            prompter_->tell(nullptr, QString::fromStdString(noted.message()));
    }
    if (Status st = writeRegistryScriptIfMissing(paths); !st)
        prompter_->tell(nullptr, QString::fromStdString(st.message()));

    doc_ = std::make_unique<CGRIXDoc>(paths, *prompter_);
    // Temporary files of killed writers, in the program directory and among
    // the recovery copies, go before anything is read there.
    const std::string recovery = recoveryFolder();
    removeStaleTemporaries(paths.programDir);
    if (!recovery.empty())
        removeStaleTemporaries(recovery);
    keeper_ = std::make_unique<CRecoveryKeeper>(*doc_, recovery);
    frame_ = std::make_unique<CMainFrame>(*doc_);
    frame_->view()->setCommandLineFile(commandLineFile_);
    if (!screenshotPath_.isEmpty())
        takeScreenshot();
    QString title = programTitle();
    if (!commandLineFile_.empty())
        title += QStringLiteral(" - ") + QFile::decodeName(QByteArray::fromStdString(commandLineFile_));
    frame_->setWindowTitle(title + QStringLiteral("[*]"));
    frame_->show();
    // Given on the command line (pictures for the documentation), these win
    // over the size and zoom remembered in GRIX.INI.
    if (const QStringList wh = windowSize.split(QLatin1Char('x')); wh.size() == 2 && wh[0].toInt() > 0)
        frame_->resize(wh[0].toInt(), wh[1].toInt());
    if (zoom > 0)
        frame_->view()->setZoom(zoom);
    if (dotView)
        frame_->view()->setDotView(true);
    if (screenshotPath_.isEmpty() && !exitWhenShown_)
        QTimer::singleShot(0, frame_.get(), [this] { offerRecovery(); });
    if (exitWhenShown_) {
        // For timing the start: once the window stands with the project
        // open, draw it once in full and end.
        QTimer::singleShot(0, frame_.get(), [this] {
            (void)frame_->grab();
            QCoreApplication::exit(doc_->projectOpen || commandLineFile_.empty() ? 0 : 2);
        });
    }
    return 0;
}

void CGRIXApp::offerRecovery() {
    std::vector<RecoveryCopy> copies = orphanedCopies(keeper_->file().folder());
    if (copies.empty())
        return;
    CRecoveryDlg dialog(std::move(copies), frame_.get());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const RecoveryCopy chosen = dialog.chosen();
    if (!doc_->openRecovered(chosen.copyPath, chosen.projectPath))
        return; // the copy stays for another try
    // The copy changes hands: this editor's own copy first, then the old one goes.
    keeper_->writeNow();
    discardCopy(chosen);
}

void CGRIXApp::takeScreenshot() {
    // The picture of the main window for the documentation: no tip, then the
    // window as it stands once the project is open and drawn.
    doc_->hideTip = 1;
    QTimer::singleShot(600, frame_.get(), [this] {
        bool saved = frame_->grab().save(screenshotPath_, "PNG");
        if (!picturesDir_.isEmpty() && doc_->projectOpen) {
            // Every picture's canvas as the editor draws it, one file each.
            CProject &project = doc_->project();
            const int current = project.currentPicture;
            BitmapList bitmaps;
            QImage image;
            for (int k = 1; k <= project.pictureCount; ++k) {
                project.switchPicture(k);
                loadPictureBitmaps(bitmaps, project, doc_->paths().programDir);
                composeFrame(image, project, bitmaps, CanvasState{});
                saved = image.save(picturesDir_ + QStringLiteral("/picture-%1.png").arg(k), "PNG") && saved;
            }
            project.switchPicture(current);
        }
        QCoreApplication::exit(saved ? 0 : 2);
    });
}

} // namespace grix::gui
