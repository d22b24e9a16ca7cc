#pragma once
// Fixed texts the program shows in more than one place.
#include <QString>

namespace grix::gui {

inline QString programTitle() { return QStringLiteral("ZUNTE字符屏画面编辑器"); }
// Message boxes carry the program's own title.
inline QString messageCaption() { return programTitle(); }
inline QString projectFilter() { return QStringLiteral("GRIX 工程文件 (*.grix)"); }

} // namespace grix::gui

#include "core/text/Gbk.h"

#include <string_view>

namespace grix::gui {

// A GBK record text for display.
inline QString gbkDisplay(std::string_view gbkText) { return QString::fromStdString(gbkToUtf8Lossy(gbkText)); }

} // namespace grix::gui
