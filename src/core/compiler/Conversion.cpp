// Turning the project's texts and bitmaps into strings, glyph requests and
// glyph libraries; the image length and the space report.
#include "core/compiler/CompileText.h"
#include "core/compiler/CompilerState.h"
#include "core/model/Organs.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <cstdio>

namespace grix {

namespace {

constexpr const char *kGlyphsFull = "不同的单字符、双字符或位图组合个数溢出!\r\n";
// The alarm step and the organ step name the full string table differently.
constexpr const char *kAlarmStringsFull =
    "系统中总共含有不同的报警、静态和动态信息以及系统自动填充字符串个数之和个数溢出!\r\n";
constexpr const char *kStaticStringsFull =
    "系统中总共含有不同的报警、静态和动态信息以及系统自动填充字符串个数之和溢出!\r\n";

// Order of the organs in a picture of the image.
int organGroup(std::string_view record) {
    // Settable data displays sort first (0), other data displays next (1), then lamps, function
    // keys, dynamic info, static info, bar graphs and trend graphs, with any other type last (8).
    switch (static_cast<OrganType>(organType(record))) {
    case OrganType::DataDisplay:
        return getField(record, dataDisplay::settable) == 1 ? 0 : 1;
    case OrganType::IndicatorLamp:
        return 2;
    case OrganType::FunctionKey:
        return 3;
    case OrganType::DynamicInfo:
        return 4;
    case OrganType::StaticInfo:
        return 5;
    case OrganType::BarGraph:
        return 6;
    case OrganType::TrendGraph:
        return 7;
    default:
        return 8;
    }
}

// The organ number is the organ's slot in the regrouped compile copy, not its slot in the project.
std::string objectLimitMessage(int picture, int organNumber) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "错误:画面 %d 元件 %d 的长度不能超过 %d 个单字符、双字符或位图!\r\n", picture,
                  organNumber, kMaxStringObjects);
    return buf;
}

// Key style 7 gives "H0007"; a number above 9999 prints more digits.
std::string styleName(char kind, int number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%04d", kind, number);
    return buf;
}

} // namespace

// Texts are measured through the glyph tables at the organ's character height, and a dynamic info
// takes its tallest state but never less than that height. Keys and lamps take their rounded style
// bitmap height, graphs their stored height, and an unknown type 0.
int CCompilerState::organHeight(std::string_view r) const {
    int ch = getField(r, textAttr::charHeight);
    switch (static_cast<OrganType>(organType(r))) {
    case OrganType::StaticInfo:
        return tables.textHeight(staticText(r), ch);
    case OrganType::DynamicInfo: {
        int h = ch;
        for (int t = 0; t < dynamicInfo::kStateCount; ++t)
            h = std::max(h, tables.textHeight(stateText(r, t), ch));
        return h;
    }
    case OrganType::DataDisplay:
        return ch;
    case OrganType::FunctionKey:
        return roundUp(sizes.size(kStyleFunctionKey, keyStyle(getField(r, functionKey::keyIndex))).height);
    case OrganType::IndicatorLamp:
        // A lamp record holds two four-digit style numbers at offsets 16 and 20, and the taller
        // bitmap sets the height.
        return roundUp(std::max(sizes.size(kStyleLamp, decField(r, 16, 4)).height,
                                sizes.size(kStyleLamp, decField(r, 20, 4)).height));
    case OrganType::BarGraph:
    case OrganType::TrendGraph:
        return getField(r, graph::height);
    default:
        return 0;
    }
}

// Each stage fills tables that the next one reads, and the errors checks return false before a
// later stage runs on tables that overflowed.
bool CCompilerState::convert() {
    // 1-2: compile copy, regrouped by organ kind.
    pictures.assign(static_cast<std::size_t>(pictureCount()), {});
    for (int p = 0; p < pictureCount(); ++p) {
        auto &pic = pictures[static_cast<std::size_t>(p)];
        pic.push_back(organ(p, 0));
        std::vector<std::string> organs;
        for (int k = 1; k <= organCount(p); ++k)
            organs.push_back(organ(p, k));
        // A stable sort keeps the project order within a group: [lamp, static info, settable
        // display] becomes [settable display, lamp, static info].
        std::stable_sort(organs.begin(), organs.end(),
                         [](const std::string &a, const std::string &b) { return organGroup(a) < organGroup(b); });
        pic.insert(pic.end(), organs.begin(), organs.end());
    }
    // 3-4: tables and the digit sets of data displays.
    tables.reset();
    for (const auto &pic : pictures) {
        for (std::size_t k = 1; k < pic.size(); ++k) {
            const std::string &r = pic[k];
            if (organType(r) != OrganType::DataDisplay)
                continue;
            if (!tables.addDigitSet(getField(r, textAttr::font), getField(r, textAttr::charWidth),
                                    getField(r, textAttr::charHeight))) {
                fault("寄存器元件的显示尺寸的不同组合不能超过16种!\r\n");
                // The break only leaves this picture; the errors check below is what stops the
                // conversion.
                break;
            }
        }
    }
    if (errors)
        return false;
    // 5: vector strings.
    tables.resetVectors();
    for (const auto &pic : pictures) {
        for (std::size_t k = 1; k < pic.size(); ++k) {
            const std::string &r = pic[k];
            int type = organType(r);
            int attr = getField(r, textAttr::attr);
            if ((type != OrganType::StaticInfo && type != OrganType::DynamicInfo) || !(attr & textAttr::kVector))
                continue;
            std::vector<std::string> texts;
            if (type == OrganType::StaticInfo)
                texts.push_back(staticText(r));
            else
                for (int t = 0; t < dynamicInfo::kStateCount; ++t)
                    texts.push_back(stateText(r, t));
            bool full = false;
            for (std::string &t : texts) {
                // An empty state or static text is registered as one space, so it still gets a
                // vector string.
                if (t.empty())
                    t = " ";
                if (!tables.registerVector(t, getField(r, textAttr::font), getField(r, textAttr::charWidth),
                                           getField(r, textAttr::charHeight), attr & textAttr::kReverse)) {
                    fault("矢量字符串个数溢出!\r\n");
                    full = true;
                    break;
                }
            }
            if (full)
                break;
        }
    }
    if (errors)
        return false;
    // 6: key bitmaps.
    for (int k = 0; k < std::min(project.screen.keyCount, kMaxKeys); ++k) {
        if (!tables.requestGlyph(styleName('H', keyStyle(k)), 0, 0, 0)) {
            fault(kGlyphsFull);
            break;
        }
    }
    // 7: alarm texts, padded to one width.
    const std::string &alarm = project.alarmSettings;
    // With no alarm settings the converted copy stays empty, and imageLength() then counts no
    // alarm texts.
    alarmConverted = alarm;
    if (!alarm.empty()) {
        // Font, character width and character height are two hex digits each at offsets 7, 9 and
        // 11. The first 13 characters are kept as the converted header.
        int font = hexField(alarm, 7, 2);
        int cw = hexField(alarm, 9, 2);
        int ch = hexField(alarm, 11, 2);
        auto texts = alarmTexts(alarm);
        alarmConverted = std::string(field(alarm, 0, 13));
        int widest = 0;
        for (const std::string &t : texts)
            widest = std::max(widest, tables.textWidth(t, cw));
        // Every text is padded to the rounded widest width: with widest 48, a text 30 wide and cw
        // 8, the gap is 18 and (18 + 7) / 8 = 3 spaces are added. When cw is 0, no spaces are
        // added.
        widest = roundUp(widest);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::string t = texts[i];
            int gap = widest - tables.textWidth(t, cw);
            if (gap >= 1 && cw > 0) {
                int spaces = (gap + cw - 1) / cw;
                t.append(static_cast<std::size_t>(spaces), ' ');
            }
            alarmConverted += hex2(static_cast<int>(t.size())) + t;
            if (!tables.addString(t, font, cw, ch, false, false))
                fault(kAlarmStringsFull);
            if (tables.objectCount(t) > kMaxStringObjects) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "报警条数 %d 的长度不能超过 %d 个单字符、双字符或位图!\r\n",
                              static_cast<int>(i) + 1, kMaxStringObjects);
                fault(buf);
            }
            if (!tables.requestTextGlyphs(t, font, cw, ch, false)) {
                fault(kGlyphsFull);
                break;
            }
        }
    }
    // 8: strings and glyphs of the organs.
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        const auto &pic = pictures[p];
        for (std::size_t k = 1; k < pic.size(); ++k) {
            const std::string &r = pic[k];
            int type = organType(r);
            int font = getField(r, textAttr::font);
            int cw = getField(r, textAttr::charWidth);
            int ch = getField(r, textAttr::charHeight);
            int attr = getField(r, textAttr::attr);
            bool inverse = attr & textAttr::kReverse;
            bool vector = attr & textAttr::kVector;
            int pictureNo = static_cast<int>(p) + 1;
            int organNo = static_cast<int>(k);
            bool skipPicture = false;
            if (type == OrganType::DynamicInfo) {
                for (int t = 0; t < dynamicInfo::kStateCount; ++t) {
                    std::string text = stateText(r, t);
                    if (!tables.addString(text, font, cw, ch, inverse, vector))
                        fault(kAlarmStringsFull);
                    // Vector texts are exempt from the object limit.
                    if (!vector && tables.objectCount(text) > kMaxStringObjects)
                        fault(objectLimitMessage(pictureNo, organNo));
                    if (!tables.requestTextGlyphs(text, font, cw, ch, vector)) {
                        fault(kGlyphsFull);
                        break;
                    }
                }
            } else if (type == OrganType::IndicatorLamp) {
                if (!tables.requestGlyph(lampBitmapName(r, 0), 0, 0, 0) ||
                    !tables.requestGlyph(lampBitmapName(r, 1), 0, 0, 0)) {
                    fault(kGlyphsFull);
                    skipPicture = true;
                }
            } else if (type == OrganType::StaticInfo) {
                std::string text = staticText(r);
                if (text.empty())
                    text = " ";
                if (!tables.addString(text, font, cw, ch, inverse, vector))
                    fault(kStaticStringsFull);
                if (!vector && tables.objectCount(text) > kMaxStringObjects)
                    fault(objectLimitMessage(pictureNo, organNo));
                if (!tables.requestTextGlyphs(text, font, cw, ch, vector)) {
                    fault(kGlyphsFull);
                    skipPicture = true;
                }
            }
            if (skipPicture)
                break;
        }
    }
    if (errors)
        return false;
    // 9: glyph libraries.
    if (!tables.allocate()) {
        fault("显示尺寸的不同组合不能超过16种!\r\n");
        return false;
    }
    if (!checkFaces())
        return false;
    // 10: object codes.
    note("一体化机下载参数检查无错误。\r\n");
    tables.buildStringCodes();
    return true;
}

// Type 0 takes 8 bytes and type 6 takes 26; a negative type, or one at kOrganTypeCount or above,
// gives 0.
int statementSize(int type) {
    static const int sizes[] = {8, 24, 28, 18, 12, 22, 26};
    return type >= 0 && type < kOrganTypeCount ? sizes[type] : 0;
}

// The length is summed from the compile copy and the tables, so it has meaning only after
// convert(). With no pictures, alarm texts, strings or libraries the sum is 172 + 4 + 2 + 8 + 6 =
// 192. The library table counts one entry more than there are libraries.
int CCompilerState::imageLength() const {
    int n = static_cast<int>(pictures.size());
    int length = 172 + 2 * n;
    for (const auto &pic : pictures) {
        for (std::size_t k = 1; k < pic.size(); ++k)
            length += statementSize(organType(pic[k]));
        length += 2;
    }
    length += 4 + 2 * static_cast<int>(alarmConverted.empty() ? 0 : alarmTexts(alarmConverted).size());
    length += 2 + 4 * static_cast<int>(tables.strings().size());
    for (const StringEntry &s : tables.strings())
        length += static_cast<int>(s.codes.size()) / 2;
    const auto &fixed = tables.fixedLibraries();
    length += 2 + 6 * (static_cast<int>(fixed.size()) + 1);
    for (const FixedLibrary &lib : fixed)
        length += static_cast<int>(lib.glyphs.size()) * tables.glyphBytes(lib.width, lib.height);
    length += 2 + 4;
    return length;
}

// An integrated device always offers 0x3800 (14 336) bytes, and any other device offers the
// screen's download size; a download size of 40 000 is cut to 32 768.
int CCompilerState::availableSpace() const {
    int available = isIntegrated() ? 0x3800 : project.screen.downloadSize;
    // The image is built in a buffer of fixed size: never admit more.
    return std::min(available, kImageBufferSize);
}

// The used length is stored into length even when it does not fit, and a length equal to the space
// still passes.
bool CCompilerState::spaceReport(int &length) {
    int available = availableSpace();
    char buf[160];
    std::snprintf(buf, sizeof buf, "工程画面下载数据可用空间: %d 字节。\r\n", available);
    note(buf);
    length = imageLength();
    std::snprintf(buf, sizeof buf, "工程画面下载数据实际使用空间: %d 字节。\r\n", length);
    note(buf);
    if (available < length) {
        fault("错误!下载数据地址溢出。\r\n");
        return false;
    }
    note("下载数据在合法地址段内。\r\n");
    return true;
}

} // namespace grix
