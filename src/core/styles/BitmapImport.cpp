/*
 * Turns the bytes of a BMP file into a style record. convertBitmap checks the signature, both
 * headers and the stated sizes in a fixed order, each failure giving its own message. It then
 * reads every pixel through the palette or the colour bits and tests it with isLightPixel. Each
 * row is packed into a StyleBitmap, and formatStyleRecord writes the result out. readHeader, le32
 * and Palette read only the given bytes, and the offsets handed to them are checked against the
 * file size first. importBitmap only adds reading the file from disk.
 */
#include "core/styles/BitmapImport.h"

#include "core/io/Bytes.h"
#include "core/io/Files.h"
#include "core/styles/StyleRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace grix {

namespace {

// The file header (signature, file size, reserved word, data offset) takes 14 bytes and the info
// header 40, so pixel data cannot start before byte 54.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

// Holds only the fields the conversion checks; readHeader reads and drops the others.
struct Header {
    std::uint32_t fileSize = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t infoSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
};

Result<std::string> refuse(const std::string &message) { return Result<std::string>::failure(message); }

// Other image formats that an image loader would open: they are images, but
// not bitmaps.
bool isOtherImage(std::string_view file) {
    auto starts = [&](std::string_view magic) { return file.substr(0, magic.size()) == magic; };
    return starts("\x89PNG") || starts("GIF8") || starts("\xff\xd8\xff");
}

// Reads both headers field by field in file order. If any field cannot be read because the file is
// too short (54 bytes in all), nothing is returned.
std::optional<Header> readHeader(std::string_view file) {
    ByteReader in(file);
    Header h;
    auto magic = in.bytes(2);
    auto fileSize = in.u32();
    auto reserved = in.u32();
    auto offset = in.u32();
    auto infoSize = in.u32();
    auto width = in.i32();
    auto height = in.i32();
    auto planes = in.u16();
    auto bitCount = in.u16();
    auto compression = in.u32();
    auto imageSize = in.u32();
    auto xRes = in.u32();
    auto yRes = in.u32();
    auto used = in.u32();
    if (!magic || !fileSize || !reserved || !offset || !infoSize || !width || !height || !planes || !bitCount ||
        !compression || !imageSize || !xRes || !yRes || !used)
        return std::nullopt;
    h.fileSize = *fileSize;
    h.dataOffset = *offset;
    h.infoSize = *infoSize;
    h.width = *width;
    h.height = *height;
    h.planes = *planes;
    h.bitCount = *bitCount;
    h.compression = *compression;
    h.coloursUsed = *used;
    return h;
}

// Little-endian value of the four bytes starting at `at`; the caller makes sure they exist.
std::uint32_t le32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

struct Rgb {
    int red, green, blue;
};

// Palette entries (blue, green, red, reserved) that end at the pixel data.
// An index beyond the palette reads as black.
struct Palette {
    std::string_view entries;
    Rgb operator[](unsigned index) const {
        // With a 16-byte palette, index 3 needs (3+1)*4 = 16 bytes and fits, while index 4 needs
        // 20 bytes and reads as black. Entries are stored blue first, hence bytes 2, 1, 0.
        if ((index + 1) * 4 > entries.size())
            return {0, 0, 0};
        auto at = [&](unsigned k) { return static_cast<unsigned char>(entries[index * 4 + k]); };
        return {at(2), at(1), at(0)};
    }
};

} // namespace

std::string bitmapTooLargeMessage() {
    char text[64];
    // The side limit appears twice, followed by the full-width stop, well inside the 64 bytes.
    std::snprintf(text, sizeof text, "%dX%d。", kMaxStyleSide, kMaxStyleSide);
    return std::string("指定位图的尺寸不得大于") + text;
}

bool isLightPixel(int red, int green, int blue) {
    // The weights add up to 1.03, so white gives 262.65 and is capped. A grey of 124 on every
    // channel gives 127.72, which is dark; 125 gives 128.75, which is light.
    double grey = 0.299 * red + 0.587 * green + 0.144 * blue;
    if (grey > 255)
        grey = 255;
    return static_cast<int>(grey) >= 128;
}

Result<std::string> convertBitmap(std::string_view file) {
    // PNG, GIF and JPEG files get the not-a-bitmap message; any other file without "BM" counts as
    // damaged.
    if (file.substr(0, 2) != "BM")
        return refuse(isOtherImage(file) ? kNotBitmapMessage : kBitmapDamagedMessage);
    // Bitmaps with the old 12-byte core header open in image loaders but
    // have none of the fields the conversion reads.
    if (file.size() >= kFileHeaderSize + 4 && le32(file, kFileHeaderSize) == 12)
        return refuse("不支持OS/2格式的位图，请另存为Windows位图后再导入。");
    // INT32_MIN is refused because it cannot be negated below. A data offset of at least 14 +
    // infoSize leaves room for the palette, and one within the file keeps the substr below in
    // range.
    auto header = readHeader(file);
    // What an image loader needs before it can open the file at all.
    if (!header || header->infoSize < kInfoHeaderSize || header->planes != 1 || header->width <= 0 ||
        header->height == 0 || header->height == INT32_MIN || header->dataOffset < kFileHeaderSize + header->infoSize ||
        header->dataOffset > file.size())
        return refuse(kBitmapDamagedMessage);
    const Header &h = *header;
    const int width = h.width;
    const int height = h.height < 0 ? -h.height : h.height;
    // Size is checked before direction, so a top-down bitmap that is too large gets the size
    // message.
    if (width > kMaxStyleSide || height > kMaxStyleSide)
        return refuse(bitmapTooLargeMessage());
    if (h.height < 0)
        return refuse("不支持自上而下存储的位图(高度为负)，请另存为普通位图后再导入。");
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    case 2:
        return refuse("不支持每像素2位的位图，请另存为单色、16色或256色位图后再导入。");
    default:
        return refuse(kBitmapDamagedMessage);
    }
    // Bit-field compression (3) passes only at 16, 24 and 32 bits; at 24 and 32 bits the value is
    // not looked at again.
    if (h.compression == 1 || h.compression == 2 || (h.bitCount <= 8 && h.compression != 0))
        return refuse("不支持压缩格式的位图，请另存为未压缩的位图后再导入。");

    // The pixel data runs from its offset to the size the header states,
    // never beyond the end of the file.
    std::size_t dataEnd = file.size();
    // A stated size of 0, at or below the data offset, or beyond the file leaves the end at the
    // file's end.
    if (h.fileSize > h.dataOffset && h.fileSize < dataEnd)
        dataEnd = h.fileSize;
    std::string_view pixels = file.substr(h.dataOffset, dataEnd - h.dataOffset);

    // Source rows are padded to four bytes. At 4 bits, width rounds up to 8 pixels, so width 5
    // takes 4 bytes. At 16 bits, width 3 takes 8 bytes. At 24 bits, width % 4 is added: width 5
    // gives 15 + 1 = 16.
    std::size_t sourceRow = 0;
    switch (h.bitCount) {
    case 1:
        sourceRow = static_cast<std::size_t>(styleRowBytes(width));
        break;
    case 4:
        sourceRow = static_cast<std::size_t>((width + 7) / 8 * 8 / 2);
        break;
    case 8:
        sourceRow = static_cast<std::size_t>((width + 3) / 4 * 4);
        break;
    case 16:
        sourceRow = static_cast<std::size_t>((width + 1) / 2 * 2 * 2);
        break;
    case 24:
        sourceRow = static_cast<std::size_t>(width * 3 + width % 4);
        break;
    case 32:
        sourceRow = static_cast<std::size_t>(width * 4);
        break;
    }
    // After this check every row substr below lies fully inside `pixels`.
    if (pixels.size() < sourceRow * static_cast<std::size_t>(height))
        return refuse(kBitmapDamagedMessage);

    StyleBitmap out;
    out.width = width;
    out.height = height;
    const std::size_t outRow = static_cast<std::size_t>(styleRowBytes(width));
    out.bytes.assign(outRow * static_cast<std::size_t>(height), 0);

    // Here sourceRow equals outRow, so the check above guarantees out.bytes.size() bytes. Rows
    // keep the file's order, which is bottom row first for a positive height.
    if (h.bitCount == 1) {
        // Copied byte for byte, whatever the palette says.
        std::copy_n(pixels.begin(), out.bytes.size(), out.bytes.begin());
        return formatStyleRecord(out);
    }

    Palette palette;
    if (h.bitCount == 4 || h.bitCount == 8) {
        // The palette is taken from the bytes just before the pixel data. For example, an 8-bit
        // file with no colour count has 256 entries (1024 bytes), so with a 40-byte info header
        // its data must start at byte 1078 or later.
        std::size_t entries = h.coloursUsed != 0 ? h.coloursUsed : (h.bitCount == 4 ? 16u : 256u);
        std::size_t bytes = entries * 4;
        std::size_t headersEnd = kFileHeaderSize + h.infoSize;
        if (h.coloursUsed > 256 || bytes > h.dataOffset - headersEnd)
            return refuse(kBitmapDamagedMessage);
        palette.entries = file.substr(h.dataOffset - bytes, bytes);
    }

    bool fiveSixFive = false;
    // With no compression, pixels are read as 5-5-5. With bit fields, the red mask is read from
    // the three masks ending at the pixel data. Any other mask or compression returns the bitmap
    // with every byte zero, unconverted.
    if (h.bitCount == 16) {
        bool clear = true;
        if (h.compression == 0) {
            clear = false;
        } else if (h.compression == 3 && h.dataOffset >= 12) {
            std::uint32_t redMask = le32(file, h.dataOffset - 12);
            if (redMask == 0x7c00 || redMask == 0xf800) {
                clear = false;
                fiveSixFive = redMask == 0xf800;
            }
        }
        if (clear)
            return formatStyleRecord(out);
    }

    // Holds one row's light or dark results and is reused for every row.
    std::vector<bool> light(static_cast<std::size_t>(width));
    for (int row = 0; row < height; ++row) {
        std::string_view src = pixels.substr(static_cast<std::size_t>(row) * sourceRow, sourceRow);
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(src[i]); };
        for (int x = 0; x < width; ++x) {
            const std::size_t ux = static_cast<std::size_t>(x);
            Rgb c{};
            switch (h.bitCount) {
            case 4:
                // The even pixel of each byte is in its high four bits.
                c = palette[x % 2 == 0 ? byte(ux / 2) >> 4 : byte(ux / 2) & 0x0f];
                break;
            case 8:
                c = palette[byte(ux)];
                break;
            case 16: {
                // A 5-bit channel of 31 scales to 255, and one of 16 scales to 16*255/31 = 131.
                unsigned v = byte(ux * 2) | byte(ux * 2 + 1) << 8;
                if (fiveSixFive)
                    c = {static_cast<int>((v >> 11 & 0x1f) * 255 / 31), static_cast<int>((v >> 5 & 0x3f) * 255 / 63),
                         static_cast<int>((v & 0x1f) * 255 / 31)};
                else
                    c = {static_cast<int>((v >> 10 & 0x1f) * 255 / 31), static_cast<int>((v >> 5 & 0x1f) * 255 / 31),
                         static_cast<int>((v & 0x1f) * 255 / 31)};
                break;
            }
            case 24:
                // Pixels are stored blue, green, red; the fourth byte of a 32-bit pixel is
                // skipped.
                c = {byte(ux * 3 + 2), byte(ux * 3 + 1), byte(ux * 3)};
                break;
            case 32:
                c = {byte(ux * 4 + 2), byte(ux * 4 + 1), byte(ux * 4)};
                break;
            }
            light[ux] = isLightPixel(c.red, c.green, c.blue);
        }
        // Source row `row` fills output row `row`.
        packStyleRow(light, out.bytes.data() + static_cast<std::size_t>(row) * outRow);
    }
    return formatStyleRecord(out);
}

Result<std::string> importBitmap(const std::string &path) {
    auto data = readFile(path);
    // An unreadable file gets the same message as a damaged one.
    if (!data)
        return refuse(kBitmapDamagedMessage);
    return convertBitmap(*data);
}

} // namespace grix
