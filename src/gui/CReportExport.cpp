/*
 * Writes the open project's report to an HTML or PDF file when the build defines GRIX_WITH_REPORT;
 * otherwise the two functions report no support and write nothing. exportReport commits edits and
 * asks for a file through the document's prompter. It then builds compile options from the style
 * data, the device index and an optional system library item, and writes the report from a
 * committed copy of the project. Each failure is shown through the prompter and yields an empty
 * result.
 */
#include "gui/CReportExport.h"

#include "core/app/ProgramFiles.h"
#include "core/compiler/Compiler.h"
#include "core/libraries/SystemLibrary.h"
#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef GRIX_WITH_REPORT
#include "report/ProjectReport.h"
#endif

namespace grix::gui {

#ifdef GRIX_WITH_REPORT

bool reportAvailable() { return true; }

namespace {

QString reportFilter() { return QStringLiteral("HTML 报告 (*.html);;PDF 报告 (*.pdf)"); }

// The compile the download window would make: its styles, its device and
// the system library item chosen there.
Result<CompileOptions> downloadWindowOptions(const CGRIXDoc &doc) {
    CompileOptions options;
    // Style data comes from the program directory; if it fails to load, its message becomes the
    // failure.
    auto styles = loadStyleData(doc.paths().programDir);
    if (!styles)
        return Result<CompileOptions>::failure(styles.message());
    options.styles = std::move(*styles);
    options.deviceIndex = doc.deviceIndex;
    const GrixSettings settings(doc.paths().iniPath);
    // System glyph sets are loaded only when the library file exists and the settings mark it as
    // used; otherwise systemGlyphs keeps its default.
    if (fileExists(doc.paths().systemLibPath) && settings.systemLibraryUsed() != 0) {
        auto sets = std::make_shared<SystemGlyphSets>();
        if (Status st = loadSystemItem(doc.paths().systemLibPath, settings.systemLibraryIndex(), *sets); !st)
            return Result<CompileOptions>::failure(st.message());
        options.systemGlyphs = sets;
    }
    return options;
}

} // namespace

QString exportReport(CGRIXDoc &doc, QWidget *window) {
    doc.commitEdits();
    // Only the file-name part of the project path is used, decoded with Qt's local file-name
    // encoding; an empty project path gives an empty name.
    const QString projectFile = QFileInfo(QFile::decodeName(QByteArray::fromStdString(doc.projectPath))).fileName();
    // completeBaseName drops only the last extension, so "a.b.prj" suggests "a.b.html".
    const QString initial =
        projectFile.isEmpty() ? QString() : QFileInfo(projectFile).completeBaseName() + QStringLiteral(".html");
    QString chosen = doc.prompter().saveFileName(window, QStringLiteral("导出报告"), initial, reportFilter());
    if (chosen.isEmpty())
        return {};
    // "out.PDF" writes a PDF and ".htm" is kept as given, but "out.txt" becomes "out.txt.html" and
    // is written as HTML.
    const bool pdf = chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    if (!pdf && !chosen.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) &&
        !chosen.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".html");
    // The options are built after the file is chosen, so a style or library error appears only
    // after the save dialog.
    auto options = downloadWindowOptions(doc);
    if (!options) {
        doc.prompter().tell(window, QString::fromStdString(options.message()));
        return {};
    }
    // The report compiles a copy: the picture being edited keeps its selection.
    CProject copy = doc.project();
    copy.commitPicture();
    // An unnamed project is titled "未命名".
    const std::string title = projectFile.isEmpty() ? std::string("未命名") : projectFile.toStdString();
    const report::CProjectReport report(copy, *options, title);
    const std::string path = QFile::encodeName(chosen).toStdString();
    const Status st = pdf ? report.writePdf(path) : report.writeHtml(path);
    if (!st) {
        doc.prompter().tell(window, QString::fromStdString(st.message()));
        return {};
    }
    // The returned path includes any ".html" that was appended.
    return chosen;
}

#else

bool reportAvailable() { return false; }

QString exportReport(CGRIXDoc &, QWidget *) { return {}; }

#endif

} // namespace grix::gui
