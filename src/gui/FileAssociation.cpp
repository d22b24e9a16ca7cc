/*
 * Registers ".grix" projects with the user's desktop: a MIME package, a desktop entry whose Exec
 * value comes from desktopExecLine, and a 64-pixel icon, all under the given data directory, after
 * which the desktop's cache tools are started. registerFileTypeCommand supplies the standard data
 * location and the running program's path, then turns the result into a message and an exit code.
 */
#include "gui/FileAssociation.h"

#include "gui/CommandIcons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace grix::gui {

namespace {
// Missing parent directories are created first. QSaveFile writes to a temporary file and only
// commit() replaces the target, so a failed write leaves any earlier file as it was.
bool writeText(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

// A tool that cannot be found is skipped without a word. startDetached does not wait for it, so
// what the tool does never affects the returned result.
void runTool(const char *tool, const QString &dir) {
    const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (!exe.isEmpty())
        QProcess::startDetached(exe, {dir}); // arguments, never a shell line
}
} // namespace

// Backslash-escapes the double quote, backtick, dollar and backslash characters, wraps the result
// in double quotes and adds the single-file placeholder. For example, /opt/a$b/grix becomes
// "/opt/a\$b/grix" %f, and 50%/grix becomes "50%%/grix" %f.
QString desktopExecLine(const QString &program) {
    QString quoted;
    for (QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // A literal percent sign is doubled in Exec values.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QStringLiteral("\" %f");
}

bool writeFileTypeFiles(const QString &dataHome, const QString &program) {
    const QByteArray mime = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                            "  <mime-type type=\"application/x-grix\">\n"
                            "    <comment>GRIX工程文件</comment>\n"
                            "    <icon name=\"grix\"/>\n"
                            "    <glob pattern=\"*.grix\" case-sensitive=\"false\"/>\n"
                            "  </mime-type>\n"
                            "</mime-info>\n";
    const QByteArray desktop = QByteArray("[Desktop Entry]\nType=Application\nName=GRIX\n") +
                               "Name[zh_CN]=ZUNTE字符屏画面编辑器\n" + "Exec=" + desktopExecLine(program).toUtf8() +
                               "\nIcon=grix\nTerminal=false\nCategories=Development;Engineering;\n"
                               "MimeType=application/x-grix;\nStartupWMClass=GRIX\n";
    // Earlier builds registered under other names; one type and one entry only,
    // named like the installed entry so the window finds it.
    QFile::remove(dataHome + QStringLiteral("/mime/packages/x-grixfile.xml"));
    // A file that does not exist is not an error here; the results of both removals are ignored.
    QFile::remove(dataHome + QStringLiteral("/applications/grix.desktop"));
    bool ok = writeText(dataHome + QStringLiteral("/mime/packages/x-grix.xml"), mime);
    // The desktop entry is written even when the MIME package failed, because `ok` sits to the
    // right of &&. The result is true only when both were written.
    ok = writeText(dataHome + QStringLiteral("/applications/") + QLatin1String(kDesktopFileName) +
                       QStringLiteral(".desktop"),
                   desktop) &&
         ok;
    const QString iconPath = dataHome + QStringLiteral("/icons/hicolor/64x64/apps/grix.png");
    QDir().mkpath(QFileInfo(iconPath).absolutePath());
    // The icon's directory and save results do not count toward the returned value.
    programIcon().pixmap(64, 64).save(iconPath, "PNG");
    runTool("update-mime-database", dataHome + QStringLiteral("/mime"));
    runTool("update-desktop-database", dataHome + QStringLiteral("/applications"));
    return ok;
}

// Failure prints the data directory to stderr and returns 1. Success prints the program and the
// directory to stdout and returns 0.
int registerFileTypeCommand() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString program = QCoreApplication::applicationFilePath();
    if (!writeFileTypeFiles(dataHome, program)) {
        std::fprintf(stderr, "grix: could not write the file type and desktop entry into %s\n",
                     qPrintable(QDir::toNativeSeparators(dataHome)));
        return 1;
    }
    std::printf(".grix files now open with %s (desktop entry and MIME type in %s)\n", qPrintable(program),
                qPrintable(dataHome));
    return 0;
}

} // namespace grix::gui
