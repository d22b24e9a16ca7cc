#include "gui/CGRIXApp.h"

#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/CPrompter.h"
#include "gui/FileAssociation.h"
#include "gui/Texts.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>

namespace grix::gui {

CGRIXApp::CGRIXApp(CPrompter *prompter)
    : ownPrompter_(prompter ? nullptr : std::make_unique<CDialogPrompter>()),
      prompter_(prompter ? prompter : ownPrompter_.get()) {}

CGRIXApp::~CGRIXApp() {
    frame_.reset();
    doc_.reset();
}

int CGRIXApp::initInstance(const QStringList &arguments) {
    QApplication::setFont(applicationFont());

    std::string home;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--home") && i + 1 < arguments.size())
            home = QFile::encodeName(arguments[++i]).toStdString();
        else if (!arguments[i].startsWith(QStringLiteral("--")) && commandLineFile_.empty())
            commandLineFile_ = QFile::encodeName(arguments[i]).toStdString();
    }
    const ProgramPaths paths = ProgramPaths::inDirectory(resolveProgramDir(home));

    if (Status st = checkLibraries(paths); !st) {
        prompter_->tell(nullptr, QString::fromStdString(st.message()));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("GRIX_NO_FILE_ASSOCIATION"))
        registerFileType(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                         QCoreApplication::applicationFilePath());
    if (Status st = writeRegistryScriptIfMissing(paths); !st)
        prompter_->tell(nullptr, QString::fromStdString(st.message()));

    doc_ = std::make_unique<CGRIXDoc>(paths, *prompter_);
    frame_ = std::make_unique<CMainFrame>(*doc_);
    frame_->view()->setCommandLineFile(commandLineFile_);
    QString title = programTitle();
    if (!commandLineFile_.empty())
        title += QStringLiteral(" - ") + QFile::decodeName(QByteArray::fromStdString(commandLineFile_));
    frame_->setWindowTitle(title);
    frame_->show();
    return 0;
}

} // namespace grix::gui
