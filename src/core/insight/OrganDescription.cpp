/*
 * Turns organ records and project settings into name/value properties and short one-line texts for
 * reports and diffs. Small helpers map codes to Chinese labels through pick, fall back to the raw
 * number when a code is unknown, and resolve variable references to device address names.
 * pictureBitmapSizes builds blank bitmaps sized from the style data, and organSizeText passes such
 * a list to organExtent. The text helpers convert GBK record text with displayText and then escape
 * it with quotedText.
 */
#include "core/insight/OrganDescription.h"

#include "core/insight/References.h"
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "core/settings/AlarmSettings.h"
#include "core/settings/ProjectSettings.h"
#include "core/settings/RationSettings.h"
#include "core/text/Fields.h"

#include <cstdlib>

namespace grix {

namespace {

// GBK is converted for display first, and the result is escaped and wrapped in quotes.
std::string quoted(std::string_view gbkText) { return quotedText(displayText(gbkText)); }

std::string num(long long v) { return std::to_string(v); }

// A code outside the list, negative or too large, is shown as its number, so unknown values still
// appear. Example: pick(5, {"a", "b"}) gives "5".
std::string pick(int v, std::initializer_list<const char *> names) {
    if (v >= 0 && v < static_cast<int>(names.size()))
        return names.begin()[v];
    return num(v);
}

// Any nonzero value counts as yes, which lets masked flags such as attr & kReverse be passed in
// directly.
std::string yesNo(int v) { return v != 0 ? "是" : "否"; }

// The address of the organ's reference at `pos`, as the device names it.
std::string referenceText(const CProject &project, std::string_view record, std::size_t pos) {
    // The organ type's reference table is searched for the entry at `pos`. One hex digit there
    // selects the variable among the candidates, and the next four hex digits hold the address. An
    // unresolved variable shows as "?" plus the address. A position that is not a reference yields
    // an empty string.
    const int type = organType(record);
    for (const VariableReference &ref : organReferences(static_cast<OrganType>(type)))
        if (ref.pos == pos) {
            const int var = variableForOrdinal(project, ref.candidates, hexField(record, pos, 1));
            const int address = hexField(record, pos + 1, 4);
            if (var < 0)
                return "?" + num(address);
            return addressName(project.variables[static_cast<std::size_t>(var)], address);
        }
    return "";
}

// Data displays pass withAttr false, so they list only font and character size and no reverse or
// vector flags.
void textAttributes(std::vector<Property> &out, std::string_view r, bool withAttr) {
    if (withAttr) {
        const int attr = getField(r, textAttr::attr);
        out.push_back({"反相显示", yesNo(attr & textAttr::kReverse)});
        out.push_back({"矢量字体", yesNo(attr & textAttr::kVector)});
    }
    // Font codes 0 to 3 have names; any other code shows as its number.
    out.push_back({"字体", pick(getField(r, textAttr::font), {"宋体", "黑体", "楷体", "隶书"})});
    out.push_back({"字宽", num(getField(r, textAttr::charWidth))});
    out.push_back({"字高", num(getField(r, textAttr::charHeight))});
}

std::string keyName(const CProject &project, int key) {
    // A key index beyond the screen's key count or kMaxKeys is shown with "(不存在)" instead of
    // indexing keyName.
    if (key < 0 || key >= project.screen.keyCount || key >= kMaxKeys)
        return num(key) + " (不存在)";
    return displayText(project.screen.keyName[static_cast<std::size_t>(key)]);
}

// A usable name is five characters: L (lamp), H (function key) or U (custom), then four decimal
// digits. Example: "L0003" means lamp style 3. Width and height are read from the first two
// four-digit hex fields of the style record. Each must lie in 1..256, or the name is rejected.
bool styleSize(const StyleData *styles, const std::string &name, int &w, int &h) {
    if (!styles || name.size() != 5)
        return false;
    const int kind = name[0] == 'L'   ? kStyleLamp
                     : name[0] == 'H' ? kStyleFunctionKey
                     : name[0] == 'U' ? kStyleCustom
                                      : -1;
    if (kind < 0 || !isDecText(std::string_view(name).substr(1)))
        return false;
    const int index = std::atoi(name.c_str() + 1);
    if (index >= styles->count(kind))
        return false;
    const std::string &record = styles->records[static_cast<std::size_t>(kind)][static_cast<std::size_t>(index)];
    w = hexField(record, 0, 4);
    h = hexField(record, 4, 4);
    return w > 0 && h > 0 && w <= 256 && h <= 256;
}

} // namespace

// A picture number out of range gives an empty list. Names whose size cannot be read from the
// styles are left out of the list.
BitmapList pictureBitmapSizes(const CProject &project, int number, const StyleData *styles) {
    BitmapList list;
    if (number < 1 || number > pictureCountSafe(project))
        return list;
    const PictureSlots &slots = project.organs[static_cast<std::size_t>(number - 1)];
    for (int k = 1; k <= pictureOrganCountSafe(project, number); ++k)
        for (const std::string &name : organBitmapNames(slots[static_cast<std::size_t>(k)], project.screen)) {
            int w = 0, h = 0;
            // The find check keeps one entry per name when several organs use the same bitmap.
            // Pixels are zero-filled because only the size is needed.
            if (list.find(name) < 0 && styleSize(styles, name, w, h))
                list.add(Bitmap{name, w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), 0)});
        }
    return list;
}

// Backslash and double quote get a backslash, CR and LF become \r and \n, and every other byte,
// including UTF-8 sequences, is copied unchanged. Example: a"b becomes "a\"b".
std::string quotedText(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + "\"";
}

// Type and position always come first, followed by the fields of that type; an unknown type shows
// its whole raw record quoted.
std::vector<Property> organProperties(const CProject &project, std::string_view r) {
    std::vector<Property> out;
    const int type = organType(r);
    out.push_back({"类型", organTypeName(type)});
    out.push_back({"位置", "(" + num(getField(r, organ::x)) + "," + num(getField(r, organ::y)) + ")"});
    switch (static_cast<OrganType>(type)) {
    case OrganType::StaticInfo:
        textAttributes(out, r, true);
        out.push_back({"文字", quoted(staticText(r))});
        break;
    case OrganType::DynamicInfo:
        textAttributes(out, r, true);
        out.push_back({"地址", referenceText(project, r, dynamicInfo::varOrdinal.pos)});
        // All kStateCount states are listed, empty texts included, unlike organTextSummary.
        for (int s = 0; s < dynamicInfo::kStateCount; ++s)
            out.push_back({"状态 " + num(s) + " 文字", quoted(stateText(r, s))});
        break;
    case OrganType::DataDisplay:
        textAttributes(out, r, false);
        out.push_back({"地址", referenceText(project, r, dataDisplay::varOrdinal.pos)});
        out.push_back({"个数", num(getField(r, dataDisplay::unitCount))});
        out.push_back({"位数", num(getField(r, dataDisplay::digits))});
        out.push_back({"小数位", num(getField(r, dataDisplay::decimals))});
        out.push_back({"显示方式", pick(getField(r, dataDisplay::displayMode), {"十进制", "HEX/BCD"})});
        out.push_back({"有符号数", yesNo(getField(r, dataDisplay::isSigned))});
        out.push_back({"设定", yesNo(getField(r, dataDisplay::settable))});
        out.push_back({"加密", yesNo(getField(r, dataDisplay::encrypted))});
        out.push_back({"上下限", yesNo(getField(r, dataDisplay::limitCheck))});
        out.push_back({"数据类型", pick(getField(r, dataDisplay::dataKind), {"原始数据", "工程数据"})});
        out.push_back({"输入上限", num(getField(r, dataDisplay::inputUpper))});
        out.push_back({"输入下限", num(getField(r, dataDisplay::inputLower))});
        out.push_back({"工程量上限", num(getField(r, dataDisplay::engUpper))});
        out.push_back({"工程量下限", num(getField(r, dataDisplay::engLower))});
        break;
    // Every function-key field is listed whichever function is selected; organFormatText shows
    // only the selected function's detail.
    case OrganType::FunctionKey:
        out.push_back({"按键", keyName(project, getField(r, functionKey::keyIndex))});
        out.push_back({"隐形", yesNo(getField(r, functionKey::hidden))});
        out.push_back({"加密", yesNo(getField(r, functionKey::encrypted))});
        out.push_back(
            {"功能", pick(getField(r, functionKey::keyFunction), {"设定线圈", "设定寄存器", "画面跳转", "配方处理"})});
        out.push_back({"线圈地址", referenceText(project, r, functionKey::bitOrdinal.pos)});
        out.push_back(
            {"线圈动作", pick(getField(r, functionKey::coilAction), {"设定ON", "设定OFF", "取反", "瞬时ON"})});
        out.push_back({"寄存器地址", referenceText(project, r, functionKey::byteOrdinal.pos)});
        out.push_back({"设定数值", num(getField(r, functionKey::setValue))});
        out.push_back({"跳转类型", pick(getField(r, functionKey::jumpKind), {"画面", "报警画面"})});
        out.push_back({"跳转画面", num(getField(r, functionKey::jumpPicture))});
        out.push_back({"配方方向", pick(getField(r, functionKey::rationDir), {"配方上传", "配方下传"})});
        break;
    case OrganType::IndicatorLamp:
        out.push_back({"地址", referenceText(project, r, lamp::bitOrdinal.pos)});
        out.push_back({"状态 0 样式", lampBitmapName(r, 0)});
        out.push_back({"状态 1 样式", lampBitmapName(r, 1)});
        break;
    case OrganType::BarGraph:
    case OrganType::TrendGraph:
        out.push_back({"宽", num(getField(r, graph::width))});
        out.push_back({"高", num(getField(r, graph::height))});
        // Bar and trend graphs share one case: direction is added only for bars, and points and
        // interval only for trends.
        if (type == OrganType::BarGraph)
            out.push_back({"方向", pick(getField(r, graph::direction), {"向上", "向下", "向左", "向右"})});
        out.push_back({"地址", referenceText(project, r, graph::varOrdinal.pos)});
        out.push_back({"个数", num(getField(r, graph::unitCount))});
        out.push_back({"有符号数", yesNo(getField(r, graph::isSigned))});
        out.push_back({"满刻度值", num(getField(r, graph::fullScale))});
        out.push_back({"零刻度值", num(getField(r, graph::zeroScale))});
        if (type == OrganType::TrendGraph) {
            out.push_back({"采样点数", num(getField(r, graph::points))});
            out.push_back({"采样间隔", num(getField(r, graph::interval))});
        }
        break;
    default:
        out.push_back({"记录", quoted(r)});
        break;
    }
    return out;
}

// Screen and communication values and each key's style come first. Then project, ration and alarm
// settings follow; each is shown as "(未设置)" when its stored string is empty, and otherwise by its
// parsed fields.
std::vector<Property> settingsProperties(const CProject &project) {
    std::vector<Property> out;
    out.push_back({"显示器型号", quoted(project.screen.name)});
    out.push_back({"通讯设备", quoted(project.deviceName)});
    out.push_back({"一体化", yesNo(project.integrated)});
    out.push_back({"波特率", num(project.baudRate)});
    out.push_back({"站号", num(project.station)});
    for (int k = 0; k < std::min(project.screen.keyCount, kMaxKeys); ++k)
        out.push_back({"按键 " + displayText(project.screen.keyName[static_cast<std::size_t>(k)]) + " 样式",
                       num(project.screen.keyStyle[static_cast<std::size_t>(k)])});
    // `position` indexes a list of candidate variable indexes, and an out-of-range position shows
    // "?" plus the address. Example: position 1 in the list {4, 7} names an address in variable 7.
    auto reg = [&](const std::vector<int> &list, int position, int address) {
        if (position < 0 || position >= static_cast<int>(list.size()))
            return "?" + num(address);
        return addressName(project.variables[static_cast<std::size_t>(list[static_cast<std::size_t>(position)])],
                           address);
    };
    if (project.projectSettings.empty()) {
        out.push_back({"工程设置", "(未设置)"});
    } else {
        const ProjectSettings s = parseProjectSettings(project.projectSettings);
        const std::vector<int> assoc = associationVariables(project);
        out.push_back({"初始画面号", num(s.initialPicture)});
        // The passphrase itself stays out of diffs and reports.
        out.push_back({"口令", s.panelPassphrase == kNoPassphrase ? "未设置" : "已设置"});
        out.push_back({"屏保时间", pick(s.saverDelay, {"无", "一分钟", "五分钟", "十分钟", "三十分钟", "一小时"})});
        out.push_back({"屏保方式", pick(s.saverMode, {"显示画面", "关闭背景光"})});
        out.push_back({"屏保画面", num(s.saverPicture)});
        out.push_back({"口令控制关联", reg(assoc, s.passAssoc, s.passAddress)});
        out.push_back({"画面控制关联", reg(assoc, s.picAssoc, s.picAddress)});
    }
    if (project.rationSettings.empty()) {
        out.push_back({"配方设置", "(未设置)"});
    } else {
        const RationSettings r = parseRationSettings(project.rationSettings);
        out.push_back({"配方长度", num(r.rationLength)});
        out.push_back({"配方关联资源", reg(rationLinkedVariables(project), r.linkedResource, r.linkedStart)});
        out.push_back({"配方对应资源", reg(rationTargetVariables(project), r.targetResource, r.targetStart)});
    }
    if (project.alarmSettings.empty()) {
        out.push_back({"报警设置", "(未设置)"});
    } else {
        const AlarmSettings a = parseAlarmSettings(project.alarmSettings);
        out.push_back({"报警起始地址", reg(alarmVariables(project), a.resource, a.start)});
        out.push_back({"报警字体", pick(a.font, {"宋体", "黑体", "楷体", "隶书"})});
        out.push_back({"报警字宽", num(a.width)});
        out.push_back({"报警字高", num(a.height)});
        // Alarm texts are numbered from 1 in the property names.
        for (std::size_t i = 0; i < a.texts.size(); ++i)
            out.push_back({"报警 " + num(static_cast<long long>(i) + 1), quoted(a.texts[i])});
    }
    return out;
}

std::string organSizeText(const CProject &project, std::string_view record, const BitmapList &bitmaps) {
    const OrganExtent e = organExtent(record, project.screen, bitmaps);
    // A scale of zero or less is treated as 1, so the division stays finite.
    const float s = project.screen.scale > 0 ? project.screen.scale : 1.0f;
    // The extent is divided by the screen scale and rounded by adding 0.5. Example: a width of 47
    // at scale 2.0 gives 23.5 + 0.5, printed as 24.
    return num(static_cast<long long>(e.width / s + 0.5f)) + "×" + num(static_cast<long long>(e.height / s + 0.5f));
}

std::string organAddressText(const CProject &project, std::string_view record) {
    std::string out;
    // Picture and slot are passed as 0 because only the record is described. Each use becomes its
    // address name, "+1" when it spans more than one unit, and its access kind in parentheses,
    // joined with ", ".
    for (const AddressUse &use : organAddressUses(project, 0, 0, record)) {
        if (!out.empty())
            out += ", ";
        out += useAddressName(project, use) + (use.units > 1 ? "+1" : "") + " (" + accessName(use.access) + ")";
    }
    return out;
}

// Builds a compact one-line format. Data displays show decimals only when nonzero. A display mode
// of exactly 1 prints HEX/BCD, and any other value prints decimal. Example: 5 digits, 2 decimals,
// signed gives "5 位 2 小数 十进制 有符号".
std::string organFormatText(std::string_view r) {
    switch (static_cast<OrganType>(organType(r))) {
    case OrganType::DataDisplay: {
        std::string out = num(getField(r, dataDisplay::digits)) + " 位";
        if (const int d = getField(r, dataDisplay::decimals))
            out += " " + num(d) + " 小数";
        out += getField(r, dataDisplay::displayMode) == 1 ? " HEX/BCD" : " 十进制";
        if (getField(r, dataDisplay::isSigned))
            out += " 有符号";
        if (getField(r, dataDisplay::settable))
            out += " 可设定";
        if (getField(r, dataDisplay::limitCheck))
            out += " 限 " + num(getField(r, dataDisplay::inputLower)) + "~" + num(getField(r, dataDisplay::inputUpper));
        if (getField(r, dataDisplay::dataKind) == 1)
            out += " 工程量 " + num(getField(r, dataDisplay::engLower)) + "~" + num(getField(r, dataDisplay::engUpper));
        return out;
    }
    case OrganType::FunctionKey: {
        const int f = getField(r, functionKey::keyFunction);
        std::string out = pick(f, {"设定线圈", "设定寄存器", "画面跳转", "配方处理"});
        // Only the selected function's detail is appended; an unknown function code shows just its
        // number.
        if (f == 0)
            out += " " + pick(getField(r, functionKey::coilAction), {"设定ON", "设定OFF", "取反", "瞬时ON"});
        else if (f == 1)
            out += " = " + num(getField(r, functionKey::setValue));
        else if (f == 2)
            out += getField(r, functionKey::jumpKind) == 1 ? " → 报警画面"
                                                           : " → 画面 " + num(getField(r, functionKey::jumpPicture));
        else if (f == 3)
            out += " " + pick(getField(r, functionKey::rationDir), {"上传", "下传"});
        return out;
    }
    case OrganType::BarGraph:
        return num(getField(r, graph::zeroScale)) + "~" + num(getField(r, graph::fullScale));
    case OrganType::TrendGraph:
        return num(getField(r, graph::zeroScale)) + "~" + num(getField(r, graph::fullScale)) + ", " +
               num(getField(r, graph::points)) + " 点, 每 " + num(getField(r, graph::interval)) + " 秒";
    default:
        break;
    }
    // Static and dynamic texts reach this point through the default case and show font and
    // character size; every other type gives an empty string.
    if (organType(r) == OrganType::StaticInfo || organType(r) == OrganType::DynamicInfo)
        return pick(getField(r, textAttr::font), {"宋体", "黑体", "楷体", "隶书"}) + " " +
               num(getField(r, textAttr::charWidth)) + "×" + num(getField(r, textAttr::charHeight));
    return "";
}

// Bitmap pieces of the info text show as their name in brackets, and text pieces are converted for
// display.
std::string readableInfoText(std::string_view gbkText) {
    std::string out;
    for (const InfoPiece &piece : splitInfoText(gbkText))
        out += piece.isBitmap ? "[" + piece.text + "]" : displayText(piece.text);
    return out;
}

// Dynamic info joins only its non-empty states with " | ", each prefixed by its state number.
// Example: states 0 and 2 set give "0: … | 2: …". Lamps show their two state bitmaps, and other
// types give an empty string.
std::string organTextSummary(std::string_view r) {
    switch (static_cast<OrganType>(organType(r))) {
    case OrganType::StaticInfo:
        return readableInfoText(staticText(r));
    case OrganType::DynamicInfo: {
        std::string out;
        for (int s = 0; s < dynamicInfo::kStateCount; ++s) {
            const std::string t = stateText(r, s);
            if (!t.empty())
                out += (out.empty() ? "" : " | ") + num(s) + ": " + readableInfoText(t);
        }
        return out;
    }
    case OrganType::IndicatorLamp:
        return lampBitmapName(r, 0) + " / " + lampBitmapName(r, 1);
    default:
        return "";
    }
}

} // namespace grix
