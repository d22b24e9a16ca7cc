#pragma once
// The report as a flow of blocks (headings, paragraphs, tables, images ...),
// written once and shown two ways: as HTML, and laid out page by page into a
// PDF, where headings stay with what follows them, nothing wider or taller
// than a page is cut and no page is left blank.
#include "report/NavigationDiagram.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <string>
#include <vector>

class QPagedPaintDevice;

namespace grix::report {

struct ReportBlock {
    enum class Kind { Heading, Paragraph, Preformatted, List, Table, Image, Diagram, Html };
    Kind kind = Kind::Paragraph;
    int level = 1;                              // heading level
    std::string id;                             // heading anchor
    std::string cls;                            // class of the paragraph, list, table, image; "error" shows red
    std::string text;                           // heading, paragraph and preformatted text; raw HTML for Kind::Html
    std::string itemCls;                        // class of every list item
    std::vector<std::string> items;             // list items
    std::string attributes;                     // further table attributes: " data-picture=\"1\""
    std::vector<std::string> header;            // table header cells (none: no header row)
    std::vector<std::vector<std::string>> rows; // table cells
    QString imageName;                          // "picture-1.png"
    QImage image;                               // image blocks
    const NavigationDiagram *diagram = nullptr; // the diagram block
};

// Escaped for HTML text and attribute values.
std::string htmlEscape(std::string_view s);
// One table row of escaped cells.
std::string htmlRow(const std::vector<std::string> &cells, const char *tag = "td");
// The blocks as the body of an HTML page; images as data: URIs.
std::string blocksToHtml(const std::vector<ReportBlock> &blocks);
// Where the page layout put each piece of a block (a line, a row, an image,
// a slice of the diagram), in the page's paint area.
struct PlacedPiece {
    int page = 0;          // 0-based
    std::size_t block = 0; // index into the blocks
    QRectF rect;
    QRectF source; // diagram slices: the part of the diagram shown
};
struct PageLayout {
    QSizeF area; // paint area of a page
    int pages = 0;
    std::vector<PlacedPiece> pieces;
};

// The blocks laid out on the pages of `device`; false when painting could
// not start. `layout`, when given, receives where everything went.
bool blocksToPages(const std::vector<ReportBlock> &blocks, QPagedPaintDevice &device, PageLayout *layout = nullptr);

} // namespace grix::report
