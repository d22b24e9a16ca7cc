#pragma once
// The 120 x 120-dot preview box of the style dialogs. A style that fits is
// drawn centred; a larger one shows a box-sized window of it that a drag
// with the left mouse button scrolls. Redrawn by a 10 ms timer when changed.
#include "core/styles/StyleRecord.h"

#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <string_view>

namespace grix::gui {

class CStylePreview : public QWidget {
    Q_OBJECT
public:
    explicit CStylePreview(QWidget *parent = nullptr);

    // Shows a style record; an unreadable record empties the box.
    void showRecord(std::string_view record);
    void clear();

    bool isEmpty() const { return image_.isNull(); }
    int styleWidth() const { return image_.width(); }
    int styleHeight() const { return image_.height(); }
    int offsetX() const { return offsetX_; }
    int offsetY() const { return offsetY_; }
    // The box as drawn (for tests and screenshots).
    QImage frame() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void changed();

    QImage image_; // the style, light dots white, dark dots black
    int offsetX_ = 0;
    int offsetY_ = 0;
    bool dragging_ = false;
    QPoint dragFrom_;
    bool dirty_ = false;
    QTimer redrawTimer_;
};

} // namespace grix::gui
