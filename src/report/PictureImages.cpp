/*
 * Produces one raster per picture for the report. drawPictures compiles a copy of the project and
 * renders the compiled image into dot canvases, drawing each dot as a kDotPixels square. If the
 * compile, the render or the picture count fails, every picture becomes a blank screen of the
 * project's dot size instead. Either way markOrgans then tags each organ with its slot number, and
 * it also outlines organs on blank pictures.
 */
#include "report/PictureImages.h"

#include "core/insight/OrganDescription.h"
#include "core/insight/References.h"
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "core/panel/PanelRenderer.h"
#include "core/text/Fields.h"
#include "report/ReportFont.h"

#include <QPainter>

#include <vector>

namespace grix::report {

namespace {

const QColor kScreen(0xc9, 0xd6, 0xb4);
const QColor kInk(0x1c, 0x24, 0x1c);
const QColor kMark(0xc0, 0x10, 0x20);

// A non-positive scale counts as 1, and the result is truncated. For example, 320 pixels at scale
// 2 give 160 dots.
int screenDots(int pixels, float scale) {
    return static_cast<int>(static_cast<float>(pixels) / (scale > 0 ? scale : 1));
}

QImage fromCanvas(const DotCanvas &canvas) {
    // Each inked dot becomes a kDotPixels square; other dots keep the screen colour.
    QImage image(canvas.width * kDotPixels, canvas.height * kDotPixels, QImage::Format_RGB32);
    image.fill(kScreen);
    QPainter p(&image);
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            if (canvas.ink(x, y))
                p.fillRect(x * kDotPixels, y * kDotPixels, kDotPixels, kDotPixels, kInk);
    return image;
}

QImage blankScreen(const CProject &project) {
    QImage image(screenDots(project.screen.canvasWidth, project.screen.scale) * kDotPixels,
                 screenDots(project.screen.canvasHeight, project.screen.scale) * kDotPixels, QImage::Format_RGB32);
    image.fill(kScreen);
    return image;
}

// Overlap area in pixels, 0 when the rectangles do not meet.
int overlap(const QRect &a, const QRect &b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : both.width() * both.height();
}

// Slot numbers in small red tags beside each organ, so that they hide none of
// its dots: left of it, right, above or below, wherever the tag fits on the
// picture and covers least of the other organs and tags (outlines too when
// the picture could not be drawn from the image).
void markOrgans(QImage &image, const CProject &project, int number, const CompileOptions &options, bool outlines) {
    QPainter p(&image);
    QFont font = reportFont(11);
    font.setBold(true);
    p.setFont(font);
    const BitmapList bitmaps = pictureBitmapSizes(project, number, &options.styles);
    // Slot 0 is the picture header; organs occupy slots 1 onward.
    const PictureSlots &records = project.organs[static_cast<std::size_t>(number - 1)];
    const float scale = project.screen.scale > 0 ? project.screen.scale : 1.0f;
    const QRect picture = image.rect();
    std::vector<QRect> organs;
    for (int k = 1; k <= pictureOrganCountSafe(project, number); ++k) {
        const std::string &r = records[static_cast<std::size_t>(k)];
        const OrganExtent e = organExtent(r, project.screen, bitmaps);
        // The box is in image pixels: position in dots times kDotPixels, and extent divided by
        // scale, times kDotPixels, rounded. For example, width 40 at scale 2 gives 20 dots, which
        // is 60 pixels.
        organs.emplace_back(getField(r, organ::x) * kDotPixels, getField(r, organ::y) * kDotPixels,
                            static_cast<int>(e.width / scale * kDotPixels + 0.5f),
                            static_cast<int>(e.height / scale * kDotPixels + 0.5f));
    }
    std::vector<QRect> tags;
    for (std::size_t i = 0; i < organs.size(); ++i) {
        const QRect &organBox = organs[i];
        if (outlines) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(Qt::NoBrush);
            // Shrunk by one so the 1-pixel outline stays inside the organ's box.
            p.drawRect(organBox.adjusted(0, 0, -1, -1));
        }
        // Index i + 1 is the organ's slot number k.
        const QString label = QString::number(static_cast<int>(i) + 1);
        // The tag is the label's advance plus 4 pixels of padding, one line high.
        const QSize size(p.fontMetrics().horizontalAdvance(label) + 4, p.fontMetrics().height());
        const QRect candidates[] = {
            QRect(QPoint(organBox.left() - size.width(), organBox.top()), size),
            QRect(QPoint(organBox.left() + organBox.width(), organBox.top()), size),
            QRect(QPoint(organBox.left(), organBox.top() - size.height()), size),
            QRect(QPoint(organBox.left(), organBox.top() + organBox.height()), size),
        };
        QRect box(organBox.topLeft(), size); // no room beside: on the corner
        long best = -1;
        // Candidates are tried left, right, above, below. Only those wholly inside the picture
        // count, and a tie keeps the earlier one because the comparison is strict.
        for (const QRect &c : candidates) {
            if (!picture.contains(c))
                continue;
            long covered = 0;
            for (std::size_t j = 0; j < organs.size(); ++j)
                if (j != i)
                    covered += overlap(c, organs[j]);
            for (const QRect &t : tags)
                covered += 4L * overlap(c, t);
            if (best < 0 || covered < best) {
                best = covered;
                box = c;
            }
        }
        tags.push_back(box);
        p.fillRect(box, kMark);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, label);
    }
}

} // namespace

PictureImages drawPictures(const CProject &project, const CompileOptions &options) {
    PictureImages out;
    CompileOptions quiet = options;
    quiet.listingPath.clear(); // a report never writes the program's listing
    if (auto compiled = compileProject(project, quiet)) {
        out.compile = *compiled;
        if (!out.compile.image.empty()) {
            const std::string &bytes = out.compile.image;
            auto rendered = renderImage(std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()),
                                        {}, options.systemGlyphs.get());
            // The rendered pictures are used only if there is exactly one per picture; otherwise
            // every picture falls back to a blank screen.
            if (rendered && static_cast<int>(rendered->size()) == pictureCountSafe(project)) {
                out.fromImage = true;
                for (const RenderedPicture &picture : *rendered)
                    out.pictures.push_back(fromCanvas(picture.canvas));
            }
        }
    }
    if (!out.fromImage)
        for (int n = 1; n <= pictureCountSafe(project); ++n)
            out.pictures.push_back(blankScreen(project));
    // Both branches yield pictureCountSafe pictures, so n runs over every picture number.
    for (int n = 1; n <= static_cast<int>(out.pictures.size()); ++n)
        markOrgans(out.pictures[static_cast<std::size_t>(n - 1)], project, n, options, !out.fromImage);
    return out;
}

} // namespace grix::report
