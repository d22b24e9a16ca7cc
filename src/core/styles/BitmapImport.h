#pragma once
// Conversion of BMP files into style records. Bit depths 1, 4, 8, 16 (5-5-5
// and, with bit fields, 5-6-5), 24 and 32 are converted; a pixel is light when
// its grey value 0.299 R + 0.587 G + 0.144 B (capped at 255) is at least 128.
// Top-down, run-length-compressed and 2-bit bitmaps are refused. Nothing is
// read outside the file: a damaged or cut-short file is refused.
#include "core/Result.h"

#include <string>
#include <string_view>

namespace grix {

// Messages shown by the import (UTF-8).
inline constexpr const char *kBitmapDamagedMessage = "指定位图被占用或者已损坏。";
inline constexpr const char *kNotBitmapMessage = "非位图文件!";
std::string bitmapTooLargeMessage(); // "指定位图的尺寸不得大于256X256。"

// The style record (with its final line feed) of a BMP file's bytes.
Result<std::string> convertBitmap(std::string_view file);
// The same for a file on disk; a file that cannot be read gives the damaged
// message, as an unreadable image does.
Result<std::string> importBitmap(const std::string &path);

// The grey-value test of one pixel.
bool isLightPixel(int red, int green, int blue);

} // namespace grix
