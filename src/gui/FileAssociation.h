#pragma once
// The ".grix" file type for the desktop: a shared-MIME-info package and a
// desktop entry in the user's data directory, written only while ".grix" is
// not yet associated with our type.
#include <QString>

namespace grix::gui {

inline constexpr const char *kProjectMimeType = "application/x-grix";

// `dataHome` is the user's data directory (~/.local/share); `program` the
// full path of the running program. Returns true when files were written.
bool registerFileType(const QString &dataHome, const QString &program);
// Writes the MIME package, the desktop entry and the icon unconditionally.
bool writeFileTypeFiles(const QString &dataHome, const QString &program);
// The Exec line value: the program quoted as desktop entries require, then %f.
QString desktopExecLine(const QString &program);

} // namespace grix::gui
