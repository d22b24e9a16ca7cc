/*
 * Checks a project for two things the panel would draw wrongly, before compiling. The first is a
 * data display with decimals whose font and size keep its digits and point from standing apart;
 * for each one, it searches upward for the first size that separates them. The second is a
 * character in a static text, a dynamic state text or an alarm text that the rasterizer cannot
 * draw; each such character gathers the places that use it. Both scans visit pictures
 * 1..pictureCount and organ slots 1..pictureOrganCount, and the message functions then turn each
 * finding into UTF-8 text.
 */
#include "core/compiler/PanelLegibility.h"

#include "core/compiler/CompileText.h"
#include "core/glyphs/PanelFaces.h"
#include "core/model/Organs.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace grix {

namespace {

// A step of 0 or less returns v unchanged; otherwise 13 with step 4 becomes 16, and 16 stays 16.
int roundUpTo(int v, int step) { return step > 0 ? (v + step - 1) / step * step : v; }

int pictureCount(const CProject &project) { return std::clamp(project.pictureCount, 0, kMaxPictures); }

} // namespace

std::string TextPlace::name() const {
    return alarm > 0 ? "报警 " + std::to_string(alarm)
                     : "画面 " + std::to_string(picture) + " 元件 " + std::to_string(organ);
}

std::vector<CrowdedPoint> crowdedPoints(const CProject &project, CFontRasterizer &fonts) {
    std::vector<CrowdedPoint> found;
    // At least 1, so roundUpTo divides and the search loops below always advance.
    const int step = std::max(project.screen.minSpacing, 1);
    for (int p = 0; p < pictureCount(project); ++p)
        for (int k = 1; k <= project.pictureOrganCount(p + 1); ++k) {
            const std::string &r = project.organs[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)];
            // Only data displays that show at least one decimal place can crowd their point.
            if (organType(r) != OrganType::DataDisplay || getField(r, dataDisplay::decimals) <= 0)
                continue;
            CrowdedPoint c;
            c.picture = p + 1;
            c.organ = k;
            c.font = getField(r, textAttr::font);
            c.width = roundUpTo(getField(r, textAttr::charWidth), step);
            c.height = roundUpTo(getField(r, textAttr::charHeight), step);
            // A non-positive size, or one whose point already stands apart, is not reported.
            if (c.width <= 0 || c.height <= 0 || fonts.pointsStandApart(c.font, c.height, c.width))
                continue;
            // The first larger size, height first, that has room.
            for (int h = c.height; h <= 32 && !c.smallestWidth; h += step)
                for (int w = c.width; w <= 32 && !c.smallestWidth; w += step)
                    if (fonts.pointsStandApart(c.font, h, w))
                        c.smallestWidth = w, c.smallestHeight = h;
            // Kept even when the search up to 32 finds nothing; smallestWidth then stays 0, and
            // the message says the face has no usable size.
            found.push_back(c);
        }
    return found;
}

std::vector<LackingCharacter> lackingCharacters(const CProject &project, CFontRasterizer &fonts) {
    // Keyed by the character's GBK bytes, so the result comes out sorted by those bytes.
    std::map<std::string, std::vector<TextPlace>> lacking;
    // Checks untagged text one character at a time, at the organ's font and size; a non-positive
    // width or height skips the text.
    auto look = [&](const std::string &text, int font, int cw, int ch, const TextPlace &where) {
        if (cw <= 0 || ch <= 0)
            return;
        for (const TextPiece &piece : splitTags(text)) {
            if (piece.tag)
                continue;
            for (std::string_view c : splitCharacters(piece.bytes)) {
                if (fonts.covers(font, ch, cw, c))
                    continue;
                auto &places = lacking[std::string(c)];
                // All calls for one place come in a row, so comparing with the last entry lists
                // each place once, even when a character repeats or appears in several states.
                if (places.empty() || places.back() != where)
                    places.push_back(where);
            }
        }
    };
    for (int p = 0; p < pictureCount(project); ++p)
        for (int k = 1; k <= project.pictureOrganCount(p + 1); ++k) {
            const std::string &r = project.organs[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)];
            const int type = organType(r);
            if (type != OrganType::StaticInfo && type != OrganType::DynamicInfo)
                continue;
            const TextPlace where{p + 1, k, 0};
            const int font = getField(r, textAttr::font), cw = getField(r, textAttr::charWidth),
                      ch = getField(r, textAttr::charHeight);
            if (type == OrganType::StaticInfo)
                look(staticText(r), font, cw, ch, where);
            else
                for (int t = 0; t < dynamicInfo::kStateCount; ++t)
                    look(stateText(r, t), font, cw, ch, where);
        }
    // Every alarm text shares one font, width and height, read as two-digit hex fields at
    // positions 7, 9 and 11 of the settings.
    const std::string &alarm = project.alarmSettings;
    if (!alarm.empty()) {
        const auto texts = alarmTexts(alarm);
        for (std::size_t i = 0; i < texts.size(); ++i)
            look(texts[i], hexField(alarm, 7, 2), hexField(alarm, 9, 2), hexField(alarm, 11, 2),
                 TextPlace{0, 0, static_cast<int>(i) + 1});
    }
    std::vector<LackingCharacter> out;
    for (auto &[c, places] : lacking)
        out.push_back({c, std::move(places)});
    return out;
}

// Has two wordings: one names the first size that works, the other says the face has none, chosen
// by whether smallestWidth is set.
std::string crowdedPointMessage(const CrowdedPoint &c) {
    char buf[400];
    if (c.smallestWidth > 0)
        std::snprintf(buf, sizeof buf,
                      "错误:画面 %d 元件 %d 显示小数,%s(字宽 %d,字高 %d)的数字和小数点无法分开,最小可用字宽 %d、字高 "
                      "%d。\r\n",
                      c.picture, c.organ, panelFace(c.font).name, c.width, c.height, c.smallestWidth, c.smallestHeight);
    else
        std::snprintf(
            buf, sizeof buf,
            "错误:画面 %d 元件 %d 显示小数,%s(字宽 %d,字高 %d)的数字和小数点无法分开,本字体没有可用的字号。\r\n",
            c.picture, c.organ, panelFace(c.font).name, c.width, c.height);
    return buf;
}

std::string lackingCharacterMessage(const LackingCharacter &c) {
    std::string list;
    for (const TextPlace &w : c.places)
        list += (list.empty() ? "" : "、") + w.name();
    // If the bytes convert from GBK, the character is real but neither the panel face nor the
    // fallback face draws it; otherwise the bytes are no GBK character at all.
    if (gbkToUtf8(c.gbk))
        return "错误:" + describeCharacter(c.gbk) + "在面板字体和后备字体 " + kFallbackFamily + " 中都没有字形(" +
               list + "),面板上会显示空白。\r\n";
    return "错误:" + describeCharacter(c.gbk) + " 不是 GBK 字符,没有字形(" + list + "),面板上会显示空白。\r\n";
}

std::string describeCharacter(const std::string &gbkChar) {
    if (auto utf8 = gbkToUtf8(gbkChar))
        return "字符“" + *utf8 + "”";
    std::string bytes = "字节";
    // Each byte becomes a space and two uppercase hex digits.
    for (unsigned char b : gbkChar) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        bytes += " " + std::string(hex);
    }
    return bytes;
}

} // namespace grix
