#include "gui/CanvasPainter.h"

#include "core/libraries/Activation.h"
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "core/styles/StyleLibrary.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Gbk.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace grix::gui {

QStringList fontFamilies(int font) {
    switch (font) {
    case 1:
        return {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")};
    case 2:
        return {QStringLiteral("AR PL KaitiM GB"), QStringLiteral("AR PL UKai CN"),
                QStringLiteral("WenQuanYi Zen Hei")};
    case 3:
        return {QStringLiteral("AR PL KaitiM GB"), QStringLiteral("WenQuanYi Zen Hei")};
    default:
        return {QStringLiteral("AR PL SungtiL GB"), QStringLiteral("WenQuanYi Bitmap Song"),
                QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Zen Hei")};
    }
}

namespace {

int px(float v) { return static_cast<int>(v); }
int px(int dots, float scale) { return dotsToPixels(dots, scale); }

// Windows-style rectangle [l, r) x [t, b) filled.
void fill(QPainter &p, int l, int t, int r, int b, const QColor &c) {
    if (r > l && b > t)
        p.fillRect(QRect(l, t, r - l, b - t), c);
}

// Outline of [l, r) x [t, b) with the current pen, hollow.
void outline(QPainter &p, int l, int t, int r, int b) {
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(l, t, std::max(0, r - l - 1), std::max(0, b - t - 1)));
}

// A plain pen two pixels wide: round ends and joins.
QPen widePen() { return QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

QPen selectionPen() {
    QPen pen(Qt::black, 1);
    pen.setDashPattern({1, 1});
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// The organ's text font: height and width from its character size.
QFont organFont(std::string_view record, float scale) {
    const int h = std::max(1, px(getField(record, textAttr::charHeight), scale));
    const int w = std::max(1, px(getField(record, textAttr::charWidth), scale));
    QFont f;
    f.setFamilies(fontFamilies(getField(record, textAttr::font)));
    f.setPixelSize(h);
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    // The faces' single-byte characters are half an em wide; stretch to the
    // organ's character width.
    f.setStretch(std::clamp(w * 200 / h, 1, 4000));
    return f;
}

// Draws GBK text cell by cell: one width per single-byte character, two per
// double-byte one, so that the layout counts bytes as the panel does.
void drawCells(QPainter &p, std::string_view text, int x, int y, int cellWidth, int cellHeight, bool opaque,
               const QColor &ink) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = isGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        const int w = cellWidth * static_cast<int>(n);
        if (opaque)
            p.fillRect(QRect(x, y, w, cellHeight), Qt::white);
        p.setPen(ink);
        p.drawText(QRect(x, y, w, cellHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                   QString::fromStdString(gbkToUtf8Lossy(text.substr(i, n))));
        x += w;
        i += n;
    }
}

// A monochrome bitmap as an image stretched to trunc(w*scale) x trunc(h*scale).
QImage scaledBitmap(const Bitmap &b, float scale) {
    const int w = px(b.width, scale), h = px(b.height, scale);
    if (w <= 0 || h <= 0)
        return {};
    QImage mono(b.width, b.height, QImage::Format_Indexed8);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < b.height; ++y)
        std::copy_n(b.dots.data() + static_cast<std::ptrdiff_t>(y) * b.width, b.width, mono.scanLine(y));
    return mono.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32);
}

struct Ctx {
    QPainter &p;
    const CProject &project;
    const BitmapList &bitmaps;
    float scale;
    int spacing;
    // Each bitmap is scaled once per frame, however many organs show it.
    std::map<int, QImage> scaled;

    const QImage &image(int index) {
        auto it = scaled.find(index);
        if (it == scaled.end())
            it = scaled.emplace(index, scaledBitmap(bitmaps.at(index), scale)).first;
        return it->second;
    }
    void drawBitmap(int index, int x, int top, bool xorInk) {
        const QImage &img = image(index);
        if (img.isNull())
            return;
        if (!xorInk) {
            p.drawImage(x, top, img);
            return;
        }
        p.save();
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.drawImage(x, top, img);
        p.restore();
    }
};

// Info text layout of static and dynamic info.
void drawInfo(Ctx &c, std::string_view record, const std::string &text, const OrganRect &r, bool dynamic) {
    const float s = c.scale;
    const int attr = getField(record, textAttr::attr);
    const bool inverse = (attr & 0x7) != 0;
    const bool vector = (attr & textAttr::kVector) != 0;
    const int cw = getField(record, textAttr::charWidth), ch = getField(record, textAttr::charHeight);
    const int cellW = px(cw, s), cellH = px(ch, s);
    const int top = px(getField(record, organ::y), s);
    const int height = r.bottom - r.top;
    const int ty = top + height - cellH;
    int x = px(getField(record, organ::x), s);
    c.p.setFont(organFont(record, s));

    const std::vector<InfoPiece> pieces = splitInfoText(text.empty() ? std::string(" ") : text);
    std::size_t lastText = pieces.size();
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (!pieces[i].isBitmap)
            lastText = i;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const InfoPiece &piece = pieces[i];
        if (piece.isBitmap) {
            const int idx = c.bitmaps.find(piece.text);
            if (idx < 0) {
                x += px(kMissingBitmapDots, s);
                continue;
            }
            const Bitmap &b = c.bitmaps.at(idx);
            const int btop = top + height - static_cast<int>(std::floor(static_cast<float>(b.height) * s));
            c.drawBitmap(idx, x, btop, inverse);
            x += px(alignUp(b.width, c.spacing), s);
            continue;
        }
        if (piece.text.empty())
            continue;
        const int len = static_cast<int>(piece.text.size());
        if (inverse) {
            int boxW = len * cellW;
            if (vector && i == lastText && i + 1 == pieces.size())
                boxW = dynamic ? px(alignUp(static_cast<int>(text.size()) * cw, c.spacing), s) : r.right - r.left;
            fill(c.p, x, r.top, x + boxW, r.bottom, Qt::black);
            drawCells(c.p, piece.text, x, ty, cellW, cellH, false, Qt::white);
        } else {
            drawCells(c.p, piece.text, x, ty, cellW, cellH, true, Qt::black);
        }
        x += len * cellW;
    }
}

void drawDataDisplay(Ctx &c, std::string_view record) {
    const float s = c.scale;
    const int x = px(getField(record, organ::x), s), y = px(getField(record, organ::y), s);
    const int w = px(getField(record, textAttr::charWidth), s);
    const int h = px(getField(record, textAttr::charHeight), s);
    const int d = getField(record, dataDisplay::digits), k = getField(record, dataDisplay::decimals);
    const bool decimal = getField(record, dataDisplay::displayMode) == 0;
    std::string digits = std::string("1234567890").substr(0, static_cast<std::size_t>(std::clamp(d, 0, 10)));
    if (k != 0 && decimal && k == d)
        digits = "0" + digits;
    c.p.setFont(organFont(record, s));
    const bool minus = decimal && getField(record, dataDisplay::isSigned) == 1;
    drawCells(c.p, minus ? "-" : " ", x, y, w, h, true, Qt::black);
    drawCells(c.p, digits, x + w - w / 9, y, w, h, true, Qt::black);
    if (k != 0 && decimal) {
        const int dx = k != d ? x + (d - k + 1) * w - (w * 3) / 8 : x + (d - k + 2) * w - (w * 3) / 8;
        drawCells(c.p, ".", dx, y, w, h, false, Qt::black);
    }
}

// A key or lamp bitmap at the organ's x, standing on the bottom of its box.
const Bitmap *drawStanding(Ctx &c, std::string_view record, const std::string &name, const OrganRect &r) {
    const int idx = c.bitmaps.find(name);
    if (idx < 0)
        return nullptr;
    const Bitmap &b = c.bitmaps.at(idx);
    const int top = r.bottom - px(b.height, c.scale);
    c.drawBitmap(idx, px(getField(record, organ::x), c.scale), top, false);
    return &b;
}

void drawFunctionKey(Ctx &c, std::string_view record, const OrganRect &r) {
    const int hidden = getField(record, functionKey::hidden);
    if (hidden != 0 && hidden != 1)
        return;
    const int key = getField(record, functionKey::keyIndex);
    const int style = key >= 0 && key < kMaxKeys ? c.project.screen.keyStyle[static_cast<std::size_t>(key)] : 9999;
    const Bitmap *b = drawStanding(c, record, keyBitmapName(style), r);
    if (!b || hidden == 0)
        return;
    const int x = px(getField(record, organ::x), c.scale);
    const int w = px(b->width, c.scale), h = px(b->height, c.scale);
    const int top = r.bottom - h;
    c.p.setPen(QPen(Qt::white, 1));
    c.p.drawLine(x, top, x + w, top);
    c.p.drawLine(x, top, x + w, top + h);
    c.p.drawLine(x, top, x, top + h);
    for (int i = 0; i < w / 2; ++i)
        c.p.drawLine(x + 2 * i, top, x + 2 * i, top + h - 1);
    for (int i = 0; i < h / 2; ++i)
        c.p.drawLine(x, top + 2 * i, x + w - 1, top + 2 * i);
}

void drawBar(Ctx &c, std::string_view record) {
    const float s = c.scale;
    const int x = px(getField(record, organ::x), s), y = px(getField(record, organ::y), s);
    const int w = px(getField(record, graph::width), s), h = px(getField(record, graph::height), s);
    const int dir = getField(record, graph::direction);
    QPainter &p = c.p;
    fill(p, x, y, x + w, y + h, Qt::white);
    p.setPen(widePen());
    auto ticks = [&](bool horizontal, double q) {
        const int at[] = {1, px(static_cast<float>(q)), px(static_cast<float>(2 * q)), px(static_cast<float>(3 * q)),
                          (horizontal ? w : h) - 1};
        for (int i = 0; i < 5; ++i) {
            const bool isLong = i % 2 == 0;
            if (horizontal)
                p.drawLine(x + at[i], y + h - 6, x + at[i], y + h - (isLong ? 1 : 3));
            else
                p.drawLine(x + (isLong ? 0 : 2), y + at[i], x + 4, y + at[i]);
        }
    };
    QRect level;
    if (dir == 2 || dir == 3) {
        p.setBrush(Qt::white);
        p.drawRect(QRect(QPoint(x + 1, y + 1), QPoint(x + w - 1, y + h - 7)));
        ticks(true, w / 4.0);
        level = dir == 3 ? QRect(QPoint(x + 1, y + 1), QPoint(px(static_cast<float>(x + w / 3.0)) - 1, y + h - 7))
                         : QRect(QPoint(px(static_cast<float>(x + w - w / 3.0)), y + 1), QPoint(x + w - 1, y + h - 7));
    } else {
        p.setBrush(Qt::white);
        p.drawRect(QRect(QPoint(x + 6, y + 1), QPoint(x + w - 1, y + h - 1)));
        ticks(false, h / 4.0);
        level = dir == 1 ? QRect(QPoint(x + 6, y + 1), QPoint(x + w - 1, px(static_cast<float>(y + h / 3.0)) - 1))
                         : QRect(QPoint(x + 6, px(static_cast<float>(y + h - h / 3.0))), QPoint(x + w - 1, y + h - 1));
    }
    p.setBrush(Qt::black);
    p.drawRect(level);
}

void drawTrend(Ctx &c, std::string_view record) {
    const float s = c.scale;
    const int x = px(getField(record, organ::x), s), y = px(getField(record, organ::y), s);
    const int w = px(getField(record, graph::width), s), h = px(getField(record, graph::height), s);
    QPainter &p = c.p;
    fill(p, x, y, x + w, y + h, Qt::white);
    p.setPen(widePen());
    p.drawPolyline(QPolygon{QPoint(x, y + 6), QPoint(x + 6, y), QPoint(x + 6, y + h - 6), QPoint(x + w - 1, y + h - 6),
                            QPoint(x + w - 6, y + h - 1)});
    const double f = (h - 5) / 4.0;
    p.drawLine(x + 2, y + px(static_cast<float>(f)), x + 4, y + px(static_cast<float>(f)));
    p.drawLine(x + 2, y + px(static_cast<float>(3 * f)), x + 4, y + px(static_cast<float>(3 * f)));
    p.drawLine(x, y + px(static_cast<float>(2 * f)), x + 4, y + px(static_cast<float>(2 * f)));
    p.drawLine(x, y + h - 6, x + 4, y + h - 6);
    const double sx = (w - 5) / 3.0, g = (h - 5) / 3.0;
    p.drawPolyline(QPolygon{QPoint(x + 5, y + px(static_cast<float>(2 * g))),
                            QPoint(x + px(static_cast<float>(sx)) + 5, y + px(static_cast<float>(g))),
                            QPoint(x + px(static_cast<float>(2 * sx)) + 5, y + px(static_cast<float>(2 * g))),
                            QPoint(x + w - 1, y + px(static_cast<float>(g)))});
}

} // namespace

void composeFrame(QImage &image, const CProject &project, const BitmapList &bitmaps, const CanvasState &state) {
    const ActiveScreen &screen = project.screen;
    const int w = std::max(1, screen.canvasWidth), h = std::max(1, screen.canvasHeight);
    if (image.size() != QSize(w, h) || image.format() != QImage::Format_RGB32)
        image = QImage(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);

    if (state.grid) {
        const int pitch = static_cast<int>(static_cast<float>(screen.minSpacing) * screen.scale * 2.0f);
        if (pitch > 0)
            for (int i = 1; i <= w / pitch - 1; ++i)
                for (int j = 1; j <= h / pitch - 1; ++j)
                    p.fillRect(i * pitch - 1, j * pitch - 1, 2, 2, QColor(128, 128, 128));
    }

    Ctx c{p, project, bitmaps, screen.scale, screen.minSpacing, {}};
    const PictureSlots &organs = project.current();
    const int count = std::clamp(project.organCount, 0, kMaxOrgans);
    for (int i = 1; i <= count; ++i) {
        const std::string &record = organs[static_cast<std::size_t>(i)];
        const OrganRect r = organRect(record, screen, bitmaps);
        fill(p, r.left, r.top, r.right, r.bottom, Qt::white);
        switch (organType(record)) {
        case 0:
            drawInfo(c, record, staticText(record), r, false);
            break;
        case 1:
            for (int st = 0; st < dynamicInfo::kStateCount; ++st)
                if (std::string t = stateText(record, st); !t.empty()) {
                    drawInfo(c, record, t, r, true);
                    break;
                }
            break;
        case 2:
            drawDataDisplay(c, record);
            break;
        case 3:
            drawFunctionKey(c, record, r);
            break;
        case 4:
            if (!drawStanding(c, record, lampBitmapName(record, 0), r))
                drawStanding(c, record, lampBitmapName(record, 1), r);
            break;
        case 5:
            drawBar(c, record);
            break;
        case 6:
            drawTrend(c, record);
            break;
        default:
            break;
        }
    }
    if (state.drawingTool >= 0 && state.drawingTool <= 6 && !state.newOrganOutline.isNull()) {
        p.setPen(selectionPen());
        const QRect &o = state.newOrganOutline;
        outline(p, o.left(), o.top(), o.left() + o.width(), o.top() + o.height());
    }
    for (int i = 1; i <= count; ++i) {
        const std::string &record = organs[static_cast<std::size_t>(i)];
        if (!isSelected(record))
            continue;
        const OrganRect r = organRect(record, screen, bitmaps);
        p.setPen(QPen(Qt::white, 1));
        outline(p, r.left, r.top, r.right, r.bottom);
        p.setPen(selectionPen());
        outline(p, r.left, r.top, r.right, r.bottom);
    }
    if (state.rubberBandShown) {
        p.setPen(selectionPen());
        const QRect &b = state.rubberBand;
        outline(p, b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
    }
}

void loadPictureBitmaps(BitmapList &bitmaps, const CProject &project, const std::string &programDir) {
    std::set<std::string> wanted;
    const int count = std::clamp(project.organCount, 0, kMaxOrgans);
    for (int i = 1; i <= count; ++i)
        for (std::string &name : organBitmapNames(project.current()[static_cast<std::size_t>(i)], project.screen))
            wanted.insert(std::move(name));
    for (int i = bitmaps.count() - 1; i >= 0; --i)
        if (!wanted.contains(bitmaps.at(i).name))
            bitmaps.remove(i);
    for (const std::string &name : wanted) {
        if (bitmaps.find(name) >= 0)
            continue;
        const auto ref = parseStyleReference(name);
        if (!ref)
            continue;
        auto record = readStyle(programDir, ref->kind, ref->index);
        if (!record || record->empty())
            continue;
        auto image = decodeStyleRecord(*record);
        if (!image)
            continue;
        Bitmap b;
        b.name = name;
        b.width = image->width;
        b.height = image->height;
        b.dots.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height));
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                b.dots[static_cast<std::size_t>(y * b.width + x)] = image->light(x, y) ? 0 : 1;
        if (bitmaps.add(std::move(b)) < 0)
            break; // the list is full
    }
}

} // namespace grix::gui
