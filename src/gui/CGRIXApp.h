#pragma once
// The application: start-up from the program directory (library check, file
// type, GRIX.reg), then one document, one main frame and one editor view for
// the whole run.
#include "core/app/ProgramFiles.h"

#include <QStringList>

#include <memory>
#include <string>

namespace grix::gui {

class CGRIXDoc;
class CMainFrame;
class CPrompter;
class CRecoveryKeeper;

class CGRIXApp {
public:
    // `prompter` answers the program's questions; null uses real dialogs.
    explicit CGRIXApp(CPrompter *prompter = nullptr);
    ~CGRIXApp();

    // Runs start-up with the program's arguments (without the program name):
    // an optional project path, "--home DIR" and "--screenshot FILE" (save a
    // picture of the main window once it is drawn, then end; with
    // "--pictures DIR" also every picture's canvas as DIR/picture-N.png). Returns 0 when the main
    // window is shown, else the exit code (1 when a library is missing).
    int initInstance(const QStringList &arguments);

    const std::string &commandLineFile() const { return commandLineFile_; }
    CGRIXDoc *document() const { return doc_.get(); }
    CMainFrame *frame() const { return frame_.get(); }
    CRecoveryKeeper *recoveryKeeper() const { return keeper_.get(); }

private:
    void takeScreenshot();
    // The recovery copies whose editor is gone, offered once the window stands.
    void offerRecovery();

    std::unique_ptr<CPrompter> ownPrompter_;
    QString screenshotPath_;
    bool exitWhenShown_ = false;
    QString picturesDir_;
    CPrompter *prompter_;
    std::string commandLineFile_;
    std::unique_ptr<CGRIXDoc> doc_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CRecoveryKeeper> keeper_;
};

} // namespace grix::gui
