/*
 * Parses arbitrary bytes as a profile, reads and sets a few keys, then parses its formatted output
 * again; only a crash counts as failure, since nothing is compared.
 */
#include "core/io/Profile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    grix::ProfileData profile;
    profile.parse(std::string_view(reinterpret_cast<const char *>(data), size));
    (void)profile.getInt("TIP", "HIDE", 0);
    (void)profile.getString("RECENTLY", "1", "");
    profile.setInt("USER", "SCREEN", 3);
    grix::ProfileData again;
    again.parse(profile.format());
    (void)again.getInt("user", "screen", 0);
    return 0;
}
