/*
 * Parses arbitrary bytes as a record list and aborts unless formatting and parsing it again gives
 * the same records. It then tries each record as a screen model and as a comm device, where the
 * only check is that nothing crashes.
 */
#include "core/io/RecordList.h"
#include "core/libraries/Records.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    auto records = grix::parseRecordList(std::string_view(reinterpret_cast<const char *>(data), size), "fuzz.lib");
    if (!records)
        return 0;
    if (grix::parseRecordList(grix::formatRecordList(*records), "again.lib").value() != *records)
        std::abort();
    // Every record is also tried as a screen model and as a comm device.
    for (const auto &r : *records) {
        if (auto m = grix::parseScreenModel(r))
            (void)grix::formatScreenModel(*m);
        if (auto d = grix::parseCommDevice(r))
            (void)grix::formatCommDevice(*d);
        (void)grix::screenModelName(r);
        (void)grix::commDeviceName(r);
    }
    return 0;
}
