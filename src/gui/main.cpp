// The editor program.
#include "gui/CGRIXApp.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("GRIX"));
    grix::gui::CGRIXApp app;
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (int rc = app.initInstance(arguments); rc != 0)
        return rc;
    return QApplication::exec();
}
