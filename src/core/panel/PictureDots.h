#pragma once
// The current picture of a project as the panel will show it, dot for dot:
// compiled as the download compiles it (the other pictures left empty, so
// an edit costs one picture's glyphs) and drawn by the panel renderer that
// the virtual panel and the simulator use.
#include "core/Result.h"
#include "core/compiler/Compiler.h"
#include "core/glyphs/GlyphRasterizer.h"

namespace grix {

// `options.fonts` is best kept between calls: it holds the opened faces and
// every glyph drawn so far. The listing path is ignored. Fails with the first
// fault of the compile when the picture would not compile.
Result<DotCanvas> renderCurrentPictureDots(const CProject &project, const CompileOptions &options);

} // namespace grix
