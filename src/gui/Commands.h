#pragma once
// The commands of the menus and tool bars. The numbers are the menu's command
// numbers, kept here and nowhere else so that a command can be traced to the
// command table; everything else finds a command by its enumerator or by its
// name. Actions carry the name as their object name, tool-bar buttons the
// name with "_button" appended.
#include <QString>

namespace grix::gui {

enum Command : int {
    ID_FILE_NEW = 32771,
    ID_FILE_OPEN = 32772,
    ID_FILE_SAVE = 32773,
    ID_FILE_SAVE_AS = 32774,
    ID_RECENT_FIRST = 32775, // 32775..32778, one per entry of the recent list
    ID_RECENT_CLEAR = 32779,
    ID_EDIT_DELETE_ORGAN = 32781,
    ID_TOOL_DATA = 32785,
    ID_TOOL_LAMP = 32786,
    ID_TOOL_KEY = 32787,
    ID_TOOL_BAR = 32788,
    ID_TOOLBOX = 32789,
    ID_ALIGN_LEFT = 32791,
    ID_ALIGN_RIGHT = 32792,
    ID_ALIGN_TOP = 32793,
    ID_ALIGN_BOTTOM = 32794,
    ID_TO_FRONT = 32795,
    ID_FORWARD = 32796,
    ID_BACKWARD = 32797,
    ID_TO_BACK = 32798,
    ID_PROJECT_SETTINGS = 32799,
    ID_SYSTEM_MANAGE = 32800,
    ID_COPY_PICTURE = 32801,
    ID_DELETE_PICTURE = 32802,
    ID_DOWNLOAD = 32803,
    ID_TOOL_TREND = 32805,
    ID_TOOL_STATIC = 32806,
    ID_TOOL_DYNAMIC = 32807,
    ID_ALARM_SETTINGS = 32808,
    ID_RATION_SETTINGS = 32809,
    ID_ORGAN_BAR = 32823,
    ID_GRID = 32824,
    ID_SCREEN_SETTINGS = 32833,
    ID_SELECT_ALL = 32835,
    ID_SELECT_NONE = 32836,
    ID_NEW_PICTURE = 32837,
    ID_EDIT_CUT = 57635,
    ID_EDIT_COPY = 57634,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_APP_EXIT = 57665,
    ID_HELP = 57670,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    // Zoom of the canvas (the editor's own commands).
    ID_ZOOM_IN = 33101,
    ID_ZOOM_OUT = 33102,
    ID_ZOOM_RESET = 33103,
    ID_ZOOM_FIT = 33105,
    // The canvas drawn from the compiled dots.
    ID_DOT_VIEW = 33104,
    // The commissioning report of the open project.
    ID_EXPORT_REPORT = 33106,
    // The current picture one place up or down in the picture list.
    ID_MOVE_PICTURE_UP = 33107,
    ID_MOVE_PICTURE_DOWN = 33108,
};

// The number of entries of the recent-project list that have a command.
inline constexpr int kRecentCommands = 4;

// The object name of a command's action ("fileSave"); the entries of the
// recent list are "fileRecent1" to "fileRecent4".
inline QString commandName(int command) {
    if (command >= ID_RECENT_FIRST && command < ID_RECENT_FIRST + kRecentCommands)
        return QStringLiteral("fileRecent%1").arg(command - ID_RECENT_FIRST + 1);
    switch (static_cast<Command>(command)) {
    case ID_FILE_NEW:
        return QStringLiteral("fileNew");
    case ID_FILE_OPEN:
        return QStringLiteral("fileOpen");
    case ID_FILE_SAVE:
        return QStringLiteral("fileSave");
    case ID_FILE_SAVE_AS:
        return QStringLiteral("fileSaveAs");
    case ID_RECENT_CLEAR:
        return QStringLiteral("fileRecentClear");
    case ID_EDIT_DELETE_ORGAN:
        return QStringLiteral("editDelete");
    case ID_TOOL_DATA:
        return QStringLiteral("toolDataDisplay");
    case ID_TOOL_LAMP:
        return QStringLiteral("toolLamp");
    case ID_TOOL_KEY:
        return QStringLiteral("toolFunctionKey");
    case ID_TOOL_BAR:
        return QStringLiteral("toolBarGraph");
    case ID_TOOLBOX:
        return QStringLiteral("toolbox");
    case ID_ALIGN_LEFT:
        return QStringLiteral("alignLeft");
    case ID_ALIGN_RIGHT:
        return QStringLiteral("alignRight");
    case ID_ALIGN_TOP:
        return QStringLiteral("alignTop");
    case ID_ALIGN_BOTTOM:
        return QStringLiteral("alignBottom");
    case ID_TO_FRONT:
        return QStringLiteral("orderToFront");
    case ID_FORWARD:
        return QStringLiteral("orderForward");
    case ID_BACKWARD:
        return QStringLiteral("orderBackward");
    case ID_TO_BACK:
        return QStringLiteral("orderToBack");
    case ID_PROJECT_SETTINGS:
        return QStringLiteral("projectSettings");
    case ID_SYSTEM_MANAGE:
        return QStringLiteral("systemManage");
    case ID_COPY_PICTURE:
        return QStringLiteral("pictureCopy");
    case ID_DELETE_PICTURE:
        return QStringLiteral("pictureDelete");
    case ID_DOWNLOAD:
        return QStringLiteral("download");
    case ID_TOOL_TREND:
        return QStringLiteral("toolTrendGraph");
    case ID_TOOL_STATIC:
        return QStringLiteral("toolStaticInfo");
    case ID_TOOL_DYNAMIC:
        return QStringLiteral("toolDynamicInfo");
    case ID_ALARM_SETTINGS:
        return QStringLiteral("alarmSettings");
    case ID_RATION_SETTINGS:
        return QStringLiteral("rationSettings");
    case ID_ORGAN_BAR:
        return QStringLiteral("viewOrganBar");
    case ID_GRID:
        return QStringLiteral("viewGrid");
    case ID_SCREEN_SETTINGS:
        return QStringLiteral("screenSettings");
    case ID_SELECT_ALL:
        return QStringLiteral("editSelectAll");
    case ID_SELECT_NONE:
        return QStringLiteral("editSelectNone");
    case ID_NEW_PICTURE:
        return QStringLiteral("pictureNew");
    case ID_EDIT_CUT:
        return QStringLiteral("editCut");
    case ID_EDIT_COPY:
        return QStringLiteral("editCopy");
    case ID_EDIT_PASTE:
        return QStringLiteral("editPaste");
    case ID_EDIT_UNDO:
        return QStringLiteral("editUndo");
    case ID_EDIT_REDO:
        return QStringLiteral("editRedo");
    case ID_APP_EXIT:
        return QStringLiteral("appExit");
    case ID_HELP:
        return QStringLiteral("help");
    case ID_VIEW_TOOLBAR:
        return QStringLiteral("viewToolBar");
    case ID_VIEW_STATUS_BAR:
        return QStringLiteral("viewStatusBar");
    case ID_ZOOM_IN:
        return QStringLiteral("zoomIn");
    case ID_ZOOM_OUT:
        return QStringLiteral("zoomOut");
    case ID_ZOOM_RESET:
        return QStringLiteral("zoomReset");
    case ID_DOT_VIEW:
        return QStringLiteral("dotView");
    case ID_ZOOM_FIT:
        return QStringLiteral("zoomFit");
    case ID_EXPORT_REPORT:
        return QStringLiteral("exportReport");
    case ID_MOVE_PICTURE_UP:
        return QStringLiteral("movePictureUp");
    case ID_MOVE_PICTURE_DOWN:
        return QStringLiteral("movePictureDown");
    case ID_RECENT_FIRST:
        break;
    }
    return {};
}

} // namespace grix::gui
