#pragma once
// Composes one frame of the canvas: the current picture as the panel shows
// it, drawn into one off-screen image.
#include "core/glyphs/GlyphRasterizer.h"
#include "core/model/BitmapList.h"
#include "core/model/Project.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <string>

namespace grix::gui {

struct CanvasState {
    bool grid = true;
    int drawingTool = 7; // 0..6 while placing an organ of that type
    QRect newOrganOutline;
    QRect rubberBand;
    bool rubberBandShown = false;
};

// The face that stands in for the organ's font number (0 宋体, 1 黑体,
// 2 楷体_GB2312, 3 隶书), through the installed CJK families.
QStringList fontFamilies(int font);

// Draws the current picture of `project` into `image` (resized to the
// canvas of the active screen model).
// Each organ is drawn once into a layer of its own and kept, keyed by what
// its drawing depends on; a frame repaints only where organs changed.
void composeFrame(QImage &image, const CProject &project, const BitmapList &bitmaps, const CanvasState &state);
// The same frame drawn from scratch with nothing kept: what composeFrame
// must equal pixel for pixel.
void composeFrameUncached(QImage &image, const CProject &project, const BitmapList &bitmaps, const CanvasState &state);
// The frame of the dot view: `dots` (the picture as the panel shows it) with
// each dot a trunc(x * scale) cell of the canvas, over the grid, with the
// editor's marks (new-organ outline, selection, rubber band) on top.
void composeDotFrame(QImage &image, const DotCanvas &dots, const CProject &project, const BitmapList &bitmaps,
                     const CanvasState &state);
// Forgets every kept drawing, so the next frame starts cold.
void clearCanvasCache();

// Brings `bitmaps` in line with the organs of the current picture: entries
// no organ uses are removed, missing ones are read from the style libraries
// in `programDir`. Names without a readable style stay missing.
void loadPictureBitmaps(BitmapList &bitmaps, const CProject &project, const std::string &programDir);

} // namespace grix::gui
