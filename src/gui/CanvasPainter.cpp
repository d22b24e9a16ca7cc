#include "gui/CanvasPainter.h"

#include "core/glyphs/GlyphRasterizer.h"
#include "core/model/Activation.h"
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "core/styles/StyleLibrary.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Gbk.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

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

// Which characters the panel can draw, asked of the same fonts the compile
// uses (the canvas is painted on the GUI thread only).
CFontRasterizer &panelFonts() {
    static CFontRasterizer fonts;
    return fonts;
}

// The panel's face and size of a text, to know the characters it lacks.
struct PanelText {
    int font = -1; // -1: no check (digits of a data display)
    int charWidth = 0, charHeight = 0;
};

// A character the panel cannot draw: a crossed box instead of a desktop
// font's glyph, so that nobody designs with what the panel will not show.
void drawLacking(QPainter &p, const QRect &cell, const QColor &ink) {
    const QRect box = cell.adjusted(1, 1, -2, -2);
    p.save();
    p.setPen(QPen(ink, 1));
    p.drawRect(box);
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.bottomLeft(), box.topRight());
    p.restore();
}

// Draws GBK text cell by cell: one width per single-byte character, two per
// double-byte one, so that the layout counts bytes as the panel does.
void drawCells(QPainter &p, std::string_view text, int x, int y, int cellWidth, int cellHeight, bool opaque,
               const QColor &ink, const PanelText &panel = {}) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = isGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        const int w = cellWidth * static_cast<int>(n);
        const QRect cell(x, y, w, cellHeight);
        if (opaque)
            p.fillRect(cell, Qt::white);
        p.setPen(ink);
        const std::string_view c = text.substr(i, n);
        if (panel.font >= 0 && !panelFonts().covers(panel.font, panel.charHeight, panel.charWidth, c))
            drawLacking(p, cell, ink);
        else
            p.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                       QString::fromStdString(gbkToUtf8Lossy(c)));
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

// Scaled bitmaps by index in the picture's list; valid while the list and
// the scale stay as they are.
using ScaledBitmaps = std::map<int, QImage>;

struct Ctx {
    QPainter &p;
    const CProject &project;
    const BitmapList &bitmaps;
    float scale;
    int spacing;
    // Each bitmap is scaled once, however many organs show it.
    ScaledBitmaps &scaled;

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
    const PanelText panel{getField(record, textAttr::font), cw, ch};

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
            drawCells(c.p, piece.text, x, ty, cellW, cellH, false, Qt::white, panel);
        } else {
            drawCells(c.p, piece.text, x, ty, cellW, cellH, true, Qt::black, panel);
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
    // The digit before the point is drawn as the panel's "0." to "9." glyphs
    // draw it: moved left by a sixth of a cell, the point 4/11 of a cell from
    // the cell's right edge, with a white margin of its own. Drawn where the
    // cells meet, as at first, it merged with the digits' feet and vanished.
    const int pointAfter = k != 0 && decimal ? (k != d ? d - k - 1 : 0) : -1;
    const QFontMetrics metrics(c.p.font());
    const int baseline = y + metrics.ascent();
    int cell = x + w - w / 9;
    QRect dot;
    for (std::size_t i = 0; i < digits.size(); ++i, cell += w) {
        if (static_cast<int>(i) != pointAfter) {
            drawCells(c.p, std::string_view(digits).substr(i, 1), cell, y, w, h, false, Qt::black);
            continue;
        }
        // A desktop face's digits fill their cell; this one is narrowed to
        // three quarters to leave the point its room, as the panel's
        // narrower digits leave it.
        const QFont font = c.p.font();
        QFont narrow = font;
        narrow.setStretch(std::max(1, font.stretch() * 3 / 4));
        c.p.setFont(narrow);
        const QFontMetrics narrowMetrics(narrow);
        const int at = cell - w / 6;
        drawCells(c.p, std::string_view(digits).substr(i, 1), at, y, w, h, false, Qt::black);
        c.p.setFont(font);
        const QRect digitInk = narrowMetrics.boundingRect(QLatin1Char(digits[i])).translated(at, baseline);
        const QRect pointInk = metrics.boundingRect(QLatin1Char('.'));
        const int left = std::max(cell + w - (w * 4) / 11, digitInk.right() + 2);
        dot = pointInk.translated(left - pointInk.left(), baseline);
    }
    if (dot.isValid()) {
        // Last, over the digits beside it, which a wide face may reach into.
        c.p.fillRect(dot.adjusted(-1, -1, 1, 1), Qt::white);
        c.p.setPen(Qt::black);
        c.p.drawText(dot.left() - metrics.boundingRect(QLatin1Char('.')).left(), baseline, QStringLiteral("."));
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

// The organ itself (its box cleared to white, then its drawing), without the
// selection outline.
void drawOrgan(Ctx &c, const std::string &record, const OrganRect &r) {
    fill(c.p, r.left, r.top, r.right, r.bottom, Qt::white);
    switch (static_cast<OrganType>(organType(record))) {
    case OrganType::StaticInfo:
        drawInfo(c, record, staticText(record), r, false);
        break;
    case OrganType::DynamicInfo:
        for (int st = 0; st < dynamicInfo::kStateCount; ++st)
            if (std::string t = stateText(record, st); !t.empty()) {
                drawInfo(c, record, t, r, true);
                break;
            }
        break;
    case OrganType::DataDisplay:
        drawDataDisplay(c, record);
        break;
    case OrganType::FunctionKey:
        drawFunctionKey(c, record, r);
        break;
    case OrganType::IndicatorLamp:
        if (!drawStanding(c, record, lampBitmapName(record, 0), r))
            drawStanding(c, record, lampBitmapName(record, 1), r);
        break;
    case OrganType::BarGraph:
        drawBar(c, record);
        break;
    case OrganType::TrendGraph:
        drawTrend(c, record);
        break;
    default:
        break;
    }
}

// White with the grid dots of the minimum spacing.
void drawBackground(QPainter &p, const ActiveScreen &screen, int w, int h, bool grid) {
    p.fillRect(0, 0, w, h, Qt::white);
    if (!grid)
        return;
    const int pitch = static_cast<int>(static_cast<float>(screen.minSpacing) * screen.scale * 2.0f);
    if (pitch > 0)
        for (int i = 1; i <= w / pitch - 1; ++i)
            for (int j = 1; j <= h / pitch - 1; ++j)
                p.fillRect(i * pitch - 1, j * pitch - 1, 2, 2, QColor(128, 128, 128));
}

// Outlines drawn over the organs: the organ being placed, the selection and
// the rubber band.
void drawOverlays(QPainter &p, const CProject &project, const BitmapList &bitmaps, const CanvasState &state) {
    if (state.drawingTool >= 0 && state.drawingTool <= 6 && !state.newOrganOutline.isNull()) {
        p.setPen(selectionPen());
        const QRect &o = state.newOrganOutline;
        outline(p, o.left(), o.top(), o.left() + o.width(), o.top() + o.height());
    }
    const PictureSlots &organs = project.current();
    const int count = std::clamp(project.organCount, 0, kMaxOrgans);
    for (int i = 1; i <= count; ++i) {
        const std::string &record = organs[static_cast<std::size_t>(i)];
        if (!isSelected(record))
            continue;
        const OrganRect r = organRect(record, project.screen, bitmaps);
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

QImage &prepareImage(QImage &image, const ActiveScreen &screen) {
    const int w = std::max(1, screen.canvasWidth), h = std::max(1, screen.canvasHeight);
    if (image.size() != QSize(w, h) || image.format() != QImage::Format_RGB32)
        image = QImage(w, h, QImage::Format_RGB32);
    return image;
}

void unsmoothed(QPainter &p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
}

// What the canvas keeps between frames. An organ's drawing depends only on
// its record (not on where it stands, up to the phase of its dots against
// the scale), the scale, the spacing, its key's style and the picture's
// bitmaps; it is drawn once into a layer of its own and then only copied.
// The organs over the grid form the base picture, which a frame repaints
// only where an organ came, went or changed.
class CanvasCache {
public:
    void compose(QImage &image, const CProject &project, const BitmapList &bitmaps, const CanvasState &state);
    void clear() { *this = CanvasCache(); }

private:
    // One organ drawn on its own: opaque where it drew, transparent elsewhere.
    struct Layer {
        QImage image;  // RGB32 when it covers its whole box, else premultiplied ARGB
        QPoint offset; // of the image from the organ's top-left pixel
        bool direct{}; // drawn with XOR over what is below: never kept as a layer
        QRect reach;   // for direct organs: where they may draw, from the top-left pixel
        std::uint64_t usedInFrame = 0;
        std::size_t bytes() const { return static_cast<std::size_t>(image.sizeInBytes()); }
    };
    struct Placed {
        std::string key;
        const Layer *layer = nullptr;
        int slot = 0;
        QPoint at; // the organ's top-left pixel
        QRect box; // what it covers on the canvas
        bool operator==(const Placed &o) const { return key == o.key && at == o.at && box == o.box; }
    };

    bool sameBitmaps(const BitmapList &bitmaps) const;
    void keepBitmaps(const BitmapList &bitmaps);
    const Layer &layerFor(const std::string &key, const std::string &record, const OrganRect &r,
                          const CProject &project, const BitmapList &bitmaps);
    void paintBase(const std::vector<Placed> &placed, const QRegion *dirty, const CProject &project,
                   const BitmapList &bitmaps);
    void trim();

    std::vector<Bitmap> bitmaps_;
    float scale_ = 0;
    int spacing_ = -1;
    ScaledBitmaps scaled_;
    std::map<std::string, Layer> layers_;
    std::size_t layerBytes_ = 0;
    std::uint64_t frame_ = 0;
    // The base picture and what it shows.
    QImage background_;
    std::tuple<int, int, int, float, bool> backgroundKey_{};
    QImage base_;
    std::vector<Placed> basePlaced_;
};

constexpr std::size_t kLayerBudgetBytes = 64u << 20;

bool CanvasCache::sameBitmaps(const BitmapList &bitmaps) const {
    if (static_cast<int>(bitmaps_.size()) != bitmaps.count())
        return false;
    for (int i = 0; i < bitmaps.count(); ++i) {
        const Bitmap &a = bitmaps_[static_cast<std::size_t>(i)], &b = bitmaps.at(i);
        if (a.name != b.name || a.width != b.width || a.height != b.height || a.dots != b.dots)
            return false;
    }
    return true;
}

void CanvasCache::keepBitmaps(const BitmapList &bitmaps) {
    bitmaps_.clear();
    for (int i = 0; i < bitmaps.count(); ++i)
        bitmaps_.push_back(bitmaps.at(i));
}

// Dots whose pixel position moves by a whole number of pixels when the organ
// moves by this many dots; 0 when no small step does.
int scalePeriod(float scale) {
    for (int q = 1; q <= 64; ++q) {
        const float v = static_cast<float>(q) * scale;
        if (v == std::floor(v))
            return q;
    }
    return 0;
}

// The record as far as its drawing goes: no selection mark, its position
// only as the phase of its dots against the scale, and the style behind a
// function key's key number.
std::string layerKey(const std::string &record, const ActiveScreen &screen) {
    std::string key = record;
    const int period = scalePeriod(screen.scale);
    if (period > 0) {
        setField(key, organ::x, getField(record, organ::x) % period);
        setField(key, organ::y, getField(record, organ::y) % period);
    }
    if (!key.empty())
        key[0] = '0';
    if (organType(record) == OrganType::FunctionKey) {
        const int k = getField(record, functionKey::keyIndex);
        const int style = k >= 0 && k < kMaxKeys ? screen.keyStyle[static_cast<std::size_t>(k)] : 9999;
        key += '|' + std::to_string(style);
    }
    return key;
}

// Info organs drawn in inverse XOR their bitmaps into what is below them.
bool drawsOverBackground(const std::string &record) {
    const int type = organType(record);
    if (type != OrganType::StaticInfo && type != OrganType::DynamicInfo)
        return false;
    if ((getField(record, textAttr::attr) & 0x7) == 0)
        return false;
    if (type == OrganType::StaticInfo)
        return hasBitmapTag(staticText(record));
    for (int st = 0; st < dynamicInfo::kStateCount; ++st)
        if (hasBitmapTag(stateText(record, st)))
            return true;
    return false;
}

// The box of pixels whose alpha is not zero.
QRect inkedBox(const QImage &img) {
    int left = img.width(), top = img.height(), right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool fullyOpaque(const QImage &img) {
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

const CanvasCache::Layer &CanvasCache::layerFor(const std::string &key, const std::string &record, const OrganRect &r,
                                                const CProject &project, const BitmapList &bitmaps) {
    const float scale = project.screen.scale;
    auto it = layers_.find(key);
    if (it != layers_.end()) {
        it->second.usedInFrame = frame_;
        return it->second;
    }
    Layer layer;
    layer.usedInFrame = frame_;
    const int cell =
        std::max(px(getField(record, textAttr::charWidth), scale), px(getField(record, textAttr::charHeight), scale));
    const int w = std::max(0, r.right - r.left), h = std::max(0, r.bottom - r.top);
    // Text may run past its box; the margin grows until nothing touches it.
    int margin = 8 + (organType(record) <= OrganType::DataDisplay ? 2 * cell : 0);
    layer.direct = drawsOverBackground(record);
    while (!layer.direct) {
        const QPoint origin(r.left - margin, r.top - margin);
        const QSize size(w + 2 * margin, h + 2 * margin);
        if (static_cast<qint64>(size.width()) * size.height() > 4096 * 4096) {
            layer.direct = true; // too large to keep
            break;
        }
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            unsmoothed(p);
            p.translate(-origin);
            Ctx c{p, project, bitmaps, scale, project.screen.minSpacing, scaled_};
            drawOrgan(c, record, r);
        }
        const QRect inked = inkedBox(img);
        if (inked.isValid() && (inked.left() == 0 || inked.top() == 0 || inked.right() == size.width() - 1 ||
                                inked.bottom() == size.height() - 1)) {
            margin *= 2;
            continue;
        }
        if (inked.isValid()) {
            layer.image = img.copy(inked);
            if (fullyOpaque(layer.image))
                layer.image = layer.image.convertToFormat(QImage::Format_RGB32);
        }
        layer.offset = origin + inked.topLeft() - QPoint(r.left, r.top);
        break;
    }
    if (layer.direct) {
        const int reach = 8 + 2 * cell;
        layer.reach = QRect(-reach, -reach, w + 2 * reach, h + 2 * reach);
    }
    layerBytes_ += layer.bytes();
    return layers_.emplace(key, std::move(layer)).first->second;
}

void CanvasCache::paintBase(const std::vector<Placed> &placed, const QRegion *dirty, const CProject &project,
                            const BitmapList &bitmaps) {
    QPainter p(&base_);
    unsmoothed(p);
    if (dirty)
        p.setClipRegion(*dirty);
    p.drawImage(0, 0, background_);
    Ctx c{p, project, bitmaps, project.screen.scale, project.screen.minSpacing, scaled_};
    const PictureSlots &organs = project.current();
    for (const Placed &o : placed) {
        if (dirty && !dirty->intersects(o.box))
            continue;
        if (!o.layer->direct) {
            if (!o.layer->image.isNull())
                p.drawImage(o.at + o.layer->offset, o.layer->image);
            continue;
        }
        const std::string &record = organs[static_cast<std::size_t>(o.slot)];
        drawOrgan(c, record, organRect(record, project.screen, bitmaps));
    }
}

void CanvasCache::trim() {
    if (layerBytes_ <= kLayerBudgetBytes)
        return;
    for (auto it = layers_.begin(); it != layers_.end();) {
        if (it->second.usedInFrame == frame_) {
            ++it;
            continue;
        }
        layerBytes_ -= it->second.bytes();
        it = layers_.erase(it);
    }
}

void CanvasCache::compose(QImage &image, const CProject &project, const BitmapList &bitmaps, const CanvasState &state) {
    ++frame_;
    const ActiveScreen &screen = project.screen;
    prepareImage(image, screen);
    const int w = image.width(), h = image.height();
    if (!sameBitmaps(bitmaps) || screen.scale != scale_ || screen.minSpacing != spacing_) {
        clear();
        keepBitmaps(bitmaps);
        scale_ = screen.scale;
        spacing_ = screen.minSpacing;
    }
    const auto backgroundKey = std::make_tuple(w, h, screen.minSpacing, screen.scale, state.grid);
    bool full = base_.size() != image.size() || backgroundKey != backgroundKey_ || background_.isNull();
    if (backgroundKey != backgroundKey_ || background_.isNull()) {
        background_ = QImage(w, h, QImage::Format_RGB32);
        QPainter p(&background_);
        drawBackground(p, screen, w, h, state.grid);
        backgroundKey_ = backgroundKey;
    }
    if (base_.size() != image.size())
        base_ = QImage(w, h, QImage::Format_RGB32);

    // Where each organ stands now, each with its layer.
    std::vector<Placed> placed;
    const PictureSlots &organs = project.current();
    const int count = std::clamp(project.organCount, 0, kMaxOrgans);
    placed.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const std::string &record = organs[static_cast<std::size_t>(i)];
        const OrganRect r = organRect(record, screen, bitmaps);
        Placed o;
        o.key = layerKey(record, screen);
        o.slot = i;
        o.at = QPoint(r.left, r.top);
        o.layer = &layerFor(o.key, record, r, project, bitmaps);
        if (o.layer->direct) {
            // Drawn with XOR over what is below: the whole record counts.
            o.key = record;
            o.key[0] = '0';
            o.box = o.layer->reach.translated(o.at);
        } else {
            o.box = QRect(o.at + o.layer->offset, o.layer->image.size());
        }
        placed.push_back(std::move(o));
    }

    // Repaint where something changed, or all of it when much did.
    QRegion dirty;
    int changed = 0;
    if (!full) {
        const std::size_t n = std::max(placed.size(), basePlaced_.size());
        for (std::size_t i = 0; i < n && !full; ++i) {
            const Placed *now = i < placed.size() ? &placed[i] : nullptr;
            const Placed *was = i < basePlaced_.size() ? &basePlaced_[i] : nullptr;
            if (now && was && *now == *was)
                continue;
            if (now)
                dirty += now->box;
            if (was)
                dirty += was->box;
            full = ++changed > 32;
        }
    }
    if (full)
        paintBase(placed, nullptr, project, bitmaps);
    else if (changed > 0)
        paintBase(placed, &dirty, project, bitmaps);
    basePlaced_ = std::move(placed);
    trim();

    image = base_;
    QPainter p(&image);
    unsmoothed(p);
    drawOverlays(p, project, bitmaps, state);
}

CanvasCache &canvasCache() {
    static CanvasCache cache;
    return cache;
}

} // namespace

void composeFrame(QImage &image, const CProject &project, const BitmapList &bitmaps, const CanvasState &state) {
    canvasCache().compose(image, project, bitmaps, state);
}

void composeFrameUncached(QImage &image, const CProject &project, const BitmapList &bitmaps, const CanvasState &state) {
    const ActiveScreen &screen = project.screen;
    prepareImage(image, screen);
    QPainter p(&image);
    unsmoothed(p);
    drawBackground(p, screen, image.width(), image.height(), state.grid);
    ScaledBitmaps scaled;
    Ctx c{p, project, bitmaps, screen.scale, screen.minSpacing, scaled};
    const PictureSlots &organs = project.current();
    const int count = std::clamp(project.organCount, 0, kMaxOrgans);
    for (int i = 1; i <= count; ++i) {
        const std::string &record = organs[static_cast<std::size_t>(i)];
        drawOrgan(c, record, organRect(record, screen, bitmaps));
    }
    drawOverlays(p, project, bitmaps, state);
}

void composeDotFrame(QImage &image, const DotCanvas &dots, const CProject &project, const BitmapList &bitmaps,
                     const CanvasState &state) {
    const ActiveScreen &screen = project.screen;
    prepareImage(image, screen);
    QPainter p(&image);
    unsmoothed(p);
    drawBackground(p, screen, image.width(), image.height(), state.grid);
    // Dot x covers the pixels from trunc(x * scale) to trunc((x + 1) * scale),
    // as organ positions do.
    std::vector<int> xs(static_cast<std::size_t>(dots.width) + 1), ys(static_cast<std::size_t>(dots.height) + 1);
    for (int x = 0; x <= dots.width; ++x)
        xs[static_cast<std::size_t>(x)] = px(x, screen.scale);
    for (int y = 0; y <= dots.height; ++y)
        ys[static_cast<std::size_t>(y)] = px(y, screen.scale);
    for (int y = 0; y < dots.height; ++y)
        for (int x = 0; x < dots.width;) {
            if (!dots.ink(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < dots.width && dots.ink(end, y))
                ++end;
            fill(p, xs[static_cast<std::size_t>(x)], ys[static_cast<std::size_t>(y)], xs[static_cast<std::size_t>(end)],
                 ys[static_cast<std::size_t>(y) + 1], Qt::black);
            x = end;
        }
    drawOverlays(p, project, bitmaps, state);
}

void clearCanvasCache() { canvasCache().clear(); }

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
