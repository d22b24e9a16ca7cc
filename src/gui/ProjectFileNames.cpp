/*
 * Project file-name rules: a bare ".grix" is too short to pass, so withProjectExtension turns it
 * into ".grix.grix", while "a/b.GRIX" is kept unchanged.
 */
#include "gui/ProjectFileNames.h"

#include <QFileInfo>

namespace grix::gui {

bool isProjectFileName(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    return name.size() > 5 && name.endsWith(QStringLiteral(".grix"), Qt::CaseInsensitive);
}

QString withProjectExtension(const QString &path) {
    return isProjectFileName(path) ? path : path + QStringLiteral(".grix");
}

} // namespace grix::gui
