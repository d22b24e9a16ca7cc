/*
 * Reads and writes the GRIX.slm byte layout, and loads one item into the download dialog's slots.
 * parseSystemLibrary walks the data with one ByteReader, item by item and set by set, and fails
 * with the same damaged-file message whenever a read comes up short. formatSystemLibrary checks
 * each value against its field width before appending it, so it either fails or gives a complete
 * file. readSystemLibrary and writeSystemLibrary join these to file I/O, and loadSystemItem reads
 * the whole file before it touches the caller's sets.
 */
#include "core/libraries/SystemLibrary.h"

#include "core/io/Bytes.h"
#include "core/io/Files.h"
#include "core/text/Gbk.h"

namespace grix {

namespace {

// Each glyph record is one code byte followed by this many text bytes; parsing slices glyphs at
// offset 4*g, so the two sizes must stay in step.
constexpr std::size_t kGlyphTextSize = 3;

// Text of a fixed-size NUL-terminated field: the bytes before the first NUL.
std::string cString(std::string_view field) { return std::string(field.substr(0, field.find('\0'))); }

// Pads text with NULs to exactly size bytes, so text must be no longer than size;
// formatSystemLibrary checks names and glyph texts before calling it.
void appendFixed(std::string &out, std::string_view text, std::size_t size) {
    out.append(text);
    out.append(size - text.size(), '\0');
}

Result<SystemLibrary> damaged() { return Result<SystemLibrary>::failure("GRIX.slm 已损坏：数据不完整。"); }

// A glyph text is one single-byte character or one double-byte GBK character.
bool isGlyphText(std::string_view text) {
    // A lone byte must be neither NUL nor a GBK lead byte, because a lead byte needs a trail byte;
    // two bytes must be a lead byte followed by a non-NUL byte. Either way at least one NUL is
    // left in the 3-byte field, so cString reads the text back unchanged.
    if (text.size() == 1)
        return text[0] != '\0' && !isGbkLeadByte(static_cast<unsigned char>(text[0]));
    return text.size() == 2 && isGbkLeadByte(static_cast<unsigned char>(text[0])) && text[1] != '\0';
}

} // namespace

void SystemGlyphSets::clearCounts() {
    for (SystemGlyphSet &set : sets)
        set.glyphs.clear();
}

bool hasSystemLibraryHeader(std::string_view data) {
    if (data.size() < kSystemLibraryHeaderSize)
        return false;
    return cString(data.substr(0, kSystemLibraryHeaderSize)) == kSystemLibraryMagic;
}

Result<SystemLibrary> parseSystemLibrary(std::string_view data) {
    if (!hasSystemLibraryHeader(data))
        return Result<SystemLibrary>::failure("GRIX.slm 不是内部专用库文件。");
    // The item count and everything after it start right after the 64-byte header.
    ByteReader in(data.substr(kSystemLibraryHeaderSize));
    auto itemCount = in.u16();
    if (!itemCount)
        return damaged();
    SystemLibrary library;
    for (int i = 0; i < *itemCount; ++i) {
        SystemLibraryItem item;
        auto version = in.u16();
        auto name = in.bytes(kSystemItemNameSize);
        auto setCount = in.u8();
        if (!version || !name || !setCount)
            return damaged();
        item.version = *version;
        item.name = cString(*name);
        for (int s = 0; s < *setCount; ++s) {
            auto head = in.bytes(4);
            if (!head)
                return damaged();
            SystemGlyphSet set;
            set.number = static_cast<unsigned char>((*head)[0]);
            set.width = static_cast<unsigned char>((*head)[1]);
            set.height = static_cast<unsigned char>((*head)[2]);
            int glyphCount = static_cast<unsigned char>((*head)[3]);
            // All g glyphs of a set are fetched in one read of g*4 bytes, e.g. 10 glyphs take 40
            // bytes, so a truncated set fails before any glyph is built.
            auto glyphs = in.bytes(static_cast<std::size_t>(glyphCount) * (1 + kGlyphTextSize));
            if (!glyphs)
                return damaged();
            set.glyphs.reserve(glyphCount);
            for (int g = 0; g < glyphCount; ++g) {
                std::string_view raw = glyphs->substr(static_cast<std::size_t>(g) * 4, 4);
                // The text is the bytes before the first NUL among the 3 that follow the code
                // byte.
                set.glyphs.push_back({static_cast<std::uint8_t>(raw[0]), cString(raw.substr(1))});
            }
            item.sets.push_back(std::move(set));
        }
        library.items.push_back(std::move(item));
    }
    return library;
}

Result<std::string> formatSystemLibrary(const SystemLibrary &library) {
    if (library.items.size() > 0xffff)
        return Result<std::string>::failure("内部专用库的条目不得多于65535个。");
    std::string out;
    appendFixed(out, kSystemLibraryMagic, kSystemLibraryHeaderSize);
    appendU16(out, static_cast<std::uint16_t>(library.items.size()));
    for (const SystemLibraryItem &item : library.items) {
        if (item.version < 0 || item.version > 0xffff)
            return Result<std::string>::failure("内部专用库条目的版本号必须在0至65535之间。");
        // A 64-byte name would leave no terminating NUL, and an embedded NUL would cut the name
        // short on reading, so both are refused.
        if (item.name.size() >= kSystemItemNameSize || item.name.find('\0') != std::string::npos)
            return Result<std::string>::failure("内部专用库条目的名称不得超过63字节。");
        if (item.sets.size() > 255)
            return Result<std::string>::failure("内部专用库条目的字库不得多于255个。");
        appendU16(out, static_cast<std::uint16_t>(item.version));
        appendFixed(out, item.name, kSystemItemNameSize);
        appendU8(out, static_cast<std::uint8_t>(item.sets.size()));
        for (const SystemGlyphSet &set : item.sets) {
            auto byteSized = [](int v) { return v >= 0 && v <= 255; };
            if (!byteSized(set.number) || !byteSized(set.width) || !byteSized(set.height) || set.glyphs.size() > 255)
                return Result<std::string>::failure("内部专用库字库的编号、尺寸或字数超出范围。");
            appendU8(out, static_cast<std::uint8_t>(set.number));
            appendU8(out, static_cast<std::uint8_t>(set.width));
            appendU8(out, static_cast<std::uint8_t>(set.height));
            appendU8(out, static_cast<std::uint8_t>(set.glyphs.size()));
            for (const SystemGlyph &glyph : set.glyphs) {
                if (!isGlyphText(glyph.text))
                    return Result<std::string>::failure("内部专用库的字模文字必须是一个字符。");
                appendU8(out, glyph.code);
                appendFixed(out, glyph.text, kGlyphTextSize);
            }
        }
    }
    return out;
}

Result<SystemLibrary> readSystemLibrary(const std::string &path) {
    auto data = readFile(path);
    if (!data)
        return data.status();
    return parseSystemLibrary(*data);
}

Status writeSystemLibrary(const std::string &path, const SystemLibrary &library) {
    auto bytes = formatSystemLibrary(library);
    if (!bytes)
        return bytes.status();
    return writeFileAtomic(path, *bytes);
}

Status loadSystemItem(const std::string &path, int index, SystemGlyphSets &sets) {
    auto library = readSystemLibrary(path);
    if (!library)
        return library.status();
    // Sets are cleared only after the file has parsed, so a read failure leaves them as they were;
    // slots past the item's last set stay empty.
    sets.clearCounts();
    // Only the low byte of index counts: 257 selects item 1, and -1 selects item 255.
    std::size_t chosen = static_cast<std::size_t>(index) & 0xffu;
    if (chosen >= library->items.size())
        return Status::success();
    const SystemLibraryItem &item = library->items[chosen];
    // An item's sets past the 16th are dropped; each slot takes the whole set, including its
    // number and size.
    for (std::size_t s = 0; s < item.sets.size() && s < sets.sets.size(); ++s)
        sets.sets[s] = item.sets[s];
    return Status::success();
}

} // namespace grix
