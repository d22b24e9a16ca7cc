// The structure listing: the image field by field, in the style of an
// assembler source, GBK text with "\r\n" line ends.
#include "core/compiler/CompilerState.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <cstdio>

namespace grix {

namespace {

// Renders the image in the listing's notation, and collects every line in `out`; an offset outside
// the image reads as 0xFF instead of indexing past the vector.
class ListingWriter {
public:
    explicit ListingWriter(const std::vector<unsigned char> &image) : image_(image) {}

    unsigned byte(int offset) const {
        return offset >= 0 && static_cast<std::size_t>(offset) < image_.size()
                   ? image_[static_cast<std::size_t>(offset)]
                   : 0xFFu;
    }
    // Big-endian, the same order ImageWriter::u16 writes: bytes 0x01,0x2A give 0x012A, which is
    // 298.
    unsigned word(int offset) const { return byte(offset) << 8 | byte(offset + 1); }
    // The leading 0 and trailing H follow assembler hex notation: 0xAB gives "0ABH" and 0x05 gives
    // "005H".
    static std::string hexByte(unsigned b) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0%02XH", b & 0xFF);
        return buf;
    }
    // Always five hex digits between "0" and "H", which fits the 8-byte buffer with its
    // terminator: bytes 0x01,0x2A give "0012AH".
    std::string wordValue(int offset) const {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0%02X%02XH", byte(offset), byte(offset + 1));
        return buf;
    }
    // Program texts come as UTF-8 and are converted here; project texts are
    // GBK already.
    void text(std::string_view utf8) { out += gbk(utf8); }
    // Appended with no conversion, so it must already be GBK.
    void raw(std::string_view gbkBytes) { out += gbkBytes; }
    // Ends every field line: tab, semicolon, the converted text and "\r\n".
    void comment(std::string_view utf8) { text("\t;" + std::string(utf8) + "\r\n"); }
    void wordLine(int offset, std::string_view utf8Comment) {
        out += "DW\t" + wordValue(offset);
        comment(utf8Comment);
    }
    // Words from `offset` on, separated by commas. Appended piece by piece:
    // building "," + text as a temporary trips GCC's -Wrestrict at -O3.
    void wordList(int offset, int count) {
        // `count` counts words, so the offset steps by two; a count of 0 or less appends nothing.
        for (int i = 0; i < count; ++i) {
            if (i)
                out += ',';
            out += wordValue(offset + 2 * i);
        }
    }
    // Byte values, 16 to a line.
    void byteLines(int offset, int count) {
        // A count of 0 or less leaves a bare "DB\t" for the caller's comment to close. After every
        // 16th value a new "DB" line starts, and no separator follows the last value.
        out += "DB\t";
        for (int i = 0; i < count; ++i) {
            out += hexByte(byte(offset + i));
            if (i + 1 < count)
                out += (i + 1) % 16 == 0 ? "\r\nDB\t" : ",";
        }
    }
    // The listing so far, already GBK.
    std::string out;

private:
    // Held by reference, so the image must outlive the writer.
    const std::vector<unsigned char> &image_;
};

// Formats with up to two ints; `b` matters only to formats with a second conversion. Text longer
// than 127 bytes is cut short.
std::string numberText(const char *format, int a, int b = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

} // namespace

// Lists the fixed header at absolute offsets 0 to 169, then follows offsets stored in the image
// itself: the picture table at 172, and the alarm, string, fixed and custom blocks whose addresses
// sit at 162 to 168. Counts are read from the image, so the listing shows what was written, not
// what the project says.
std::string writeListing(const CCompilerState &s, const std::vector<unsigned char> &image) {
    ListingWriter w(image);
    const CProject &project = s.project;
    w.text(";**********一体化机下载数据结构文件**********\r\n");
    w.text("\r\n;**********系统级数据**********\r\n\r\n");
    w.wordLine(0, "文件长度");
    w.wordLine(2, "文件和校验");
    // The user mark is one 32-bit value. ImageWriter::u32 writes its low half first, so the first
    // word listed is the low half.
    w.out += "DW\t" + w.wordValue(4) + "," + w.wordValue(6);
    w.comment("用户标示");
    w.wordLine(8, "屏宽");
    w.wordLine(10, "屏高");
    w.wordLine(12, "按键数");
    // Clamped, so a negative or oversized key count cannot take the loop beyond kMaxKeys names.
    int keys = std::clamp(project.screen.keyCount, 0, kMaxKeys);
    for (int k = 0; k < keys; ++k) {
        w.out += "DW\t" + w.wordValue(14 + 2 * k) + "\t;";
        w.raw(project.screen.keyName[static_cast<std::size_t>(k)]);
        w.out += "\r\n";
    }
    // The key area holds 128 bytes from 14 to 141, and the unused tail is dumped as bytes. With 5
    // keys, words fill 14..23 and 118 bytes follow from 24, ending exactly before the start
    // picture at 142.
    w.byteLines(14 + 2 * keys, 128 - 2 * keys);
    w.comment("未定义的按键地址存放空间");
    w.wordLine(142, "起始画面");
    w.wordLine(144, "画面寄存器");
    w.wordLine(146, "口令");
    w.wordLine(148, "口令寄存器");
    // The integrated build reads only byte 151 here; bytes 150, 152 and 153 are printed as fixed
    // 0FFH whatever the image holds.
    if (!s.isIntegrated()) {
        w.out += "DB\t" + ListingWriter::hexByte(w.byte(150));
        w.comment("PLC设备类型");
        w.out += "DB\t" + ListingWriter::hexByte(w.byte(151));
        w.comment("屏保时间模式");
        w.out += "DB\t" + ListingWriter::hexByte(w.byte(152));
        w.comment("波特率模式");
        w.out += "DB\t" + ListingWriter::hexByte(w.byte(153));
        w.comment("PLC从站号");
    } else {
        w.text("DB\t0FFH\t;1B数据保留\r\n");
        w.out += "DB\t" + ListingWriter::hexByte(w.byte(151));
        w.comment("屏保时间模式");
        w.text("DB\t0FFH,0FFH\t;2B数据保留\r\n");
    }
    w.wordLine(154, "配方寄存器");
    w.wordLine(156, "配方长度");
    w.wordLine(158, "配方序号寄存器");
    w.wordLine(160, "画面数据地址");
    w.wordLine(162, "报警数据地址");
    w.wordLine(164, "字符串库地址");
    w.wordLine(166, "固定库地址");
    w.wordLine(168, "定制库地址");

    w.text("\r\n;**********画面级数据**********\r\n\r\n");
    w.wordLine(170, "画面总数");
    int pictures = static_cast<int>(w.word(170));
    for (int p = 0; p < pictures; ++p)
        w.wordLine(172 + 2 * p, numberText("%d号画面语句表起点", p));
    static const char *typeNames[] = {"静态信息", "动态信息", "数据显示", "功能按键", "指示灯", "柱状图", "趋势图"};
    for (int p = 0; p < pictures; ++p) {
        w.text(numberText(";画面%d语句表\r\n", p));
        // Statement-table offsets are relative to offset 170: a stored 0x0040 puts the table at
        // 234.
        int at = 170 + static_cast<int>(w.word(172 + 2 * p));
        for (;;) {
            unsigned type = w.word(at);
            // The table ends at the first word whose type is at least kOrganTypeCount or has size
            // 0. The end statement below is printed as a constant, not read from the image.
            int size = type < kOrganTypeCount ? statementSize(static_cast<int>(type)) : 0;
            if (size == 0)
                break;
            w.out += "DW\t";
            // statementSize is in bytes, and each list entry is one word.
            w.wordList(at, size / 2);
            w.comment(typeNames[type]);
            at += size;
        }
        w.text("DW\t000FFH\t;画面结束语句\r\n");
    }

    // The alarm block's address is absolute, not relative to 170; its first word is the alarm
    // count.
    int alarmAt = static_cast<int>(w.word(162));
    int alarms = static_cast<int>(w.word(alarmAt));
    w.wordLine(alarmAt, "报警个数");
    w.wordLine(alarmAt + 2, "报警起始地址");
    for (int i = 0; i < alarms; ++i)
        w.wordLine(alarmAt + 4 + 2 * i, numberText("%d号报警语句地址", i));

    w.text("\r\n;**********运行库**********\r\n\r\n");
    // Each string entry has 4 bytes, a relative address and a character count, starting 2 past the
    // block: entry 1 sits at stringAt+6 and stringAt+8.
    int stringAt = static_cast<int>(w.word(164));
    int strings = static_cast<int>(w.word(stringAt));
    w.wordLine(stringAt, "字符串库数量");
    for (int i = 0; i < strings; ++i) {
        w.wordLine(stringAt + 2 + 4 * i, numberText("%d号字符串相对地址", i));
        w.wordLine(stringAt + 4 + 4 * i, numberText("%d号字符串包含字符数量", i));
    }
    const auto &table = s.tables.strings();
    for (int i = 0; i < strings; ++i) {
        // The address counts from the start of the string block, and each character takes one
        // word, so `count` words are listed.
        int at = stringAt + static_cast<int>(w.word(stringAt + 2 + 4 * i));
        int count = static_cast<int>(w.word(stringAt + 4 + 4 * i));
        w.out += "DW\t";
        w.wordList(at, count);
        w.text(numberText("\t;%d号字符串对象(", i));
        // The source text comes from the compiler's table and is shown only when that index exists
        // there; the image's count is not checked against it.
        if (static_cast<std::size_t>(i) < table.size())
            w.raw(table[static_cast<std::size_t>(i)].text);
        w.out += ")\r\n";
    }

    // Each fixed-library entry has 6 bytes: a relative address, a glyph count, then a height byte
    // and a width byte. Entry 0 reads them at fixedAt+2, +4, +6 and +7.
    int fixedAt = static_cast<int>(w.word(166));
    int libraries = static_cast<int>(w.word(fixedAt));
    w.wordLine(fixedAt, "固定库数量");
    for (int i = 0; i < libraries; ++i) {
        w.wordLine(fixedAt + 2 + 6 * i, numberText("%d号固定库相对地址", i));
        w.wordLine(fixedAt + 4 + 6 * i, numberText("%d号固定库元件数", i));
        w.wordLine(fixedAt + 6 + 6 * i, numberText("%d号固定库尺寸", i));
    }
    const auto &fixed = s.tables.fixedLibraries();
    for (int i = 0; i < libraries; ++i) {
        int at = fixedAt + static_cast<int>(w.word(fixedAt + 2 + 6 * i));
        int glyphs = static_cast<int>(w.word(fixedAt + 4 + 6 * i));
        int height = static_cast<int>(w.byte(fixedAt + 6 + 6 * i));
        int width = static_cast<int>(w.byte(fixedAt + 7 + 6 * i));
        // The glyphs lie back to back, each `bytes` long, so glyph j starts at at + j*bytes.
        int bytes = s.tables.glyphBytes(width, height);
        for (int j = 0; j < glyphs; ++j) {
            w.byteLines(at + j * bytes, bytes);
            w.text(numberText("\t;%d号固定库%d号点阵(", i, j));
            if (static_cast<std::size_t>(i) < fixed.size() &&
                static_cast<std::size_t>(j) < fixed[static_cast<std::size_t>(i)].glyphs.size())
                w.raw(fixed[static_cast<std::size_t>(i)].glyphs[static_cast<std::size_t>(j)].text);
            w.out += ")\r\n";
        }
    }
    // Only the custom library's count word is listed.
    w.wordLine(static_cast<int>(w.word(168)), "定制库数量");
    w.out += "END";
    return w.out;
}

} // namespace grix
