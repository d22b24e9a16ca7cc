#pragma once
// File-name rules of the open and save commands.
#include <QString>

namespace grix::gui {

// The open command accepts a name (without its directory) longer than five
// characters that ends in ".grix", in any letter case.
bool isProjectFileName(const QString &path);
// The save commands append ".grix" unless the name already passes that rule.
QString withProjectExtension(const QString &path);

} // namespace grix::gui
