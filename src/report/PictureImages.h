#pragma once
// Every picture of a project as the panel shows it, dot for dot, each organ
// marked with its slot number.
#include "core/compiler/Compiler.h"
#include "core/model/Project.h"

#include <QImage>

#include <string>
#include <vector>

namespace grix::report {

// Screen pixels per panel dot in the report's pictures.
constexpr int kDotPixels = 3;

struct PictureImages {
    std::vector<QImage> pictures; // one per picture, kDotPixels per dot
    bool fromImage = false;       // drawn from the compiled image; false: organ outlines only
    CompileOutput compile;        // the compile the pictures came from (log, image length)
};

// Compiles a copy of the project and draws its pictures from the download
// image. When the compile finds faults, each picture shows its organs as
// outlines instead, so the report still shows where everything is.
PictureImages drawPictures(const CProject &project, const CompileOptions &options);

} // namespace grix::report
