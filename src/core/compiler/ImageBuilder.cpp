// Writing the download image from the compile copy and the glyph tables.
#include "core/compiler/CompileText.h"
#include "core/compiler/CompilerState.h"
#include "core/compiler/GlyphPainter.h"
#include "core/compiler/ImageWriter.h"
#include "core/model/Organs.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <cstdio>

namespace grix {

// Maps an ordinal within the candidate variables to a variable index and returns its encoding, or
// 0 when no variable matches or the index lies past kMaxVariables.
int variableEncoding(const CProject &project, int kind, bool writableOnly, int ordinal) {
    int index = variableForOrdinal(project, Candidates{kind, writableOnly}, ordinal);
    if (index < 0 || index >= kMaxVariables)
        return 0;
    return project.variables[static_cast<std::size_t>(index)].encoding;
}

// Sums bytes from offset 8 to length, never past the buffer, and keeps the low 16 bits, so the
// length and checksum fields and the four marker bytes at 4..7 are left out.
unsigned checksum(const std::vector<unsigned char> &buffer, int length) {
    unsigned sum = 0;
    for (int i = 8; i < length && static_cast<std::size_t>(i) < buffer.size(); ++i)
        sum += buffer[static_cast<std::size_t>(i)];
    return sum & 0xFFFF;
}

namespace {

// Turns a four-hex-digit object code into its 16-bit value; an unfound glyph's "0000" gives 0.
unsigned codeValue(const std::string &code) { return static_cast<unsigned>(parseHex(code)) & 0xFFFF; }

// Writes a register field at `offset`: the address OR the encoding of the
// variable the ordinal names among the candidates, and records that variable.
void writeRegister(CCompilerState &s, ImageWriter &out, int offset, Candidates c, int ordinal, int address) {
    int index = variableForOrdinal(s.project, c, ordinal);
    // An index past the variable table counts as no variable: encoding 0 is ORed in and -1 is
    // recorded.
    if (index >= kMaxVariables)
        index = -1;
    unsigned encoding =
        index < 0 ? 0u : static_cast<unsigned>(s.project.variables[static_cast<std::size_t>(index)].encoding);
    out.u16(offset, static_cast<unsigned>(address) | encoding);
    s.registers.push_back({offset, index, address});
}

// The register field of the reference at `pos` of an organ record, over the
// candidate list of that organ type's reference, appended at the running
// position.
void putReference(CCompilerState &s, ImageWriter &out, std::string_view record, OrganType type, std::size_t pos) {
    // When no reference of this type sits at pos, the candidate list stays empty; when several
    // match, the last wins.
    Candidates c{};
    for (const VariableReference &ref : organReferences(type))
        if (ref.pos == pos)
            c = ref.candidates;
    // The record holds the ordinal as one hex digit at pos and the address as four hex digits
    // right after it.
    writeRegister(s, out, out.pos, c, hexField(record, pos, 1), hexField(record, pos + 1, 4));
    // writeRegister writes at a fixed offset without moving the writer, so the position is
    // advanced here.
    out.pos += 2;
}

// Any rate not listed, including zero, gets code 4.
int baudCode(int baud) {
    switch (baud) {
    case 9600:
        return 0;
    case 19200:
        return 1;
    case 38400:
        return 2;
    case 57600:
        return 3;
    default:
        return 4;
    }
}

// Replaces empty text with a space before looking it up, as the strings were stored, and returns
// the string's table index.
struct StringRef {
    const CGlyphTables &tables;
    unsigned operator()(std::string_view text, int font, int cw, int ch, bool inverse, bool vector) const {
        std::string t = text.empty() ? std::string(" ") : std::string(text);
        return static_cast<unsigned>(tables.findString(t, font, cw, ch, inverse, vector));
    }
};

// Every statement starts with its organ type, y plus the organ's height, and x, then a body whose
// layout depends on the type; unknown types get the header only.
void writeStatement(CCompilerState &s, ImageWriter &out, const std::string &r) {
    int type = organType(r);
    out.put16(static_cast<unsigned>(type));
    out.put16(static_cast<unsigned>(getField(r, organ::y) + s.organHeight(r)));
    out.put16(static_cast<unsigned>(getField(r, organ::x)));
    int font = getField(r, textAttr::font);
    int cw = getField(r, textAttr::charWidth);
    int ch = getField(r, textAttr::charHeight);
    int attr = getField(r, textAttr::attr);
    bool inverse = attr & textAttr::kReverse;
    bool vector = attr & textAttr::kVector;
    StringRef find{s.tables};
    switch (static_cast<OrganType>(type)) {
    case OrganType::StaticInfo:
        out.put16(find(staticText(r), font, cw, ch, inverse, vector));
        break;
    case OrganType::DynamicInfo:
        putReference(s, out, r, OrganType::DynamicInfo, dynamicInfo::varOrdinal.pos);
        for (int t = 0; t < dynamicInfo::kStateCount; ++t)
            out.put16(find(stateText(r, t), font, cw, ch, inverse, vector));
        break;
    case OrganType::DataDisplay: {
        int digits = getField(r, dataDisplay::digits);
        // In display mode 1 with one unit, more than 4 digits are written as 4.
        if (getField(r, dataDisplay::displayMode) == 1 && getField(r, dataDisplay::unitCount) == 1 && digits > 4)
            digits = 4;
        // Digits go in the high nibble and decimals in the low one: 5 digits with 2 decimals give
        // 0x52.
        out.put8(static_cast<unsigned>(digits * 16 + getField(r, dataDisplay::decimals)));
        unsigned flags = 0;
        if (getField(r, dataDisplay::dataKind) == 1)
            flags |= 0x01;
        if (getField(r, dataDisplay::limitCheck) == 1)
            flags |= 0x02;
        if (getField(r, dataDisplay::encrypted) == 1)
            flags |= 0x04;
        if (getField(r, dataDisplay::settable) == 1)
            flags |= 0x08;
        if (getField(r, dataDisplay::unitCount) == 2)
            flags |= 0x10;
        if (getField(r, dataDisplay::displayMode) == 1)
            flags |= 0x20;
        if (getField(r, dataDisplay::isSigned) == 1)
            flags |= 0x40;
        out.put8(flags);
        putReference(s, out, r, OrganType::DataDisplay, dataDisplay::varOrdinal.pos);
        // The display names its digits by the object code of its "0" glyph at the display's font
        // and size.
        out.put16(codeValue(s.tables.objectCode("0", font, cw, ch, false)));
        out.put32(static_cast<std::uint32_t>(getField(r, dataDisplay::inputUpper)));
        out.put32(static_cast<std::uint32_t>(getField(r, dataDisplay::inputLower)));
        out.put32(static_cast<std::uint32_t>(getField(r, dataDisplay::engUpper)));
        out.put32(static_cast<std::uint32_t>(getField(r, dataDisplay::engLower)));
        break;
    }
    case OrganType::FunctionKey: {
        unsigned b6 = 0;
        if (getField(r, functionKey::hidden) == 1)
            b6 |= 0x40;
        if (getField(r, functionKey::encrypted) == 1)
            b6 |= 0x20;
        int function = getField(r, functionKey::keyFunction);
        if (function == 0)
            b6 |= 0x10;
        static const unsigned coil[] = {0x08, 0x04, 0x02, 0x01};
        int action = getField(r, functionKey::coilAction);
        if (action >= 0 && action < 4)
            b6 |= coil[action];
        unsigned b7 = function == 1 ? 0x40 : function == 2 ? 0x80 : function == 3 ? 0x20 : 0;
        if (getField(r, functionKey::rationDir) == 0)
            b7 |= 0x10;
        out.put8(b6);
        out.put8(b7);
        out.put16(static_cast<unsigned>(getField(r, functionKey::keyIndex)));
        putReference(s, out, r, OrganType::FunctionKey, functionKey::bitOrdinal.pos);
        // A picture jump stores the picture number less one; any other jump kind stores 0.
        out.put16(getField(r, functionKey::jumpKind) == 0
                      ? static_cast<unsigned>(getField(r, functionKey::jumpPicture) - 1)
                      : 0u);
        putReference(s, out, r, OrganType::FunctionKey, functionKey::byteOrdinal.pos);
        out.put16(static_cast<unsigned>(getField(r, functionKey::setValue)));
        break;
    }
    case OrganType::IndicatorLamp:
        putReference(s, out, r, OrganType::IndicatorLamp, lamp::bitOrdinal.pos);
        // A lamp stores the object codes of its two bitmaps, for states 0 and 1.
        out.put16(codeValue(s.tables.objectCode(lampBitmapName(r, 0), 0, 0, 0, false)));
        out.put16(codeValue(s.tables.objectCode(lampBitmapName(r, 1), 0, 0, 0, false)));
        break;
    case OrganType::BarGraph:
    case OrganType::TrendGraph: {
        putReference(s, out, r, static_cast<OrganType>(type), graph::varOrdinal.pos);
        unsigned b8 = 0;
        if (type == OrganType::BarGraph) {
            static const unsigned direction[] = {0x80, 0x40, 0x10, 0x20};
            int d = getField(r, graph::direction);
            if (d >= 0 && d < 4)
                b8 |= direction[d];
        }
        // Exactly one of the signed (0x04) and unsigned (0x08) bits is always set.
        b8 |= getField(r, graph::isSigned) != 0 ? 0x04 : 0x08;
        if (getField(r, graph::unitCount) == 2)
            b8 |= 0x01;
        out.put8(b8);
        out.put8(0);
        out.put16(static_cast<unsigned>(getField(r, graph::width)));
        out.put16(static_cast<unsigned>(getField(r, graph::height)));
        out.put32(static_cast<std::uint32_t>(getField(r, graph::zeroScale)));
        out.put32(static_cast<std::uint32_t>(getField(r, graph::fullScale)));
        // Only a trend graph adds its point count and interval.
        if (type == OrganType::TrendGraph) {
            out.put16(static_cast<unsigned>(getField(r, graph::points)));
            out.put16(static_cast<unsigned>(getField(r, graph::interval)));
        }
        break;
    }
    default:
        break;
    }
}

bool startsWith(const std::string &s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

} // namespace

// Fills in default settings strings on the project itself when they are empty, then writes the
// header, pictures, alarms, strings and fixed glyph libraries in that order, storing each
// section's start in the header. Returns the image length, which includes 10 reserve bytes at the
// end.
int buildImage(CCompilerState &s, std::vector<unsigned char> &buffer) {
    CProject &project = s.project;
    bool integrated = s.isIntegrated();
    if (project.projectSettings.empty())
        project.projectSettings =
            integrated || project.deviceName == "ZUNTE" ? "01ffff0010101b5601b57" : "01ffff001010000000000";
    if (project.rationSettings.empty())
        project.rationSettings = "00000000000000";
    const std::string &ps = project.projectSettings;
    const std::string &rs = project.rationSettings;

    // Filling with 0xFF leaves every byte that is never written, including the reserve, as 0xFF.
    buffer.assign(kImageBufferSize, 0xFF);
    s.registers.clear();
    ImageWriter out(buffer);
    const ActiveScreen &scr = project.screen;
    out.u8(4, 0x12);
    out.u8(5, 0x34);
    out.u8(6, 0x56);
    out.u8(7, 0x78);
    // Canvas sizes are divided by the screen scale and truncated: 640 at scale 2.0 gives 320.
    out.u16(8, static_cast<unsigned>(static_cast<int>(static_cast<float>(scr.canvasWidth) / scr.scale)));
    out.u16(10, static_cast<unsigned>(static_cast<int>(static_cast<float>(scr.canvasHeight) / scr.scale)));
    int keys = std::clamp(scr.keyCount, 0, kMaxKeys);
    out.u16(12, static_cast<unsigned>(keys));
    for (int k = 0; k < keys; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "H%04d", s.keyStyle(k));
        out.u16(14 + 2 * k, codeValue(s.tables.objectCode(name, 0, 0, 0, false)));
    }
    out.u16(142, static_cast<unsigned>(hexField(ps, 0, 2) - 1));
    writeRegister(s, out, 144, Candidates{kByteVariable, true}, hexField(ps, 16, 1), hexField(ps, 17, 4));
    out.u16(146, static_cast<unsigned>(hexField(ps, 2, 4)));
    // Both control registers are positions in the settings dialog's list of
    // read/write byte variables; decoding this one over every byte variable
    // would send a read-only neighbour when one comes first.
    writeRegister(s, out, 148, Candidates{kByteVariable, true}, hexField(ps, 11, 1), hexField(ps, 12, 4));
    // An integrated device writes 0xFF for its device index, baud code and station.
    out.u8(150, integrated ? 0xFFu : static_cast<unsigned>(s.options.deviceIndex));
    out.u8(151, static_cast<unsigned>(hexField(ps, 6, 2)));
    out.u8(152, integrated ? 0xFFu : static_cast<unsigned>(baudCode(project.baudRate)));
    out.u8(153, integrated ? 0xFFu : static_cast<unsigned>(project.station));
    writeRegister(s, out, 154, Candidates{kByteVariable, false}, hexField(rs, 4, 1), hexField(rs, 5, 4));
    out.u16(156, static_cast<unsigned>(hexField(rs, 0, 4)));
    writeRegister(s, out, 158, Candidates{kByteVariable, true}, hexField(rs, 9, 1), hexField(rs, 10, 4));
    // The picture section always begins at offset 170.
    out.u16(160, 170);

    // Pictures: count, start table, statement tables.
    int n = static_cast<int>(s.pictures.size());
    out.pos = 170;
    out.put16(static_cast<unsigned>(n));
    // Each picture has a two-byte start entry after the count, and its statements follow the whole
    // table. Starts are relative to 170, so with 3 pictures the statements begin at 178 and the
    // first start is 8.
    out.pos = 172 + 2 * n;
    for (int p = 0; p < n; ++p) {
        out.u16(172 + 2 * p, static_cast<unsigned>(out.pos - 170));
        const auto &pic = s.pictures[static_cast<std::size_t>(p)];
        // Element 0 of a picture is skipped, as is any record whose organ type is negative; each
        // picture's statements end with 0x00FF.
        for (std::size_t k = 1; k < pic.size(); ++k)
            if (organType(pic[k]) >= 0)
                writeStatement(s, out, pic[k]);
        out.put16(0x00FF);
    }

    // Alarms.
    out.u16(162, static_cast<unsigned>(out.pos));
    const std::string &alarm = s.alarmConverted;
    // Without alarms, the count is 0 and a register word follows, addressed at 960 for an
    // integrated or ZUNTE-named device and 0 otherwise, carrying the first bit variable's
    // encoding.
    if (alarm.empty()) {
        int first = std::clamp(project.firstBitVar, 0, kMaxVariables - 1);
        bool zunte = integrated || startsWith(project.deviceName, "ZUNTE");
        out.put16(0);
        out.put16(
            static_cast<unsigned>((zunte ? 960 : 0) | project.variables[static_cast<std::size_t>(first)].encoding));
        s.registers.push_back({out.pos - 2, first, zunte ? 960 : 0});
    } else {
        auto texts = alarmTexts(alarm);
        // Font and character size are two-digit hex fields of the alarm settings, shared by all
        // alarm texts.
        int font = hexField(alarm, 7, 2), cw = hexField(alarm, 9, 2), ch = hexField(alarm, 11, 2);
        out.put16(static_cast<unsigned>(texts.size()));
        writeRegister(s, out, out.pos, Candidates{kBitVariable, false}, hexField(alarm, 2, 1), hexField(alarm, 3, 4));
        out.pos += 2;
        StringRef find{s.tables};
        for (const std::string &t : texts)
            out.put16(find(t, font, cw, ch, false, false));
    }

    // Strings.
    const auto &strings = s.tables.strings();
    int stringBase = out.pos;
    out.u16(164, static_cast<unsigned>(stringBase));
    out.put16(static_cast<unsigned>(strings.size()));
    // After the count, each string takes four bytes, an offset from stringBase and an object
    // count, and the object codes follow all of them. Two strings of 3 and 1 codes get offsets 10
    // and 16.
    int objects = stringBase + 2 + 4 * static_cast<int>(strings.size());
    for (const StringEntry &e : strings) {
        int count = static_cast<int>(e.codes.size()) / 4;
        out.put16(static_cast<unsigned>(objects - stringBase));
        out.put16(static_cast<unsigned>(count));
        objects += 2 * count;
    }
    for (const StringEntry &e : strings)
        for (std::size_t i = 0; i + 4 <= e.codes.size(); i += 4)
            out.put16(codeValue(e.codes.substr(i, 4)));

    // Fixed libraries with their dot matrices.
    const auto &fixed = s.tables.fixedLibraries();
    int fixedBase = out.pos;
    out.u16(166, static_cast<unsigned>(fixedBase));
    out.put16(static_cast<unsigned>(fixed.size()));
    // Each library header takes six bytes: data offset from fixedBase, glyph count, height and
    // width. A 12 x 12 library with minSpacing 8 takes 16 x 2 = 32 bytes per glyph.
    int data = fixedBase + 2 + 6 * static_cast<int>(fixed.size());
    for (const FixedLibrary &lib : fixed) {
        out.put16(static_cast<unsigned>(data - fixedBase));
        out.put16(static_cast<unsigned>(lib.glyphs.size()));
        out.put8(static_cast<unsigned>(lib.height));
        out.put8(static_cast<unsigned>(lib.width));
        int bytes = s.tables.glyphBytes(lib.width, lib.height);
        data += bytes * static_cast<int>(lib.glyphs.size());
    }
    CGlyphPainter painter(s.options.styles, s.tables, s.fonts);
    std::vector<unsigned char> glyph;
    // Dot matrices follow in the same library and glyph order that the headers counted.
    for (const FixedLibrary &lib : fixed) {
        glyph.assign(static_cast<std::size_t>(s.tables.glyphBytes(lib.width, lib.height)), 0);
        for (const LibraryGlyph &g : lib.glyphs) {
            int bytes = painter.drawGlyph(g.text, g.font, lib.width, lib.height, glyph.data());
            for (int i = 0; i < bytes; ++i)
                out.put8(glyph[static_cast<std::size_t>(i)]);
        }
    }

    // No custom library survives a compile; then the 10 reserve bytes.
    out.u16(168, static_cast<unsigned>(out.pos));
    // The custom library count is always written as zero.
    out.put16(0);
    int length = out.pos + 10;
    // The stored length leaves out the first 8 bytes.
    out.u16(0, static_cast<unsigned>(length - 8));
    // The checksum is written after every other byte, because it covers offsets 8 up to the full
    // length.
    out.u16(2, checksum(buffer, length));
    return length;
}

} // namespace grix
