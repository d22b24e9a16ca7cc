// Before a character is drawn, the face and size it needs must be served by
// the font the face table names: a missing family, a disabled strike or a
// fallback that fontconfig would offer instead is a fault of the compile,
// never a silent substitute. A data display that shows decimals needs a size
// at which every digit and its point stand apart, and every character of a
// text needs a glyph in its face or the fallback face: the panel would
// otherwise show 123 for 1.23 or an empty cell.
#include "core/compiler/CompilerState.h"
#include "core/compiler/PanelLegibility.h"
#include "core/glyphs/PanelFaces.h"

#include <cstdio>
#include <set>
#include <tuple>

namespace grix {

namespace {

std::string faceMessage(const PanelFace &face, int fontHeight, int fontWidth, const FaceUse &use) {
    char buf[512];
    if (use.strike)
        std::snprintf(buf, sizeof buf,
                      "错误:%s(字宽 %d,字高 %d)须用 %s 的 %d 点阵字形,本机找到的是 %s。"
                      "请安装 Debian 软件包 %s,并在 fontconfig 中启用它的点阵字体。\r\n",
                      face.name, fontWidth, fontHeight, use.family.c_str(), fontHeight, use.foundInstead.c_str(),
                      use.package.c_str());
    else
        std::snprintf(buf, sizeof buf,
                      "错误:%s(字宽 %d,字高 %d)须用字体 %s,本机找到的是 %s。请安装 Debian 软件包 %s。\r\n", face.name,
                      fontWidth, fontHeight, use.family.c_str(), use.foundInstead.c_str(), use.package.c_str());
    return buf;
}

} // namespace

bool CCompilerState::checkLegibility() {
    const auto crowded = crowdedPoints(project, fonts);
    for (const CrowdedPoint &c : crowded)
        fault(crowdedPointMessage(c));
    const auto lacking = lackingCharacters(project, fonts);
    for (const LackingCharacter &c : lacking)
        fault(lackingCharacterMessage(c));
    return crowded.empty() && lacking.empty();
}

bool CCompilerState::checkFaces() {
    // (font, height, font width) of every character the image will carry.
    std::set<std::tuple<int, int, int>> used;
    for (const FixedLibrary &lib : tables.fixedLibraries())
        for (const LibraryGlyph &g : lib.glyphs) {
            if (g.text.size() == 1 || (g.text.size() == 2 && g.text[1] == '.'))
                used.emplace(g.font, lib.height, lib.width);
            else if (g.text.size() == 2)
                used.emplace(g.font, lib.height, lib.width / 2);
        }
    for (const VectorString &v : tables.vectorStrings())
        used.emplace(v.font, v.charHeight, v.charWidth);
    bool ok = true;
    for (const auto &[font, height, width] : used) {
        if (height <= 0 || width <= 0)
            continue;
        FaceUse use = fonts.use(font, height, width);
        if (!use.ok) {
            fault(faceMessage(panelFace(font), height, width, use));
            ok = false;
        }
    }
    // Without the faces every character would count as lacking: the missing
    // font is the one fault to name.
    return ok && checkLegibility();
}

} // namespace grix
