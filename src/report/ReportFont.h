#pragma once
// The one face the report draws its labels with, named rather than taken
// from the application: grix-cli and the editor (whose application font is
// the panel's 宋体 stand-in) write the same bytes.
#include <QFont>

namespace grix::report {

inline QFont reportFont(int pixelSize) {
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace grix::report
