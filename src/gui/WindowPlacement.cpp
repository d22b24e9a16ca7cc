#include "gui/WindowPlacement.h"

#include "core/io/Profile.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace grix::gui {

QRect fitOnDesktop(QRect wanted, QRect available) {
    QRect r(wanted.topLeft(), wanted.size().boundedTo(available.size()));
    r.moveLeft(std::clamp(r.left(), available.left(), available.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), available.top(), available.bottom() + 1 - r.height()));
    return r;
}

namespace {
QRect availableAround(const QWidget &window, QPoint at) {
    const QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

void placeOnDesktop(QWidget &window, QRect remembered, bool hasPosition) {
    // The decorations the window manager adds (none until it has framed the window).
    const QSize decoration = window.frameGeometry().size() - window.size();
    const QPoint topLeft = hasPosition ? remembered.topLeft() : window.frameGeometry().topLeft();
    const QRect available = availableAround(window, topLeft + QPoint(remembered.width(), remembered.height()) / 2);
    if (available.isEmpty()) {
        window.resize(remembered.size());
        return;
    }
    const QRect outer = fitOnDesktop(QRect(topLeft, remembered.size() + decoration), available);
    window.resize(outer.size() - decoration);
    window.move(outer.topLeft());
}

namespace {
constexpr const char *kDialogSection = "DIALOGS";
}

void rememberDialogSize(QDialog &dialog, const std::string &iniPath) {
    const std::string key = dialog.objectName().toStdString();
    const ProfileFile ini(iniPath);
    const QStringList wh = QString::fromStdString(ini.readString(kDialogSection, key)).split(QLatin1Char(','));
    if (wh.size() == 2) {
        const QSize size(wh[0].toInt(), wh[1].toInt());
        if (size.width() >= 100 && size.height() >= 60 && size.width() <= 20000 && size.height() <= 20000) {
            const QRect available =
                QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
            dialog.resize(available.isEmpty() ? size : size.boundedTo(available.size()));
        }
    }
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog, iniPath, key] {
        // A size that cannot be written is simply not remembered.
        (void)ProfileFile(iniPath).writeString(
            kDialogSection, key, QStringLiteral("%1,%2").arg(dialog.width()).arg(dialog.height()).toStdString());
    });
}

} // namespace grix::gui
