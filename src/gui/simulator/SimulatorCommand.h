#pragma once
// The "仿真" command of the main frame: compiles the open project and runs
// it in the simulator window (F5 again restarts it with the project as it
// is then).
class QAction;

namespace grix::gui {

class CGRIXDoc;
class CMainFrame;

// Adds the command to the 工程 menu (after 工程下载) and the main tool bar.
QAction *installSimulatorCommand(CMainFrame &frame, CGRIXDoc &doc);

} // namespace grix::gui
