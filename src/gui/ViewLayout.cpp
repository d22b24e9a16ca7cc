/*
 * Places the editor form's controls at fixed offsets from a canvas of w x h. The form is always
 * 280 taller than the canvas. The picture column is fixed at the left, and the canvas, property
 * group and organ column follow either the canvas width or a 432-wide minimum slot.
 */
#include "gui/ViewLayout.h"

namespace grix::gui {

ViewLayout computeViewLayout(int w, int h) {
    ViewLayout l;
    const int hf = h + 280;
    // For example, w=640 gives a form 1030 wide. Any w below 432 keeps 822, so the organ column
    // stays at x 668.
    const int fw = w < 432 ? 822 : w + 390;
    // For w=320, shift is 56 and the canvas starts at x 278, centred in the 432 slot. For w=640,
    // shift is -104, which moves the 438-wide property group to x 324, under the canvas centre.
    const int shift = (432 - w) / 2; // 0 or negative for wide canvases
    l.form = QSize(fw, hf);
    l.pictureGroup = QRect(10, 10, 200, hf - 20);
    l.pictureList = QRect(15, 26, 190, hf - 71);
    l.newPictureButton = QRect(25, hf - 41, 65, 25);
    l.deletePictureButton = QRect(130, hf - 41, 65, 25);
    if (w >= 432) {
        l.canvasFrame = QRect(220, 20, w + 4, h + 4);
        l.canvas = QRect(222, 22, w, h);
        l.propertyGroup = QRect(220 - shift, h + 30, 438, 240);
        l.organGroup = QRect(w + 236, 10, 144, hf - 20);
        l.organList = QRect(w + 241, 26, 134, hf - 46);
        l.hitRect = QRect(221, 20, w, h);
    } else {
        l.canvasFrame = QRect(shift + 220, 20, w + 4, h + 4);
        l.canvas = QRect(shift + 222, 22, w, h);
        l.propertyGroup = QRect(220, h + 30, 438, 240);
        l.organGroup = QRect(668, 10, 144, hf - 20);
        l.organList = QRect(673, 26, 134, hf - 46);
        l.hitRect = QRect(shift + 221, 20, w, h);
    }
    return l;
}

} // namespace grix::gui
