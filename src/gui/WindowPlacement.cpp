/*
 * Brings windows back onto the desktop as it is now, and remembers dialog sizes. fitOnDesktop is
 * the pure geometry. placeOnDesktop turns the remembered client rectangle into a frame rectangle
 * using the window manager's decorations, fits it to the screen under its centre, and turns it
 * back. rememberDialogSize reads and writes "w,h" in the settings file. CGrowingLayout watches its
 * dialog's resizes and moves the widgets registered with it.
 */
#include "gui/WindowPlacement.h"

#include "core/io/Profile.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace grix::gui {

QRect fitOnDesktop(QRect wanted, QRect available) {
    // The size is bounded first, so each clamp's upper bound is never below its lower bound; +1 is
    // needed because QRect's right and bottom are inclusive. For example, with 1920 x 1040
    // available at 0,0, a 400 x 300 rectangle at 1800,900 moves to 1520,740.
    QRect r(wanted.topLeft(), wanted.size().boundedTo(available.size()));
    r.moveLeft(std::clamp(r.left(), available.left(), available.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), available.top(), available.bottom() + 1 - r.height()));
    return r;
}

namespace {
// Uses the screen holding the point, then the window's own screen, then the primary screen. With
// no screen at all, the result is an empty rectangle.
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
    // From the frame's corner to the content's: the title bar and the border.
    const QPoint inset = window.geometry().topLeft() - window.frameGeometry().topLeft();
    const QPoint topLeft = hasPosition ? remembered.topLeft() - inset : window.frameGeometry().topLeft();
    // The screen is chosen by the middle of the remembered size, measured from the frame's corner.
    const QRect available = availableAround(window, topLeft + QPoint(remembered.width(), remembered.height()) / 2);
    // With no usable screen, only the size is restored and the position is left alone.
    if (available.isEmpty()) {
        window.resize(remembered.size());
        return;
    }
    const QRect outer = fitOnDesktop(QRect(topLeft, remembered.size() + decoration), available);
    // The content's rectangle: move() would place the frame where the
    // window manager has not framed the window yet.
    window.setGeometry(QRect(outer.topLeft() + inset, outer.size() - decoration));
}

namespace {
constexpr const char *kDialogSection = "DIALOGS";
}

void rememberDialogSize(QDialog &dialog, const std::string &iniPath) {
    const std::string key = dialog.objectName().toStdString();
    const ProfileFile ini(iniPath);
    const QStringList wh = QString::fromStdString(ini.readString(kDialogSection, key)).split(QLatin1Char(','));
    if (wh.size() == 2) {
        // Anything other than two comma-separated parts is ignored. A part that is not a number
        // becomes 0 and then fails the 100..20000 by 60..20000 bounds.
        const QSize size(wh[0].toInt(), wh[1].toInt());
        if (size.width() >= 100 && size.height() >= 60 && size.width() <= 20000 && size.height() <= 20000) {
            const QRect available =
                QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
            // The size is capped to the primary screen's available area, whichever screen the
            // dialog ends up on.
            dialog.resize(available.isEmpty() ? size : size.boundedTo(available.size()));
        }
    }
    // iniPath and key are captured by value and the dialog by reference. The size is written on
    // every finish, whether accepted or rejected.
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog, iniPath, key] {
        // A size that cannot be written is simply not remembered.
        (void)ProfileFile(iniPath).writeString(
            kDialogSection, key, QStringLiteral("%1,%2").arg(dialog.width()).arg(dialog.height()).toStdString());
    });
}

// The size at construction becomes the minimum and the base for every later offset. The filter is
// a child of the dialog and is deleted with it.
CGrowingLayout::CGrowingLayout(QWidget &dialog) : QObject(&dialog), dialog_(dialog), base_(dialog.size()) {
    dialog.setMinimumSize(base_);
    dialog.installEventFilter(this);
}

// The widget's geometry is taken at this call, so widgets must already be placed. Any later move
// is overwritten at the next resize.
void CGrowingLayout::add(QWidget *w, int edges) { entries_.push_back({w, w->geometry(), edges}); }

bool CGrowingLayout::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &dialog_ && event->type() == QEvent::Resize) {
        // For example, a dialog with base 318 x 210 resized to 418 x 260 gives dx 100 and dy 50. A
        // Width widget 288 wide becomes 388, and a FollowRight button at x 155 moves to x 255.
        const int dx = std::max(0, dialog_.width() - base_.width());
        const int dy = std::max(0, dialog_.height() - base_.height());
        for (const Entry &e : entries_) {
            QRect r = e.base;
            if (e.edges & FollowRight)
                r.translate(dx, 0);
            if (e.edges & FollowBottom)
                r.translate(0, dy);
            if (e.edges & Width)
                r.setWidth(r.width() + dx);
            if (e.edges & Height)
                r.setHeight(r.height() + dy);
            e.widget->setGeometry(r);
        }
    }
    // The resize is not consumed, so the dialog still handles it normally.
    return QObject::eventFilter(watched, event);
}

} // namespace grix::gui
