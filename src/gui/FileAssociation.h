#pragma once
// The ".grix" file type for the desktop: a shared-MIME-info package, a
// desktop entry and an icon in the user's data directory. The package
// installs its own; a program run from its build tree writes these only
// when asked (`grix --register-file-type`), since they shadow the installed
// ones afterwards.
#include <QString>

namespace grix::gui {

inline constexpr const char *kProjectMimeType = "application/x-grix";
// The name of the desktop entry the window belongs to (without ".desktop").
inline constexpr const char *kDesktopFileName = "org.grix.Grix";

// `dataHome` is the user's data directory (~/.local/share); `program` the
// full path of the program the entry starts. Returns true when all was written.
bool writeFileTypeFiles(const QString &dataHome, const QString &program);
// `grix --register-file-type`: registers the running program for the user,
// says what it wrote or why it failed; the exit code.
int registerFileTypeCommand();
// The Exec line value: the program quoted as desktop entries require, then %f.
QString desktopExecLine(const QString &program);

} // namespace grix::gui
