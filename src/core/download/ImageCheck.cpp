/*
 * Checks a download image before it is sent. The image must be at least the system area size and
 * hold a four-byte mark at offset 4. The big-endian length at offset 0 plus the 8 header bytes
 * must equal the image size, and the 16-bit sum of every byte after the header must equal the
 * big-endian word at offset 2.
 */
#include "core/download/ImageCheck.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace grix {

namespace {

// Reads two bytes high byte first: 0x01 0x2C gives 300.
unsigned be16(std::span<const std::uint8_t> b, std::size_t at) { return (unsigned{b[at]} << 8) | b[at + 1]; }

std::string hex4(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v & 0xFFFFu);
    return text;
}

} // namespace

Status checkDownloadImage(std::span<const std::uint8_t> image) {
    if (image.empty())
        return Status::failure("不是下载画面数据: 文件是空的");
    if (image.size() < kImageSystemAreaSize)
        return Status::failure("不是下载画面数据: 只有 " + std::to_string(image.size()) + " 字节, 不够系统区的 " +
                               std::to_string(kImageSystemAreaSize) + " 字节");
    static const std::uint8_t mark[4] = {0x12, 0x34, 0x56, 0x78};
    if (!std::equal(std::begin(mark), std::end(mark), image.begin() + 4))
        return Status::failure("不是下载画面数据: 偏移 4 处没有用户标志 12 34 56 78");
    const unsigned length = be16(image, 0);
    // The length excludes the 8-byte header, so a field of 300 requires a 308-byte image.
    if (length + 8 != image.size())
        return Status::failure("下载画面数据不完整: 长度字段说 " + std::to_string(length + 8) + " 字节, 文件却有 " +
                               std::to_string(image.size()) + " 字节");
    unsigned sum = 0;
    for (std::size_t i = 8; i < image.size(); ++i)
        sum += image[i];
    // Only the low 16 bits of the sum are compared.
    sum &= 0xFFFFu;
    if (sum != be16(image, 2))
        return Status::failure("下载画面数据已损坏: 校验和应为 " + hex4(be16(image, 2)) + ", 数据算得 " + hex4(sum));
    return Status::success();
}

} // namespace grix
