// The JSON project loader on arbitrary text: it must refuse or load, never
// crash; what it loads dumps to JSON that loads to the same project, and a
// project file made from it reads back to the same bytes.
#include "FuzzLibraries.h"
#include "core/model/ProjectFile.h"
#include "core/model/ProjectJson.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const grix::fuzz::Libraries &libs = grix::fuzz::libraries();
    // Models live for the whole run: a fresh one per input would cost more
    // than the input.
    static auto loaded = std::make_unique<grix::CProject>();
    static auto again = std::make_unique<grix::CProject>();
    static auto work = std::make_unique<grix::CProject>();
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (!grix::projectFromJson(text, *loaded))
        return 0;
    // A loaded project has organ counts and selection marks as a save leaves
    // them, so its dump is a fixed point of load and dump.
    auto dumped = grix::projectToJson(*loaded);
    if (!dumped)
        return 0; // a text whose GBK form is not the only one of its characters
    if (!grix::projectFromJson(*dumped, *again))
        std::abort();
    auto redumped = grix::projectToJson(*again);
    if (!redumped || *redumped != *dumped)
        std::abort();
    auto bytes = grix::projectFileFromJson(text, libs.screens, libs.devices, *work);
    if (!bytes)
        return 0;
    if (!grix::parseProject(*bytes, libs.screens, libs.devices, *again) || grix::formatProject(*again) != *bytes)
        std::abort();
    return 0;
}
