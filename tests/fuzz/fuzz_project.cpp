// The project reader on arbitrary bytes: it must refuse or read, never read
// past the data; what it reads must write back to a file that reads the same,
// and the JSON form of it must load to the same bytes.
#include "FuzzLibraries.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"
#include "core/model/ProjectJson.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const grix::fuzz::Libraries &libs = grix::fuzz::libraries();
    static auto project = std::make_unique<grix::CProject>();
    static auto again = std::make_unique<grix::CProject>();
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    if (!grix::parseProject(bytes, libs.screens, libs.devices, *project))
        return 0;
    const std::string written = grix::formatProject(*project);
    if (!grix::parseProject(written, libs.screens, libs.devices, *again) || grix::formatProject(*again) != written)
        std::abort();
    auto json = grix::projectToJson(*project);
    if (!json)
        return 0;
    static auto work = std::make_unique<grix::CProject>();
    auto loaded = grix::projectFileFromJson(*json, libs.screens, libs.devices, *work);
    // Loading counts the organs into the headers and clears the selection
    // marks, as saving does; the same on the copy gives the expected bytes.
    for (int p = 1; p <= again->pictureCount; ++p) {
        grix::PictureSlots &slots = again->organs[static_cast<std::size_t>(p - 1)];
        const int n = again->pictureOrganCount(p);
        grix::setField(slots[0], grix::header::organCount, n);
        for (int i = 1; i <= n; ++i)
            grix::setSelected(slots[static_cast<std::size_t>(i)], false);
    }
    if (!loaded || *loaded != grix::formatProject(*again))
        std::abort();
    return 0;
}
