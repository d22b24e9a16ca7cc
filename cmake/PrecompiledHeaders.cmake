# Precompiled headers where parsing is most of a file's compile time: the Qt
# Widgets files of the editor. The command-line files spend theirs generating
# the parser's inline code, which a precompiled header does not save. The
# tests and the core go without: with the standard headers precompiled, GCC 12
# reports false array-bounds warnings inside libstdc++ in some of their files
# (an error with GRIX_WERROR). Included last, when every target exists.
option(GRIX_PCH "Precompile the large headers most files include" ON)
if(NOT GRIX_PCH)
  return()
endif()

set(GRIX_PCH_STD <algorithm> <functional> <map> <memory> <optional> <string> <string_view> <vector>)
set(GRIX_PCH_QT
    <QAction> <QApplication> <QComboBox> <QDialog> <QGroupBox> <QHBoxLayout> <QLabel> <QLineEdit>
    <QPainter> <QPushButton> <QString> <QTreeWidget> <QVBoxLayout> <QWidget>)

if(TARGET grixgui)
  target_precompile_headers(grixgui PRIVATE ${GRIX_PCH_STD} ${GRIX_PCH_QT})
endif()
