// The main frame's commands that open a dialog on the open project.
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "gui/WindowPlacement.h"
#include "gui/download/CProjectDownloadDlg.h"
#include "gui/settings/CAlarmSetDlg.h"
#include "gui/settings/CProjectSetDlg.h"
#include "gui/settings/CRationSetDlg.h"
#include "gui/styles/COrganToolBoxDlg.h"

#include <QAction>

namespace grix::gui {

namespace {
// Dialogs with lists or logs come back at the size they were left at.
template <typename Dialog> bool runOnProject(CGRIXDoc &doc, QWidget *parent, bool remembersSize = true) {
    if (!doc.projectOpen)
        return false;
    doc.commitEdits();
    Dialog dialog(doc, parent);
    if (remembersSize)
        rememberDialogSize(dialog, doc.iniPath());
    dialog.exec();
    return true;
}
} // namespace

void CMainFrame::connectDialogCommands() {
    connect(action(ID_PROJECT_SETTINGS), &QAction::triggered, this,
            [this] { runOnProject<CProjectSetDlg>(doc_, this, false); });
    connect(action(ID_RATION_SETTINGS), &QAction::triggered, this, [this] { runOnProject<CRationSetDlg>(doc_, this); });
    connect(action(ID_ALARM_SETTINGS), &QAction::triggered, this, [this] { runOnProject<CAlarmSetDlg>(doc_, this); });
    connect(action(ID_DOWNLOAD), &QAction::triggered, this, [this] {
        // The download commits the picture, which clears the selection marks;
        // a compile stores the default project and ration settings where the
        // project has none, a change of the project like any other.
        if (runOnProject<CProjectDownloadDlg>(doc_, this)) {
            doc_.edited("编译下载", kSettingsChanged);
            view_->refreshPicture(false);
        }
    });
    connect(action(ID_TOOLBOX), &QAction::triggered, this, [this] {
        doc_.commitEdits();
        COrganToolBoxDlg dialog(doc_, this);
        rememberDialogSize(dialog, doc_.iniPath());
        dialog.exec();
        if (dialog.stylesChanged())
            view_->refreshPicture(true);
    });
}

} // namespace grix::gui
