#pragma once
// Command numbers of the menus and tool bars. Actions carry them as object
// names ("cmd32771") so that tests and tool bars find the same command.
#include <QString>

namespace grix::gui {

enum Command : int {
    ID_FILE_NEW = 32771,
    ID_FILE_OPEN = 32772,
    ID_FILE_SAVE = 32773,
    ID_FILE_SAVE_AS = 32774,
    ID_RECENT_FIRST = 32775, // 32775..32778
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
};

inline QString commandName(int command) { return QStringLiteral("cmd%1").arg(command); }

} // namespace grix::gui
