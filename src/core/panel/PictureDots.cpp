/*
 * Builds a copy of the project in which only the current picture keeps its organs, compiles it as
 * the download is compiled, and draws that picture from the image with no live values.
 * currentPictureOnly copies the picture headers, the current picture's working slots and the
 * project-wide settings and variable tables, then commits the picture; renderCurrentPictureDots
 * compiles the copy to the end and hands the image to renderPicture.
 */
#include "core/panel/PictureDots.h"

#include "core/model/Organs.h"
#include "core/panel/PanelRenderer.h"
#include "core/text/Fields.h"

#include <algorithm>

namespace grix {

namespace {

// The project with every picture but the current one emptied: the headers
// stay (jumps and the picture count keep their meaning), their organs go.
CProject currentPictureOnly(const CProject &project) {
    CProject only;
    // At least one header is copied, and never more than the copy has room for, so a pictureCount
    // of 0 still copies picture 1.
    const int count = std::clamp(project.pictureCount, 1, static_cast<int>(only.organs.size()));
    for (int p = 0; p < count; ++p) {
        PictureSlots &slots = only.organs[static_cast<std::size_t>(p)];
        slots[0] = project.organs[static_cast<std::size_t>(p)][0];
        // currentPicture is 1-based, so picture p+1 is the current one; every other picture keeps
        // its header but reports zero organs.
        if (p + 1 != project.currentPicture)
            setField(slots[0], header::organCount, 0);
    }
    PictureSlots &current = only.organs[static_cast<std::size_t>(project.currentPicture - 1)];
    // The current picture takes the project's working slots, and its header gets the working organ
    // count held within 0..kMaxOrgans.
    current = project.current();
    setField(current[0], header::organCount, std::clamp(project.organCount, 0, kMaxOrgans));
    only.organCount = project.organCount;
    only.currentPicture = project.currentPicture;
    only.pictureCount = project.pictureCount;
    only.projectSettings = project.projectSettings;
    only.rationSettings = project.rationSettings;
    only.alarmSettings = project.alarmSettings;
    only.screen = project.screen;
    only.integrated = project.integrated;
    only.baudRate = project.baudRate;
    only.station = project.station;
    only.deviceName = project.deviceName;
    only.varCount = project.varCount;
    only.variables = project.variables;
    only.firstByteVar = project.firstByteVar;
    only.firstBitVar = project.firstBitVar;
    only.firstWritableByteVar = project.firstWritableByteVar;
    only.firstWritableBitVar = project.firstWritableBitVar;
    only.firstByteVarOrdinal = project.firstByteVarOrdinal;
    only.firstBitVarOrdinal = project.firstBitVarOrdinal;
    only.firstWritableByteVarOrdinal = project.firstWritableByteVarOrdinal;
    only.firstWritableBitVarOrdinal = project.firstWritableBitVarOrdinal;
    only.commitPicture();
    return only;
}

} // namespace

Result<DotCanvas> renderCurrentPictureDots(const CProject &project, const CompileOptions &options) {
    CProject only = currentPictureOnly(project);
    CompileOptions opts = options;
    opts.listingPath.clear();
    CCompiler compiler(only, std::move(opts));
    compiler.start();
    compiler.runToEnd();
    if (!compiler.succeeded())
        return Result<DotCanvas>::failure(compiler.log().firstFault());
    const std::string image = compiler.image();
    // An empty table leaves every register unknown, so each organ shows the editor's sample value.
    PanelValues none;
    PanelValuesSource source(none);
    return renderPicture(std::span(reinterpret_cast<const std::uint8_t *>(image.data()), image.size()),
                         project.currentPicture - 1, source, options.systemGlyphs.get());
}

} // namespace grix
