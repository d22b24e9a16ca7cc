// grix-glyphsheet OUT.png SCALE FONT WxH LINE [FONT WxH LINE ...]
//
// Draws each LINE (UTF-8) as the panel draws it at that face and size, one
// line under the other with a two-dot gap, magnified SCALE times. A line of
// digits, points, "-" and spaces only is a number as a data display shows
// it (a digit followed by "." is one glyph); any other line is a text, each
// character in its own cell. Grey lines
// mark the cell edges.
#include "core/compiler/GlyphPainter.h"
#include "core/panel/PanelRenderer.h"
#include "core/text/Gbk.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace grix;

namespace {

struct Line {
    int font = 0, width = 8, height = 16;
    std::string gbk;
};

// The cells of a line: a digit with a point is one cell of the font width.
std::vector<std::string> cellsOf(const std::string &gbkText) {
    const bool number = gbkText.find_first_not_of("0123456789.- ") == std::string::npos;
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < gbkText.size();) {
        const auto c = static_cast<unsigned char>(gbkText[i]);
        std::size_t n = isGbkLeadByte(c) && i + 1 < gbkText.size() ? 2 : 1;
        if (number && c >= '0' && c <= '9' && i + 1 < gbkText.size() && gbkText[i + 1] == '.')
            n = 2;
        cells.push_back(gbkText.substr(i, n));
        i += n;
    }
    return cells;
}

int cellWidth(const std::string &cell, int width) { return cell.size() == 2 && cell[1] != '.' ? 2 * width : width; }

} // namespace

int main(int argc, char **argv) {
    if (argc < 6 || (argc - 3) % 3 != 0) {
        std::fprintf(stderr, "usage: grix-glyphsheet OUT.png SCALE FONT WxH LINE [FONT WxH LINE ...]\n");
        return 2;
    }
    const int scale = std::stoi(argv[2]);
    std::vector<Line> lines;
    for (int a = 3; a + 2 < argc; a += 3) {
        Line l;
        l.font = std::stoi(argv[a]);
        if (std::sscanf(argv[a + 1], "%dx%d", &l.width, &l.height) != 2) {
            std::fprintf(stderr, "bad size %s\n", argv[a + 1]);
            return 2;
        }
        l.gbk = gbk(argv[a + 2]);
        lines.push_back(l);
    }
    int width = 0, height = 0;
    for (const Line &l : lines) {
        int w = 0;
        for (const auto &c : cellsOf(l.gbk))
            w += cellWidth(c, l.width);
        width = std::max(width, w + 2);
        height += l.height + 2;
    }
    DotCanvas sheet(width, height);
    StyleData styles;
    StyleSizeTable sizes;
    CGlyphTables tables(1, sizes, nullptr);
    CFontRasterizer fonts;
    CGlyphPainter painter(styles, tables, fonts);
    int top = 1;
    for (const Line &l : lines) {
        int x = 1;
        for (const auto &c : cellsOf(l.gbk)) {
            const int w = cellWidth(c, l.width);
            DotCanvas cell = painter.paint(c, l.font, w, l.height);
            for (int y = 0; y < cell.height; ++y)
                for (int cx = 0; cx < cell.width; ++cx)
                    if (cell.ink(cx, y))
                        sheet.set(x + cx, top + y);
            x += w;
        }
        top += l.height + 2;
    }
    const std::string png = encodePng(sheet, scale, true);
    std::ofstream(argv[1], std::ios::binary) << png;
    return 0;
}
