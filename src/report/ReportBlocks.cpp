/*
 * Turns a list of ReportBlock values into two renderings that share one block order. blocksToHtml
 * builds an HTML body string block by block, escaping text and embedding images as base64 PNG data
 * URIs. blocksToPages paints the same blocks through CPageFlow, which keeps a vertical cursor on
 * the current page. Before each piece it calls room(), which starts a new page only when the piece
 * would overflow a page that already holds something. Each drawn piece can be recorded in an
 * optional PageLayout with its page, block index and rectangle; the painter is owned by
 * blocksToPages for one render pass.
 */
#include "report/ReportBlocks.h"

#include "report/ReportFont.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace grix::report {

// Replaces only the four characters listed, one byte at a time, so multi-byte UTF-8 passes through
// unchanged; "a<b" becomes "a&lt;b".
std::string htmlEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Each cell is escaped and wrapped in the given tag, so one helper makes both "th" header rows and
// "td" body rows; an empty cell list yields "<tr></tr>".
std::string htmlRow(const std::vector<std::string> &cells, const char *tag) {
    std::string out = "<tr>";
    for (const std::string &c : cells)
        out += std::string("<") + tag + ">" + htmlEscape(c) + "</" + tag + ">";
    return out + "</tr>\n";
}

namespace {

constexpr int kFastPng = 80; // Qt's PNG quality 80: zlib level 1

// An empty class gives no attribute at all rather than class="", and the leading space lets
// callers append the result straight after a tag name.
std::string classAttribute(const std::string &cls) { return cls.empty() ? "" : " class=\"" + cls + "\""; }

// The PNG is written into an in-memory buffer and then base64-encoded inline; width and height are
// the image's own pixel size and the alt text is the escaped image name.
std::string imageHtml(const ReportBlock &b) {
    QByteArray png;
    QBuffer buffer(&png);
    // QImage::save writes through the QIODevice, so the buffer must be open for writing first.
    buffer.open(QIODevice::WriteOnly);
    // A picture has a handful of flat colours: as a palette image at zlib
    // level 1 it is written in an eighth of the time, at about the same size.
    b.image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
        .save(&buffer, "PNG", kFastPng);
    return "<img class=\"" + b.cls + "\" alt=\"" + htmlEscape(b.imageName.toStdString()) + "\" width=\"" +
           std::to_string(b.image.width()) + "\" height=\"" + std::to_string(b.image.height()) +
           "\" src=\"data:image/png;base64," + png.toBase64().toStdString() + "\"/>\n";
}

} // namespace

// Blocks are emitted in order with no surrounding document, so the caller supplies head and body;
// Kind::Html text is copied unescaped while every other text goes through htmlEscape.
std::string blocksToHtml(const std::vector<ReportBlock> &blocks) {
    std::string h;
    for (const ReportBlock &b : blocks) {
        switch (b.kind) {
        case ReportBlock::Kind::Heading: {
            // The level is used as given, so level 2 gives "h2"; the id attribute appears only
            // when an anchor is set.
            const std::string tag = "h" + std::to_string(b.level);
            h += "<" + tag + (b.id.empty() ? "" : " id=\"" + b.id + "\"") + ">" + htmlEscape(b.text) + "</" + tag +
                 ">\n";
            break;
        }
        case ReportBlock::Kind::Paragraph:
            h += "<p" + classAttribute(b.cls) + ">" + htmlEscape(b.text) + "</p>\n";
            break;
        case ReportBlock::Kind::Preformatted:
            h += "<pre" + classAttribute(b.cls) + ">" + htmlEscape(b.text) + "</pre>\n";
            break;
        case ReportBlock::Kind::List:
            h += "<ul" + classAttribute(b.cls) + ">\n";
            for (const std::string &item : b.items)
                h += "<li" + classAttribute(b.itemCls) + ">" + htmlEscape(item) + "</li>\n";
            h += "</ul>\n";
            break;
        case ReportBlock::Kind::Table:
            // attributes is appended verbatim after the class, so it must carry its own leading
            // space.
            h += "<table" + classAttribute(b.cls) + b.attributes + ">\n";
            if (!b.header.empty())
                h += htmlRow(b.header, "th");
            for (const auto &r : b.rows)
                h += htmlRow(r);
            h += "</table>\n";
            break;
        case ReportBlock::Kind::Image:
            h += imageHtml(b);
            break;
        case ReportBlock::Kind::Diagram:
            // Diagram blocks are dereferenced here, so they must carry a non-null diagram pointer.
            h += diagramSvg(*b.diagram);
            break;
        case ReportBlock::Kind::Html:
            h += b.text;
            break;
        }
    }
    return h;
}

namespace {

const QColor kText(0x22, 0x22, 0x22);
const QColor kError(0xb0, 0x00, 0x20);
const QColor kHeaderFill(0xe8, 0xec, 0xf0);
const QColor kRule(0xaa, 0xaa, 0xaa);
// kPad is the inner padding on each side of a table cell; kGap is the vertical spacing unit
// between pieces.
constexpr double kPad = 3;
constexpr double kGap = 6;

// A substring test, so any class containing "error" is drawn in the error colour.
bool isError(const std::string &cls) { return cls.find("error") != std::string::npos; }

// Lays blocks out top to bottom, starting a page only when the next piece
// does not fit and the page already holds something.
class CPageFlow {
public:
    // The page size is read once from the painter's viewport; every later position is in those
    // units, starting at y 0 on each page.
    CPageFlow(QPagedPaintDevice &device, QPainter &painter, PageLayout *layout)
        : device_(device), p_(painter), layout_(layout) {
        const QRect area = p_.viewport();
        width_ = area.width();
        height_ = area.height();
        if (layout_)
            layout_->area = QSizeF(width_, height_);
        body_ = reportFont(12);
        p_.setFont(body_);
    }

    // block_ is set before each block is drawn so placed() tags its pieces with the block index;
    // Html blocks draw nothing on pages.
    void render(const std::vector<ReportBlock> &blocks) {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const ReportBlock &b = blocks[i];
            block_ = i;
            switch (b.kind) {
            case ReportBlock::Kind::Heading:
                heading(b, keepHeight(blocks, i + 1));
                break;
            case ReportBlock::Kind::Paragraph:
                paragraph(b.text, b.cls);
                break;
            case ReportBlock::Kind::Preformatted:
                preformatted(b);
                break;
            case ReportBlock::Kind::List:
                for (const std::string &item : b.items)
                    paragraph("• " + item, b.itemCls.empty() ? b.cls : b.itemCls);
                break;
            case ReportBlock::Kind::Table:
                table(b);
                break;
            case ReportBlock::Kind::Image:
                image(b.image);
                break;
            case ReportBlock::Kind::Diagram:
                diagram(*b.diagram);
                break;
            case ReportBlock::Kind::Html:
                break;
            }
        }
        // page_ is 0-based, so even an empty block list reports one page.
        if (layout_)
            layout_->pages = page_ + 1;
    }

private:
    QPagedPaintDevice &device_;
    QPainter &p_;
    PageLayout *layout_;
    int page_ = 0;
    std::size_t block_ = 0;
    QFont body_;
    double width_ = 0;
    double height_ = 0;
    double y_ = 0;
    bool used_ = false; // the page holds something

    // Height still free below the cursor on the current page.
    double left() const { return height_ - y_; }

    // Every drawn piece passes through here, which also marks the page as used so the next
    // overflow starts a new page; source stays empty except for diagram slices.
    void placed(const QRectF &rect, const QRectF &source = {}) {
        if (layout_)
            layout_->pieces.push_back({page_, block_, rect, source});
        used_ = true;
    }

    // A piece that fits, or any piece on an empty page, stays here; so something taller than a
    // page is drawn overflowing on a fresh page instead of looping. With height 800, y 700 and a
    // used page, h 150 breaks the page.
    void room(double h) {
        if (y_ + h <= height_ || !used_)
            return;
        device_.newPage();
        ++page_;
        y_ = 0;
        used_ = false;
    }

    QFont headingFont(int level) const {
        QFont f = body_;
        f.setBold(true);
        // Level 1 is 22 px, level 2 is 17 px, and level 3 and deeper all use 14 px.
        f.setPixelSize(level == 1 ? 22 : level == 2 ? 17 : 14);
        return f;
    }

    // The 1e6-tall box lets the text wrap freely at the given width, breaking inside long words,
    // so the returned height is the full wrapped height.
    double textHeight(const std::string &text, const QFont &font, double width) const {
        const QFontMetricsF m(font);
        return m
            .boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere,
                          QString::fromStdString(text))
            .height();
    }

    // What must share the page with a heading: the first piece of the next
    // block (and of the one after, for a heading right below a heading).
    double keepHeight(const std::vector<ReportBlock> &blocks, std::size_t next) const {
        // Past the last block nothing has to follow. A heading adds its own height and recurses,
        // so a chain of headings is kept together; Html draws nothing, so it is skipped to the
        // block after it.
        if (next >= blocks.size())
            return 0;
        const ReportBlock &b = blocks[next];
        switch (b.kind) {
        case ReportBlock::Kind::Heading:
            return textHeight(b.text, headingFont(b.level), width_) + kGap * 2 + keepHeight(blocks, next + 1);
        case ReportBlock::Kind::Paragraph:
            return textHeight(b.text, body_, width_) + kGap;
        case ReportBlock::Kind::List:
        case ReportBlock::Kind::Preformatted:
            return QFontMetricsF(body_).height() * 2;
        case ReportBlock::Kind::Table:
            // Room for one body row, or for the header row plus one body row.
            return (QFontMetricsF(body_).height() + 2 * kPad) * (b.header.empty() ? 1 : 2);
        case ReportBlock::Kind::Image: {
            const QSizeF s = fitted(b.image.size());
            return s.height() + kGap;
        }
        case ReportBlock::Kind::Diagram:
            // Capped at a third of the page, because a diagram can be cut between box rows and
            // need not start whole.
            return std::min(height_ / 3, b.diagram->height * std::min(1.0, width_ / std::max(1.0, b.diagram->width)));
        case ReportBlock::Kind::Html:
            return keepHeight(blocks, next + 1);
        }
        return 0;
    }

    void heading(const ReportBlock &b, double keep) {
        const QFont f = headingFont(b.level);
        const double h = textHeight(b.text, f, width_);
        // room() runs before the gap is added, so on a fresh page used_ is false and the heading
        // sits at the very top.
        room(h + kGap * 2 + keep);
        y_ += used_ ? kGap * 2 : 0;
        p_.setFont(f);
        p_.setPen(kText);
        p_.drawText(QRectF(0, y_, width_, h), Qt::TextWordWrap | Qt::TextWrapAnywhere, QString::fromStdString(b.text));
        placed(QRectF(0, y_, width_, h));
        y_ += h;
        // Only levels 1 and 2 get a rule, which takes 3 units below the text.
        if (b.level <= 2) {
            p_.setPen(QPen(QColor(0x88, 0x88, 0x88), 1));
            p_.drawLine(QPointF(0, y_ + 1), QPointF(width_, y_ + 1));
            y_ += 3;
        }
        y_ += kGap / 2;
        p_.setFont(body_);
        used_ = true;
    }

    // A paragraph is one piece and is never split; one taller than a page overflows a fresh page.
    void paragraph(const std::string &text, const std::string &cls) {
        const double h = textHeight(text, body_, width_);
        room(h);
        p_.setPen(isError(cls) ? kError : kText);
        p_.drawText(QRectF(0, y_, width_, h), Qt::TextWordWrap | Qt::TextWrapAnywhere, QString::fromStdString(text));
        placed(QRectF(0, y_, width_, h));
        y_ += h + kGap / 2;
    }

    // Each line is placed as its own piece, so a long block can break between lines; a trailing
    // '\r' is dropped for CRLF text, and empty lines still take one line height.
    void preformatted(const ReportBlock &b) {
        QFont mono = body_;
        mono.setFamily("monospace");
        p_.setFont(mono);
        p_.setPen(isError(b.cls) ? kError : kText);
        const double line = QFontMetricsF(mono).height();
        std::size_t at = 0;
        while (at < b.text.size()) {
            std::size_t end = b.text.find('\n', at);
            if (end == std::string::npos)
                end = b.text.size();
            std::string text = b.text.substr(at, end - at);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            const double h = std::max(line, textHeight(text, mono, width_));
            room(h);
            p_.drawText(QRectF(0, y_, width_, h), Qt::TextWordWrap | Qt::TextWrapAnywhere,
                        QString::fromStdString(text));
            placed(QRectF(0, y_, width_, h));
            y_ += h;
            // Stepping past the '\n' means text ending in a newline adds no extra empty line;
            // empty text draws nothing but still adds the gap below.
            at = end + 1;
        }
        y_ += kGap;
        p_.setFont(body_);
    }

    // Rows may have more cells than the header, so the column count is the longest of all; each
    // column starts as its widest cell's advance plus padding on both sides plus 1.
    std::vector<double> columnWidths(const ReportBlock &b) const {
        const QFontMetricsF m(body_);
        std::size_t columns = b.header.size();
        for (const auto &r : b.rows)
            columns = std::max(columns, r.size());
        std::vector<double> w(columns, 0);
        auto measure = [&](const std::vector<std::string> &cells) {
            for (std::size_t c = 0; c < cells.size(); ++c)
                w[c] = std::max(w[c], m.horizontalAdvance(QString::fromStdString(cells[c])) + 2 * kPad + 1);
        };
        measure(b.header);
        for (const auto &r : b.rows)
            measure(r);
        double total = 0;
        for (double x : w)
            total += x;
        // Too wide: the widest columns give up room (and wrap) until it fits.
        while (total > width_ && columns > 0) {
            auto widest = std::max_element(w.begin(), w.end());
            // The comparator treats values equal to the widest as 0, so this finds the largest
            // width below it, or 0 when several columns tie for widest.
            const double second = columns > 1
                                      ? *std::max_element(w.begin(), w.end(),
                                                          [&](double a, double c) {
                                                              return (a == *widest ? 0 : a) < (c == *widest ? 0 : c);
                                                          })
                                      : 0;
            // The widest never drops below the second widest or 40, and always loses at least 1 so
            // the loop advances.
            const double cut = std::max(1.0, std::min(total - width_, *widest - std::max(second, 40.0)));
            // When the widest cannot give up enough while keeping 40, every column is scaled by
            // page width over total and the loop stops.
            if (*widest - cut < 40) {
                const double scale = width_ / total;
                for (double &x : w)
                    x *= scale;
                break;
            }
            *widest -= cut;
            total -= cut;
        }
        return w;
    }

    // The tallest wrapped cell, at least one line, plus padding top and bottom; cells beyond the
    // column count are ignored.
    double rowHeight(const std::vector<std::string> &cells, const std::vector<double> &w) const {
        double h = QFontMetricsF(body_).height();
        for (std::size_t c = 0; c < cells.size() && c < w.size(); ++c)
            h = std::max(h, textHeight(cells[c], body_, w[c] - 2 * kPad));
        return h + 2 * kPad;
    }

    void drawRow(const std::vector<std::string> &cells, const std::vector<double> &w, double h, bool head) {
        double x = 0;
        // Every column gets a frame even when the row has fewer cells, keeping the grid
        // rectangular; the rule pen is set again per cell because the text pen replaces it.
        for (std::size_t c = 0; c < w.size(); ++c) {
            const QRectF cell(x, y_, w[c], h);
            if (head)
                p_.fillRect(cell, kHeaderFill);
            p_.setPen(QPen(kRule, 0.8));
            p_.drawRect(cell);
            if (c < cells.size()) {
                p_.setPen(kText);
                p_.drawText(cell.adjusted(kPad, kPad, -kPad, -kPad),
                            Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop,
                            QString::fromStdString(cells[c]));
            }
            x += w[c];
        }
        // The whole row is recorded as one piece.
        placed(QRectF(0, y_, x, h));
        y_ += h;
    }

    // Rows never split; the header row comes again on every page the table
    // continues on.
    void table(const ReportBlock &b) {
        const std::vector<double> w = columnWidths(b);
        const double headH = b.header.empty() ? 0 : rowHeight(b.header, w);
        auto head = [&] {
            if (headH <= 0)
                return;
            QFont bold = body_;
            bold.setBold(true);
            p_.setFont(bold);
            drawRow(b.header, w, headH, true);
            p_.setFont(body_);
        };
        bool headDrawn = false;
        for (const auto &cells : b.rows) {
            const double h = rowHeight(cells, w);
            // The first row needs room for the header too, so a header is never left alone at the
            // foot of a page.
            const double need = h + (headDrawn ? 0 : headH);
            // Computed before room(), which resets y_ and used_; it tells whether room() is about
            // to start a page, so the header is drawn again there.
            const bool breaks = y_ + need > height_ && used_;
            room(need);
            if (!headDrawn || breaks)
                head();
            headDrawn = true;
            drawRow(cells, w, h, false);
            used_ = true;
        }
        // A table with a header but no rows still shows its header.
        if (!headDrawn) {
            room(headH);
            head();
            used_ = true;
        }
        y_ += kGap;
    }

    // First scales down to the page width, never up, then further if still taller than the page.
    // On an 800 by 1000 page, 1600x1200 becomes 800x600, while 400x2000 becomes 200x1000.
    QSizeF fitted(QSize s) const {
        double scale = std::min(1.0, width_ / std::max(1, s.width()));
        scale = std::min(scale, height_ / std::max(1.0, s.height() * scale) * scale);
        return {s.width() * scale, s.height() * scale};
    }

    // Images are one piece and never split.
    void image(const QImage &img) {
        const QSizeF s = fitted(img.size());
        room(s.height());
        p_.drawImage(QRectF(QPointF(0, y_), s), img);
        placed(QRectF(QPointF(0, y_), s));
        y_ += s.height() + kGap;
    }

    // Scaled to the page's width; a diagram taller than what is left is cut
    // only between rows of boxes, never through one.
    void diagram(const NavigationDiagram &d) {
        // The whole diagram is rendered once, and each slice is drawn from it through a source
        // rectangle.
        const QImage full = diagramImage(d);
        const double scale = std::min(1.0, width_ / std::max(1.0, d.width));
        std::vector<std::pair<double, double>> spans; // box tops and bottoms, unscaled
        for (const DiagramNode &n : d.nodes)
            spans.emplace_back(n.box.top(), n.box.bottom());
        // True when y lies strictly inside no box, so a line on a box's top or bottom edge is a
        // valid cut.
        auto cuts = [&](double y) {
            return std::none_of(spans.begin(), spans.end(), [y](const auto &s) { return s.first < y && y < s.second; });
        };
        double top = 0;
        while (top < d.height) {
            // How much of the diagram fits in the remaining space, in unscaled units: 300 left at
            // scale 0.5 allows 600.
            double limit = top + left() / scale;
            if (limit >= d.height) {
                limit = d.height;
            } else {
                double cut = limit;
                // Walks up one unit at a time to the first line that crosses no box.
                while (cut > top && !cuts(cut))
                    cut -= 1;
                // With no usable cut, a used page is abandoned (height_+1 always exceeds the page)
                // and the slice retried on a full page; on an empty page the box is cut at the
                // limit.
                if (cut <= top + 1) {
                    if (used_) { // start on a fresh page and try again
                        room(height_ + 1);
                        continue;
                    }
                    cut = limit; // a box taller than a page: nothing better
                }
                limit = cut;
            }
            const QRectF source(0, top, d.width, limit - top);
            const QRectF target(0, y_, d.width * scale, (limit - top) * scale);
            p_.drawImage(target, full, source);
            placed(target, source);
            y_ += target.height();
            top = limit;
            // Every further slice starts on a new page.
            if (top < d.height)
                room(height_ + 1);
        }
        y_ += kGap;
    }
};

} // namespace

// Returns false without drawing when painting cannot begin; otherwise the result of ending the
// painter.
bool blocksToPages(const std::vector<ReportBlock> &blocks, QPagedPaintDevice &device, PageLayout *layout) {
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    CPageFlow flow(device, painter, layout);
    flow.render(blocks);
    return painter.end();
}

} // namespace grix::report
