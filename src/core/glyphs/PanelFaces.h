#pragma once
// The panel's four faces and the installed fonts that serve them. One table
// says, for every face and size a project can use, which family draws it and
// whether a bitmap strike or the outline does; nothing else is ever used in
// their place (docs/glyphs.md).
#include <string>
#include <vector>

namespace grix {

struct PanelFace {
    int font;                     // the organ's font index
    const char *name;             // as the editor names it: "宋体", "黑体", "楷体", "隶书"
    const char *strikeFamily;     // family whose bitmap strikes serve strikeSizes; nullptr: none
    std::vector<int> strikeSizes; // pixel heights served by a strike (font width half the height)
    const char *strikePackage;    // Debian package of the strikes
    const char *outlineFamily;    // family whose outline serves every other size
    const char *outlinePackage;
};

// The face that draws a character the panel's face lacks (GBK characters
// outside GB2312, the euro sign, ...), for every face, by its outline.
inline constexpr const char *kFallbackFamily = "WenQuanYi Zen Hei Sharp";
inline constexpr const char *kFallbackPackage = "fonts-wqy-zenhei";

// The face of a font index (an unknown index draws as 宋体, as the image does).
const PanelFace &panelFace(int font);
const std::vector<PanelFace> &panelFaces();

// True when the table gives the size (fontHeight, font width fontWidth) to a
// bitmap strike of the face: exact strikes are square, so the font width is
// half the height.
bool servedByStrike(const PanelFace &face, int fontHeight, int fontWidth);

} // namespace grix
