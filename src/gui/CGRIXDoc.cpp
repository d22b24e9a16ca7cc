/*
 * Holds the one CProject and the EditSession built on it, and turns edits, undo and redo into the
 * `modified` flag and the Save enable flag. Every command that replaces, saves or closes the
 * project first emits commitEditsRequested, then calls offerSave when there are unsaved changes.
 * Opening goes readInto, mayOpen (the lock check), readProject, completeOpen, holdProject. Saving
 * goes through saveTo, which picks a name, checks the disk stamp, writes, then marks the session
 * saved. Each change of `modified` ends in refreshFlags, whose flagsChanged signal the menus and
 * buttons follow.
 */
#include "gui/CGRIXDoc.h"

#include "core/io/Files.h"
#include "core/io/Profile.h"
#include "core/model/ProjectFile.h"
#include "core/settings/SettingsDamage.h"
#include "core/text/Gbk.h"
#include "gui/CPrompter.h"
#include "gui/CScreenDlg.h"
#include "gui/CSystemManageDlg.h"
#include "gui/ProjectFileNames.h"
#include "gui/Texts.h"

#include <QFile>
#include <QFileInfo>

namespace grix::gui {

namespace {
// Paths travel as bytes in `projectPath`; these two convert them to and from QString with Qt's
// local file-name encoding.
QString fromLocal(const std::string &path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string toLocal(const QString &path) { return QFile::encodeName(path).toStdString(); }
} // namespace

// The project is initialised before the session is built on it. The session's listener turns every
// change set into the `changed` signal, so undo and redo reach the views the same way edits do.
CGRIXDoc::CGRIXDoc(const ProgramPaths &paths, CPrompter &prompter, QObject *parent)
    : QObject(parent), paths_(paths), prompter_(prompter), project_(std::make_unique<CProject>()) {
    project_->initialise();
    session_ = std::make_unique<EditSession>(*project_);
    session_->setListener([this](Changes changes) { emit changed(changes); });
    recentFiles.iniPath = paths_.iniPath;
    // Without an ini file hideTip stays 0, so the tip is shown at the first start.
    hideTip = fileExists(paths_.iniPath) ? GrixSettings(paths_.iniPath).hideTip() : 0;
}

CGRIXDoc::~CGRIXDoc() = default;

// Three forms: the bare program title with no project, an untitled marker before the first save,
// and otherwise the path with a read-only mark when the project was opened read-only.
QString CGRIXDoc::title() const {
    if (!projectOpen)
        return programTitle();
    if (projectPath.empty())
        return programTitle() + QStringLiteral(" - 未命名");
    return programTitle() + QStringLiteral(" - ") + fromLocal(projectPath) +
           (readOnly ? QStringLiteral(" [只读]") : QString());
}

void CGRIXDoc::setTitle() { emit titleChanged(title()); }

void CGRIXDoc::writeHideTip() { (void)GrixSettings(paths_.iniPath).setHideTip(hideTip); }

void CGRIXDoc::setModified() {
    // After this, undo and redo can never report atSaved, so `modified` stays true until the next
    // save.
    session_->forgetSaved(); // no step of the history leads back to the file
    modified = true;
    refreshFlags();
}

void CGRIXDoc::edited(const std::string &label, Changes changes, EditScope scope, const std::vector<int> &origin,
                      const std::string &mergeKey) {
    // record returns false when it made no step; `modified` is then left as it was, but the change
    // bits are still announced.
    if (session_->record(label, changes, scope, origin, mergeKey))
        modified = !session_->atSaved();
    else
        session_->announce(changes); // the views follow even when the bytes did not change
    refreshFlags();
}

// Used when the history cannot undo the change, so the project counts as modified even if it
// matches the file.
void CGRIXDoc::restartHistory(bool clearClipboard) {
    session_->reset();
    session_->forgetSaved();
    if (clearClipboard)
        session_->clipboard.clear();
    modified = true;
    refreshFlags();
}

bool CGRIXDoc::undo() { return historyMoved(session_->undo()); }

bool CGRIXDoc::redo() { return historyMoved(session_->redo()); }

// Only a real move recomputes `modified`; a refused undo or redo leaves the flags as they are.
bool CGRIXDoc::historyMoved(bool moved) {
    if (moved) {
        modified = !session_->atSaved();
        refreshFlags();
    }
    return moved;
}

// Save is enabled by unsaved changes or by a value still being typed in the property panel.
void CGRIXDoc::refreshFlags() {
    flags.save = modified || editPending;
    emit flagsChanged();
}

void CGRIXDoc::showScreenModel() {
    const std::string &name = project_->screen.name;
    emit screenPaneChanged(name.empty() ? QString() : QStringLiteral("显示器型号: ") + gbkDisplay(name));
}

void CGRIXDoc::showDevice() {
    const std::string &name = project_->deviceName;
    emit devicePaneChanged(name.empty() ? QString() : QStringLiteral("设备型号: ") + gbkDisplay(name));
}

// Either coordinate at -1 means the point lies outside the canvas.
void CGRIXDoc::showCoordinate(int x, int y) {
    if (x == -1 || y == -1)
        emit coordinatePaneChanged(QStringLiteral("屏绘区坐标: 此点不在屏绘区"));
    else
        emit coordinatePaneChanged(QStringLiteral("屏绘区坐标: (%1,%2)").arg(x).arg(y));
}

// Yes saves (a cancelled or failed save stops the command), No goes on
// without saving, Cancel stops and keeps the project.
bool CGRIXDoc::offerSave(const QString &text) {
    // Any answer other than Yes or No, including closing the box, counts as Cancel.
    switch (
        prompter_.ask(window_, text, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return onFileSave();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

// Edits are committed first so a value still being typed is written too. A read-only project
// always asks for a name and refuses its own path. For example, opened read-only at /p/a.grix and
// saved as /p/a.grix, it tells the person and returns false with `projectPath` unchanged.
bool CGRIXDoc::saveTo(bool alwaysAsk, const QString &dialogTitle) {
    commitEdits();
    // A project opened read-only is another editor's: it is saved only under another name.
    const bool choose = alwaysAsk || projectPath.empty() || readOnly;
    if (choose) {
        // The name field starts with the project's own name (empty when untitled).
        const QString current = QFileInfo(fromLocal(projectPath)).fileName();
        const QString chosen = prompter_.saveFileName(window_, readOnly ? QStringLiteral("另存为...") : dialogTitle,
                                                      current, projectFilter());
        if (chosen.isEmpty())
            return false;
        const std::string chosenPath = toLocal(withProjectExtension(chosen));
        if (readOnly && chosenPath == projectPath) {
            prompter_.tell(window_,
                           QStringLiteral("工程 %1 以只读方式打开 (另一个编辑器正在使用它), 请另选文件名保存。")
                               .arg(fromLocal(projectPath)));
            return false;
        }
        // The chosen path is kept even when the write below fails, so the title then names it.
        projectPath = chosenPath;
    } else if (diskStamp_.exists && changedSince(diskStamp_, projectPath)) {
        // Another program changed the file since: its work is not dropped without a word.
        switch (prompter_.choose(window_,
                                 QStringLiteral("工程文件 %1 在打开后已被其他程序修改。\n覆盖它, 那些修改将丢失。")
                                     .arg(fromLocal(projectPath)),
                                 {QStringLiteral("覆盖"), QStringLiteral("另存为"), QStringLiteral("取消")})) {
        case 0:
            break;
        case 1:
            return saveTo(true, QStringLiteral("另存为..."));
        default:
            return false;
        }
    }
    // What a person has selected or is typing stays as it is.
    storeOrganCount(*project_);
    if (Status st = writeProject(projectPath, *project_); !st) {
        // The title already names the path the user chose.
        setTitle();
        prompter_.tell(window_, QString::fromStdString(st.message()));
        return false;
    }
    // The new stamp is this editor's own write, so the next save does not warn about it.
    diskStamp_ = stampFile(projectPath);
    modified = false;
    session_->markSaved();
    // holdProject(false) takes the lock on the new path and clears `readOnly`.
    if (choose) { // a project saved under a new name is a recent project at once, and this editor's
        recentFiles.add(projectPath);
        holdProject(false);
    }
    refreshFlags();
    setTitle();
    return true;
}

bool CGRIXDoc::onFileSave() { return saveTo(false, QStringLiteral("保存为")); }

bool CGRIXDoc::onFileSaveAs() { return saveTo(true, QStringLiteral("另存为...")); }

// Called from the screen dialog while onFileNew waits; the path, lock and flags are finished by
// onFileNew once the dialog returns.
void CGRIXDoc::resetForNewProject() {
    project_->initialise();
    project_->renumberPictures(); // the only picture: ∧ and ∨ stay on it
    session_->reset();
    session_->forgetSaved();
    projectOpen = true;
    modified = true;
    emit projectReset();
}

void CGRIXDoc::onFileNew() {
    commitEdits();
    // With no project open there is nothing to lose, so no save is offered.
    if (projectOpen && modified && !offerSave(QStringLiteral("当前工程未保存,新建工程前需要保存吗?")))
        return;
    // The dialog runs with both indices at -1; if the flag is false once it returns, no new
    // project was made and the old indices come back.
    newProjectPending = true;
    const int oldDevice = deviceIndex;
    const int oldScreen = screenIndex;
    deviceIndex = -1;
    screenIndex = -1;

    CScreenDlg dialog(*this, window_);
    dialog.exec();

    if (!newProjectPending) {
        deviceIndex = oldDevice;
        screenIndex = oldScreen;
        return;
    }
    flags.saveAs = flags.copyPicture = flags.newPicture = flags.ration = flags.screenSettings = flags.projectSettings =
        flags.alarmList = flags.download = true;
    // A project with a single picture cannot lose it.
    flags.deletePicture = project_->pictureCount > 1;
    projectPath.clear();
    diskStamp_ = {};
    // A new project has no file, so no other editor can be warned about it.
    lock_.release();
    readOnly = false;
    newProjectPending = false;
    refreshFlags();
    emit projectReset();
    setTitle();
}

// With no other holder the project opens writable without a question. Choice 0 opens read-only, 1
// opens anyway, anything else cancels.
bool CGRIXDoc::mayOpen(const std::string &path, bool &asReadOnly) {
    asReadOnly = false;
    const auto holder = lockHolder(path);
    if (!holder)
        return true;
    switch (prompter_.choose(window_,
                             QStringLiteral("工程 %1 已被另一个编辑器打开 (主机 %2, 进程 %3)。\n"
                                            "两个编辑器都保存它时, 先保存的修改将丢失。只读打开时, 保存须另选文件名。")
                                 .arg(fromLocal(path), QString::fromStdString(holder->host))
                                 .arg(holder->pid),
                             {QStringLiteral("只读打开"), QStringLiteral("仍然打开"), QStringLiteral("取消")})) {
    case 0:
        asReadOnly = true;
        return true;
    case 1:
        return true;
    default:
        return false;
    }
}

// Read-only gives up any lock; otherwise the lock is taken on `projectPath`, and a failure to take
// it is ignored.
void CGRIXDoc::holdProject(bool asReadOnly) {
    readOnly = asReadOnly;
    if (asReadOnly)
        lock_.release();
    else
        (void)lock_.acquire(projectPath); // a folder that takes no lock still lets the project open
    setTitle();
}

// `remember` false skips the lock question, the lock and the recent list (used for recovery
// copies). `projectPath` is set before reading and restored on failure, so a failed open keeps the
// previous project's name.
bool CGRIXDoc::readInto(const std::string &path, bool remember) {
    bool asReadOnly = false;
    if (remember && !mayOpen(path, asReadOnly))
        return false;
    const std::string oldPath = projectPath;
    projectPath = path;
    ReadProjectInfo info;
    if (Status st = readProject(path, paths_, *project_, &info); !st) {
        // A failure whose message equals kProjectDamaged is not shown itself; only the general
        // failure notice follows it.
        if (st.message() != kProjectDamaged)
            prompter_.tell(window_, QString::fromStdString(st.message()));
        prompter_.tell(window_, QStringLiteral("打开工程失败!"));
        projectPath = oldPath;
        return false;
    }
    diskStamp_ = stampFile(path);
    screenIndex = info.screenIndex;
    deviceIndex = info.deviceIndex;
    completeOpen(remember);
    if (remember)
        holdProject(asReadOnly);
    // A damaged ration or alarm record is kept as it is; the person hears of
    // it now rather than losing it at the next edit without a word.
    for (const std::string &notice : damagedSettingsNotices(*project_))
        prompter_.tell(window_, QString::fromStdString(notice));
    return true;
}

// Always starts on picture 1 with a fresh history and no unsaved changes.
void CGRIXDoc::completeOpen(bool remember) {
    project_->currentPicture = 1;
    project_->loadOrganCount();
    modified = false;
    projectOpen = true;
    flags.saveAs = flags.copyPicture = flags.newPicture = flags.ration = flags.screenSettings = flags.projectSettings =
        flags.alarmList = flags.download = true;
    // Overrides the blanket `true` above: a new picture is offered only below kMaxPictures.
    flags.newPicture = project_->pictureCount < kMaxPictures;
    flags.deletePicture = project_->pictureCount > 1;
    // Pictures are renumbered before the history is reset, so the first undo step starts from the
    // renumbered state.
    project_->renumberPictures();
    session_->reset();
    refreshFlags();
    emit projectReset();
    showScreenModel();
    showDevice();
    showCoordinate(-1, -1);
    if (remember)
        recentFiles.add(projectPath);
    setTitle();
    // What killed saves left beside the project goes now.
    const auto slash = projectPath.rfind('/');
    // The folder of the project path: "/p/x.grix" gives "/p", "/x.grix" gives "/", and "x.grix"
    // gives ".".
    removeStaleTemporaries(slash == std::string::npos ? "." : slash == 0 ? "/" : projectPath.substr(0, slash));
}

void CGRIXDoc::onFileOpen() {
    const QString chosen = prompter_.openFileName(window_, QStringLiteral("打开工程"), QString(), projectFilter());
    if (chosen.isEmpty())
        return;
    // The name is checked before anything is committed or offered, so a wrong choice changes
    // nothing.
    if (!isProjectFileName(chosen)) {
        prompter_.tell(window_, QStringLiteral("指定了无效的工程文件!"));
        return;
    }
    commitEdits();
    if (modified && !offerSave(QStringLiteral("当前工程未保存,打开工程前需要保存吗?")))
        return;
    readInto(toLocal(chosen));
}

void CGRIXDoc::onOpenRecent(int index) {
    // An index outside the recent list does nothing.
    if (index < 0 || index >= recentFiles.count)
        return;
    commitEdits();
    if (modified && !offerSave(QStringLiteral("当前工程未保存,打开工程前需要保存吗?")))
        return;
    // The save above may have reordered nothing, but read the entry only now.
    readInto(recentFiles.files[static_cast<std::size_t>(index)]);
}

void CGRIXDoc::openDropped(const QStringList &paths) {
    std::string chosen;
    for (const QString &path : paths) {
        const std::string local = toLocal(path);
        // The ".grix" ending is compared ignoring case, and the name must be longer than six
        // bytes, so "a.grix" is passed over while "ab.grix" opens. Only the first match counts.
        if (local.size() > 6 && local[local.size() - 5] == '.' &&
            samePathIgnoringCase(local.substr(local.size() - 5), ".grix")) {
            chosen = local;
            break;
        }
    }
    if (chosen.empty()) {
        prompter_.tell(window_, QStringLiteral("打开工程失败!"));
        return;
    }
    commitEdits();
    if (modified && !offerSave(QStringLiteral("当前工程未保存,打开工程前需要保存吗?")))
        return;
    readInto(chosen);
}

void CGRIXDoc::onClearRecent() { recentFiles.clear(); }

void CGRIXDoc::openPath(const std::string &path) { readInto(path); }

// The lock question is about the project the copy belongs to. The copy itself is read without
// being locked or remembered, then the document takes the original's path and lock.
bool CGRIXDoc::openRecovered(const std::string &copyPath, const std::string &originalPath) {
    bool asReadOnly = false;
    if (!originalPath.empty() && !mayOpen(originalPath, asReadOnly))
        return false;
    if (!readInto(copyPath, false))
        return false;
    projectPath = originalPath;
    if (originalPath.empty()) {
        lock_.release();
        readOnly = false;
    } else {
        holdProject(asReadOnly);
    }
    // The file as it is now is what the person chose to take the copy over.
    diskStamp_ = stampFile(originalPath);
    // The copy's content is not in the file, so the project counts as unsaved.
    modified = true;
    refreshFlags();
    setTitle();
    return true;
}

bool CGRIXDoc::queryClose() {
    commitEdits();
    if (modified && !offerSave(QStringLiteral("当前工程未保存,退出工程前需要保存吗?")))
        return false;
    // The project being closed becomes the top recent entry.
    if (!projectPath.empty())
        recentFiles.add(projectPath);
    return true;
}

void CGRIXDoc::onScreenSettings() {
    commitEdits();
    CScreenDlg dialog(*this, window_);
    dialog.exec();
}

void CGRIXDoc::onSystemManage() {
    commitEdits();
    const std::string keyPath = passphrasePath(paths_.programDir);
    // The management dialog opens only once passphrases have been set in the program directory.
    if (!passphrasesSet(keyPath)) {
        prompter_.tell(window_, noPassphraseMessage());
        return;
    }
    CSystemManageDlg dialog(*this, window_);
    if (dialog.exec() == QDialog::Accepted)
        openManagement(*this, dialog.managesScreens(), window_);
}

} // namespace grix::gui
