/*
 * A fixed-size square widget that shows a decoded monochrome style record and lets a picture
 * larger than the box be dragged with the left button. Each state change only calls changed, which
 * marks the widget dirty and sets the cursor. A 10 ms timer turns a dirty mark into one update, so
 * several changes between ticks repaint once. frame draws the visible part, taken through
 * previewSpan from the offsets that dragging moves and clampPreviewOffset bounds.
 */
#include "gui/styles/CStylePreview.h"

#include "core/styles/StyleBrowsing.h"

#include <QMouseEvent>
#include <QPainter>

namespace grix::gui {

CStylePreview::CStylePreview(QWidget *parent) : QWidget(parent) {
    setFixedSize(kStylePreviewSize, kStylePreviewSize);
    redrawTimer_.setInterval(10);
    connect(&redrawTimer_, &QTimer::timeout, this, [this] {
        if (dirty_) {
            dirty_ = false;
            update();
        }
    });
    redrawTimer_.start();
}

void CStylePreview::changed() {
    dirty_ = true;
    // The hand cursor appears only when the picture exceeds the box in either direction; it is
    // closed while dragging.
    const bool scrolls =
        !image_.isNull() && (image_.width() > kStylePreviewSize || image_.height() > kStylePreviewSize);
    if (scrolls)
        setCursor(dragging_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        unsetCursor();
}

void CStylePreview::showRecord(std::string_view record) {
    // Resetting first means a record that fails to decode leaves an empty box, and each new record
    // starts at offset 0.
    image_ = QImage();
    offsetX_ = offsetY_ = 0;
    dragging_ = false;
    if (auto mono = decodeStyleRecord(record)) {
        QImage image(mono->width, mono->height, QImage::Format_Mono);
        // Bit value 0 draws black and 1 draws white.
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        for (int y = 0; y < mono->height; ++y)
            std::copy_n(mono->rows.data() + static_cast<std::size_t>(y) * mono->stride, mono->stride,
                        image.scanLine(y));
        image_ = image;
    }
    changed();
}

void CStylePreview::clear() {
    image_ = QImage();
    offsetX_ = offsetY_ = 0;
    dragging_ = false;
    changed();
}

QImage CStylePreview::frame() const {
    QImage out(kStylePreviewSize, kStylePreviewSize, QImage::Format_RGB32);
    // The window colour fills the box, so an empty box or one around a small picture matches the
    // dialog.
    out.fill(palette().color(QPalette::Window));
    if (image_.isNull())
        return out;
    const PreviewSpan x = previewSpan(image_.width(), offsetX_);
    const PreviewSpan y = previewSpan(image_.height(), offsetY_);
    QPainter painter(&out);
    // previewSpan gives, for each axis, where the picture starts in the box, which part of the
    // picture is shown and how long that part is.
    painter.drawImage(QPoint(x.boxStart, y.boxStart), image_, QRect(x.styleStart, y.styleStart, x.length, y.length));
    return out;
}

void CStylePreview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawImage(0, 0, frame());
}

void CStylePreview::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    dragging_ = true;
    dragFrom_ = event->position().toPoint();
    changed();
}

void CStylePreview::mouseMoveEvent(QMouseEvent *event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton) || image_.isNull())
        return QWidget::mouseMoveEvent(event);
    // The picture follows the hand: dragging left brings its right part in.
    const QPoint at = event->position().toPoint();
    const QPoint moved = at - dragFrom_;
    // The start point moves with each event, so moved is only the step since the last event.
    // Example: a 5-pixel step left raises offsetX_ by 5, within the clamp.
    dragFrom_ = at;
    const int x = clampPreviewOffset(image_.width(), offsetX_ - moved.x());
    const int y = clampPreviewOffset(image_.height(), offsetY_ - moved.y());
    // At the clamped edge the offsets stay the same, and no repaint is asked for.
    if (x != offsetX_ || y != offsetY_) {
        offsetX_ = x;
        offsetY_ = y;
        changed();
    }
}

void CStylePreview::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        changed();
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace grix::gui
