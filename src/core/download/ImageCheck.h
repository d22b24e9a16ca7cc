#pragma once
// What a download image must show before a byte of it goes to the panel: the
// system area, the user mark, a length field that matches the file and the
// checksum the compiler wrote. Anything else (an empty file, a cut image, a
// project file) would be burnt into the panel as if it were a picture set.
#include "core/Result.h"

#include <cstdint>
#include <span>

namespace grix {

inline constexpr std::size_t kImageSystemAreaSize = 170;

// Success, or the reason the bytes are not a whole download image.
Status checkDownloadImage(std::span<const std::uint8_t> image);

} // namespace grix
