#pragma once
// Where the editor form puts its controls for a canvas of W x H window pixels.
#include <QRect>
#include <QSize>

namespace grix::gui {

struct ViewLayout {
    QSize form;                // Fw x Hf
    QRect pictureGroup;        // 1001 "画面列表"
    QRect pictureList;         // 1000
    QRect newPictureButton;    // 1002 "新建画面"
    QRect deletePictureButton; // 1003 "删除画面"
    QRect canvasFrame;         // 1005
    QRect canvas;              // 1004
    QRect propertyGroup;       // 1006 "属性区"
    QRect organGroup;          // 1007 "元件列表"
    QRect organList;           // 1008
    QRect hitRect;             // the canvas in view coordinates, for the mouse
};

ViewLayout computeViewLayout(int canvasWidth, int canvasHeight);

} // namespace grix::gui
