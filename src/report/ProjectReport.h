#pragma once
// The commissioning report of a project: header and settings, navigation
// diagram, every picture drawn dot for dot with its organs numbered, a table
// per picture, the cross-reference, the alarm list, the ration settings, the
// lint findings and the space budget. One self-contained HTML file (images
// as data: URIs), or a PDF of the same content.
#include "core/Result.h"
#include "core/compiler/Compiler.h"
#include "core/model/Project.h"
#include "report/NavigationDiagram.h"
#include "report/PictureImages.h"
#include "report/ReportBlocks.h"

#include <QImage>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace grix::report {

// Needs a QGuiApplication (fonts); grix-cli runs one on the offscreen platform.
class CProjectReport {
public:
    // `title` names the project in the heading (its file name).
    CProjectReport(const CProject &project, const CompileOptions &options, std::string title);

    // UTF-8 HTML with every image embedded as a data: URI.
    std::string html() const;
    Status writeHtml(const std::string &path) const;
    // A4 PDF of the same blocks, laid out page by page: headings stay with
    // what follows, rows and diagram boxes are never cut, no page is blank.
    // `layout`, when given, receives where everything went on the pages.
    Status writePdf(const std::string &path, PageLayout *layout = nullptr) const;

    const PictureImages &pictures() const { return pictures_; }
    // The content both forms show, in order.
    std::vector<ReportBlock> blocks() const;

private:
    const CProject &project_;
    CompileOptions options_;
    std::string title_;
    PictureImages pictures_;
    NavigationDiagram diagram_;
    std::vector<std::string> lintLines_;
};

} // namespace grix::report
