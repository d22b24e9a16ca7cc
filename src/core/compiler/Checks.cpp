// The display, bitmap and parameter checks of a compile.
#include "core/compiler/AlarmRule.h"
#include "core/compiler/CompileText.h"
#include "core/compiler/CompilerState.h"
#include "core/model/Organs.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace grix {

namespace {

// Example: picture 2, organ 5 and tail " %d 显示超出屏幕范围!\r\n" give "错误:画面 2 元件 5 显示超出屏幕范围!\r\n". The
// tail is appended as text and is never used as a format, so device names inside it are not
// interpreted.
std::string organMessage(int picture, int organNumber, const char *tail) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "错误:画面 %d 元件", picture);
    std::string s = buf;
    std::snprintf(buf, sizeof buf, " %d ", organNumber);
    // The tails all start with " %d "; keep the rest of the tail after it.
    std::string_view t(tail);
    return s + buf + std::string(t.substr(4));
}

// A message longer than 255 bytes is cut at the buffer size.
std::string numbered(const char *format, int n) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

double raiseToSpacing(double v, int spacing) {
    int t = static_cast<int>(v);
    return t % spacing ? static_cast<double>((t / spacing + 1) * spacing) : v;
}

} // namespace

CCompilerState::CCompilerState(CProject &p, const CompileOptions &o, CompileLog &l, int &e)
    : project(p), options(o), log(l), errors(e), tables(p.screen.minSpacing, sizes, o.systemGlyphs.get()),
      fontHolder(o.fonts ? o.fonts : std::make_shared<CFontRasterizer>()), fonts(*fontHolder) {
    // Each of the three kinds' records gives a size: its first four hex digits are the width and
    // the next four the height, so "00300018" means 48 x 24 dots.
    sizes.setCounts(o.styles.count(kStyleLamp), o.styles.count(kStyleFunctionKey), o.styles.count(kStyleCustom));
    for (int kind = 0; kind < 3; ++kind)
        for (int i = 0; i < sizes.count(kind); ++i) {
            const std::string &r = o.styles.records[static_cast<std::size_t>(kind)][static_cast<std::size_t>(i)];
            sizes.setSize(kind, i, {hexField(r, 0, 4), hexField(r, 4, 4)});
        }
}

// errors is the caller's counter, so every fault recorded here also raises CCompiler's count.
void CCompilerState::fault(std::string_view message) {
    log.appendFault(message);
    ++errors;
}

// Compares the raw GBK bytes of the device name.
bool CCompilerState::isIntegrated() const { return project.deviceName == gbk("一体化机"); }

int CCompilerState::pictureCount() const { return std::clamp(project.pictureCount, 0, kMaxPictures); }

// Slot 0 of a picture is its header, which holds the organ count; the organs are slots 1 to count,
// which is why every check loops with k from 1. The count is clamped so a corrupt header cannot
// index past kMaxOrgans.
int CCompilerState::organCount(int picture) const {
    return std::clamp(getField(project.organs[static_cast<std::size_t>(picture)][0], header::organCount), 0,
                      kMaxOrgans);
}

const std::string &CCompilerState::organ(int picture, int slot) const {
    return project.organs[static_cast<std::size_t>(picture)][static_cast<std::size_t>(slot)];
}

int CCompilerState::keyStyle(int keyIndex) const {
    if (keyIndex < 0 || keyIndex >= std::min(project.screen.keyCount, kMaxKeys))
        return 9999;
    return project.screen.keyStyle[static_cast<std::size_t>(keyIndex)];
}

namespace {

// Whether a text placed at (x, y) with cells of cw x ch dots stays on the
// screen; an invalid bitmap tag measures 16 x 16.
bool textFits(const CCompilerState &s, int x, int y, int cw, int ch, std::string_view text) {
    if (text.empty())
        return true;
    const ActiveScreen &scr = s.project.screen;
    int spacing = s.minSpacing();
    double w = 0, h = 0, b = 0;
    for (const TextPiece &p : splitTags(text)) {
        if (!p.tag) {
            w += static_cast<double>(p.bytes.size()) * cw;
            continue;
        }
        int n = tagStyleNumber(p.bytes);
        if (n >= 0 && n < s.sizes.count(kStyleCustom)) {
            DotSize size = s.sizes.size(kStyleCustom, n);
            w += s.roundUp(size.width);
            b = size.height;
        } else {
            w += 16;
            b = 16;
        }
        h = raiseToSpacing(std::max(h, b), spacing);
    }
    // Example: spacing 8, text "AB", cw 8 and ch 16 give w 16 and h 16; at x 100 and scale 1, the
    // text fits when 116 does not exceed the canvas width.
    h = std::max(h, static_cast<double>(ch));
    w = raiseToSpacing(w, spacing);
    h = raiseToSpacing(h, spacing);
    // The position is scaled and truncated to whole dots, while the size stays fractional until
    // the comparison.
    auto px = static_cast<double>(static_cast<int>(static_cast<float>(x) * scr.scale));
    auto py = static_cast<double>(static_cast<int>(static_cast<float>(y) * scr.scale));
    return !(px + w * scr.scale > scr.canvasWidth || py + h * scr.scale > scr.canvasHeight);
}

bool boxFits(const CCompilerState &s, int x, int y, int width, int height) {
    const ActiveScreen &scr = s.project.screen;
    auto px = static_cast<double>(static_cast<int>(static_cast<float>(x) * scr.scale));
    auto py = static_cast<double>(static_cast<int>(static_cast<float>(y) * scr.scale));
    return !(px + static_cast<double>(width) * scr.scale > scr.canvasWidth ||
             py + static_cast<double>(height) * scr.scale > scr.canvasHeight);
}

// The style's width and height pass through roundUp before the box test, as in textFits.
bool styleFits(const CCompilerState &s, int x, int y, int kind, int style) {
    DotSize size = s.sizes.size(kind, style);
    return boxFits(s, x, y, s.roundUp(size.width), s.roundUp(size.height));
}

// Plain pieces are ignored. A malformed tag (-1) or a style number past the custom count fails the
// whole text.
bool tagsInOrder(const CCompilerState &s, std::string_view text) {
    for (const TextPiece &p : splitTags(text)) {
        if (!p.tag)
            continue;
        int n = tagStyleNumber(p.bytes);
        if (n < 0 || n >= s.sizes.count(kStyleCustom))
            return false;
    }
    return true;
}

// Data displays in HEX/BCD of one unit show at most 4 digits.
int shownDigits(std::string_view record) {
    int digits = getField(record, dataDisplay::digits);
    if (getField(record, dataDisplay::displayMode) == 1 && getField(record, dataDisplay::unitCount) == 1 && digits > 4)
        return 4;
    return digits;
}

// The width is digits + 1 cells. Mode 0 with as many decimals as digits adds one more. Example: 5
// digits, cw 8 and scale 1 give 48 dots. Unlike textFits, no spacing rounding is applied.
bool dataDisplayFits(const CCompilerState &s, std::string_view record) {
    const ActiveScreen &scr = s.project.screen;
    int digits = shownDigits(record);
    int decimals = getField(record, dataDisplay::decimals);
    int n = digits + 1;
    if (getField(record, dataDisplay::displayMode) == 0 && decimals != 0 && decimals == digits)
        n = digits + 2;
    float cw = static_cast<float>(getField(record, textAttr::charWidth));
    float ch = static_cast<float>(getField(record, textAttr::charHeight));
    int width = static_cast<int>(static_cast<float>(n) * (cw * scr.scale));
    int height = static_cast<int>(ch * scr.scale);
    int px = static_cast<int>(static_cast<float>(getField(record, organ::x)) * scr.scale);
    int py = static_cast<int>(static_cast<float>(getField(record, organ::y)) * scr.scale);
    return !(scr.canvasWidth < px + width || scr.canvasHeight < py + height);
}

} // namespace

// A text is checked only when it exists, and organ types not listed here are not measured. The
// method returns true, and logs a note, only when no fault was added since entry.
bool CCompilerState::displayCheck() {
    int before = errors;
    if (!project.alarmSettings.empty()) {
        // Alarm texts are measured at the origin, with cell sizes taken from two hex digits each
        // at positions 9 and 11 of the alarm settings.
        int cw = hexField(project.alarmSettings, 9, 2);
        int ch = hexField(project.alarmSettings, 11, 2);
        auto texts = alarmTexts(project.alarmSettings);
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!textFits(*this, 0, 0, cw, ch, texts[i]))
                fault(numbered("错误:报警信息串 %d 显示超出屏幕范围!\r\n", static_cast<int>(i) + 1));
    }
    const char *tail = " %d 显示超出屏幕范围!\r\n";
    for (int p = 0; p < pictureCount(); ++p) {
        for (int k = 1; k <= organCount(p); ++k) {
            const std::string &r = organ(p, k);
            int x = getField(r, organ::x);
            int y = getField(r, organ::y);
            int cw = getField(r, textAttr::charWidth);
            int ch = getField(r, textAttr::charHeight);
            switch (static_cast<OrganType>(organType(r))) {
            case OrganType::StaticInfo:
                if (!textFits(*this, x, y, cw, ch, staticText(r)))
                    fault(organMessage(p + 1, k, tail));
                break;
            case OrganType::DynamicInfo:
                // Each failing state adds its own fault, so one organ can be reported several
                // times.
                for (int t = 0; t < dynamicInfo::kStateCount; ++t)
                    if (!textFits(*this, x, y, cw, ch, stateText(r, t)))
                        fault(organMessage(p + 1, k, tail));
                break;
            case OrganType::DataDisplay:
                if (!dataDisplayFits(*this, r))
                    fault(organMessage(p + 1, k, tail));
                break;
            case OrganType::FunctionKey:
                if (!styleFits(*this, x, y, kStyleFunctionKey, keyStyle(getField(r, functionKey::keyIndex))))
                    fault(organMessage(p + 1, k, tail));
                break;
            case OrganType::IndicatorLamp:
                // A lamp names two lamp styles in decimal fields at 16 and 20, and both must fit.
                if (!styleFits(*this, x, y, kStyleLamp, decField(r, 16, 4)) ||
                    !styleFits(*this, x, y, kStyleLamp, decField(r, 20, 4)))
                    fault(organMessage(p + 1, k, tail));
                break;
            case OrganType::BarGraph:
            case OrganType::TrendGraph:
                if (!boxFits(*this, x, y, getField(r, graph::width), getField(r, graph::height)))
                    fault(organMessage(p + 1, k, tail));
                break;
            default:
                break;
            }
        }
    }
    if (errors == before)
        note("显示检查无错误。\r\n");
    return errors == before;
}

// Checks that every style number used exists: the tags in texts, function-key styles and lamp
// styles. The method returns true and logs a note only when nothing new was faulted.
bool CCompilerState::bitmapCheck() {
    int before = errors;
    if (!project.alarmSettings.empty()) {
        auto texts = alarmTexts(project.alarmSettings);
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!tagsInOrder(*this, texts[i]))
                fault(numbered("错误:报警信息串 %d 所包含的位图无法寻址!\r\n", static_cast<int>(i) + 1));
    }
    const char *tail = " %d 所包含的位图无法寻址!\r\n";
    for (int p = 0; p < pictureCount(); ++p) {
        for (int k = 1; k <= organCount(p); ++k) {
            const std::string &r = organ(p, k);
            switch (static_cast<OrganType>(organType(r))) {
            case OrganType::StaticInfo:
                if (!tagsInOrder(*this, staticText(r)))
                    fault(organMessage(p + 1, k, tail));
                break;
            case OrganType::DynamicInfo:
                for (int t = 0; t < dynamicInfo::kStateCount; ++t)
                    if (!tagsInOrder(*this, stateText(r, t)))
                        fault(organMessage(p + 1, k, tail));
                break;
            case OrganType::FunctionKey:
                // An out-of-range key index arrives here as keyStyle's 9999.
                if (keyStyle(getField(r, functionKey::keyIndex)) >= sizes.count(kStyleFunctionKey))
                    fault(organMessage(p + 1, k, tail));
                break;
            case OrganType::IndicatorLamp:
                if (decField(r, 16, 4) >= sizes.count(kStyleLamp) || decField(r, 20, 4) >= sizes.count(kStyleLamp))
                    fault(organMessage(p + 1, k, tail));
                break;
            default:
                break;
            }
        }
    }
    if (errors == before)
        note("位图寻址无错误。\r\n");
    return errors == before;
}

// Unlike the other two checks, this one logs no note when it finds nothing.
bool CCompilerState::parameterCheck() {
    int before = errors;
    // The jump to the alarm picture is refused on every device: name the one in use.
    const std::string notSupportedTail =
        " %d 不能选择跳转报警画面," + gbkToUtf8Lossy(project.deviceName) + "不支持此功能!\r\n";
    // The alarm start is four hex digits at position 3 of the alarm settings.
    if (!project.alarmSettings.empty() && !alarmStartAligned(hexField(project.alarmSettings, 3, 4)))
        fault(alarmStartFault(project.deviceName) + "\r\n");
    // The start picture (two hex digits) is compared with the raw picture count, not the clamped
    // one.
    if (!project.projectSettings.empty() && hexField(project.projectSettings, 0, 2) > project.pictureCount)
        fault("设置的起始画面号不能大于画面总数!\r\n");
    // Bar and trend graphs are only noted in the loop, so an integrated device gets at most one
    // fault for each kind, however many graphs it has.
    bool bar = false, trend = false;
    for (int p = 0; p < pictureCount(); ++p) {
        for (int k = 1; k <= organCount(p); ++k) {
            const std::string &r = organ(p, k);
            switch (static_cast<OrganType>(organType(r))) {
            case OrganType::DataDisplay:
                if (getField(r, dataDisplay::digits) > 8)
                    fault(organMessage(p + 1, k, " %d 的显示位数不能超过8位!\r\n"));
                if (getField(r, dataDisplay::decimals) >= getField(r, dataDisplay::digits))
                    fault(organMessage(p + 1, k, " %d 的小位数必须小于整数显示位!\r\n"));
                break;
            case OrganType::FunctionKey:
                if (getField(r, functionKey::keyFunction) == 2 && getField(r, functionKey::jumpKind) == 1)
                    fault(organMessage(p + 1, k, notSupportedTail.c_str()));
                break;
            case OrganType::BarGraph:
                bar = true;
                break;
            case OrganType::TrendGraph:
                trend = true;
                break;
            default:
                break;
            }
        }
    }
    if (bar && isIntegrated())
        fault("一体化机不支持柱状图功能!\r\n");
    if (trend && isIntegrated())
        fault("一体化机不支持趋势图功能!\r\n");
    return errors == before;
}

} // namespace grix
