#pragma once
// The document: owns the one project for the whole run and runs its
// lifecycle (new, open, recent list, save, save as, the prompts that protect
// unsaved work), the command-enable flags and the project-level commands.
#include "core/app/Passphrase.h"
#include "core/app/ProgramFiles.h"
#include "core/io/FileStamp.h"
#include "core/model/Project.h"
#include "core/session/EditSession.h"
#include "core/session/ProjectLock.h"
#include "gui/CMruFile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace grix::gui {

class CPrompter;

// Flags read by the update handlers of menus and tool bars.
struct EnableFlags {
    bool save = false;
    bool saveAs = false;
    bool projectSettings = false;
    bool screenSettings = false;
    bool ration = false;
    bool alarmList = false;
    bool download = false;
    bool copyPicture = false;
    bool newPicture = false;
    bool deletePicture = false;
};

class CGRIXDoc : public QObject {
    Q_OBJECT
public:
    CGRIXDoc(const ProgramPaths &paths, CPrompter &prompter, QObject *parent = nullptr);
    ~CGRIXDoc() override;

    // The window dialogs and message boxes are centred on.
    void setWindow(QWidget *window) { window_ = window; }
    QWidget *window() const { return window_; }
    CPrompter &prompter() { return prompter_; }

    CProject &project() { return *project_; }
    // Clipboard, gestures and undo history of the open project.
    EditSession &session() { return *session_; }
    const ProgramPaths &paths() const { return paths_; }
    const std::string &iniPath() const { return paths_.iniPath; }

    // Local file-system path (bytes), empty for an untitled project.
    std::string projectPath;
    bool modified = false;
    // Opened read-only beside another running editor: saving asks for a new name.
    bool readOnly = false;
    // A value typed into the property panel and not yet committed: Save is
    // offered for it too.
    bool editPending = false;
    bool newProjectPending = false;
    bool projectOpen = false;
    int screenIndex = -1;
    int deviceIndex = -1;
    AccessLevel accessLevel = AccessLevel::Wrong;
    int hideTip = 0;
    EnableFlags flags;
    CMruFile recentFiles;
    // Replaces the management dialogs opened after the passphrase (tests).
    std::function<void(bool screens)> managementOpener;

    QString title() const;
    void writeHideTip();

    // Commands.
    void onFileNew();
    void onFileOpen();
    bool onFileSave();
    bool onFileSaveAs();
    void onOpenRecent(int index);
    void onClearRecent();
    void onScreenSettings();
    void onSystemManage();
    // The command-line project: no prompt, no extension check.
    void openPath(const std::string &path);
    // A recovery copy opened as the unsaved project at `projectPath` (empty:
    // untitled); the copy is not remembered as a recent project.
    bool openRecovered(const std::string &copyPath, const std::string &projectPath);
    // Project files dropped on the window: the first with a ".grix" name opens.
    void openDropped(const QStringList &paths);
    // Offers to save before the program ends; false keeps it running.
    bool queryClose();

    // Used by the character-screen dialog when it confirms a new project.
    void resetForNewProject();
    // Every command that reads or writes the project first asks the editor
    // to commit a value still being typed, so that it is neither lost nor
    // left out.
    void commitEdits() { emit commitEditsRequested(); }
    // Every edit of the project ends here: the session records it as one
    // undo step named `label` and tells the views (`changed`); the project
    // becomes modified. See EditSession::record for `scope` and `origin`.
    void edited(const std::string &label, Changes changes, EditScope scope = EditScope::CurrentPicture,
                const std::vector<int> &origin = {}, const std::string &mergeKey = {});
    // A change the history cannot take back (another screen model or comm
    // device): the history starts again from here.
    void restartHistory(bool clearClipboard);
    // Marks the project modified for a change outside its pictures and
    // settings (the name of its screen model).
    void setModified();
    bool undo();
    bool redo();
    // The save flag follows `modified` and a value still being typed.
    void refreshFlags();

signals:
    void titleChanged(const QString &title);
    // A project was created or opened: lists, property area and bitmaps follow.
    void projectReset();
    // The active screen model changed: the editor lays itself out again.
    void screenModelChanged();
    void screenPaneChanged(const QString &text);
    void devicePaneChanged(const QString &text);
    void coordinatePaneChanged(const QString &text);
    void flagsChanged();
    void commitEditsRequested();
    // What an edit, an undo or a redo changed (Change bits).
    void changed(unsigned changes);
    // A compile of the project ended (with or without faults).
    void compiled();

public:
    void showScreenModel();
    void showDevice();
    void showCoordinate(int x, int y);

private:
    // Asks before a project with unsaved changes is replaced or closed.
    // Returns false when the command must stop: the user cancelled, or asked
    // to save and the save did not happen.
    bool offerSave(const QString &text);
    // After an undo or redo: the project is modified unless the history is
    // back where the file was saved.
    bool historyMoved(bool moved);
    bool saveTo(bool alwaysAsk, const QString &title);
    bool readInto(const std::string &path, bool remember = true);
    // Asks when another running editor holds the project: false when the
    // person cancels; `readOnly` tells how it opens.
    bool mayOpen(const std::string &path, bool &readOnly);
    // The project just opened or saved under a new name becomes this editor's.
    void holdProject(bool asReadOnly);
    void completeOpen(bool remember);
    void setTitle();

    ProgramPaths paths_;
    CPrompter &prompter_;
    QWidget *window_ = nullptr;
    std::unique_ptr<CProject> project_;
    std::unique_ptr<EditSession> session_;
    // The project file as this editor last read or wrote it.
    FileStamp diskStamp_;
    CProjectLock lock_;
};

} // namespace grix::gui
