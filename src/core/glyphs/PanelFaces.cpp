#include "core/glyphs/PanelFaces.h"

#include <algorithm>

namespace grix {

const std::vector<PanelFace> &panelFaces() {
    // The bitmap song and the sharp hei carry strikes of 12 to 16 dots; a
    // panel size meets one exactly only where the height is even (the font
    // width is always half a double-byte cell), so 13 and 15 never serve.
    static const std::vector<PanelFace> faces = {
        {0, "宋体", "WenQuanYi Bitmap Song", {12, 14, 16}, "xfonts-wqy", "AR PL SungtiL GB", "fonts-arphic-gbsn00lp"},
        {1,
         "黑体",
         "WenQuanYi Zen Hei Sharp",
         {12, 14, 16},
         "fonts-wqy-zenhei",
         "WenQuanYi Zen Hei Sharp",
         "fonts-wqy-zenhei"},
        {2, "楷体", nullptr, {}, nullptr, "AR PL KaitiM GB", "fonts-arphic-gkai00mp"},
        // No clerical-script face is packaged; the brush face stands in.
        {3, "隶书", nullptr, {}, nullptr, "AR PL KaitiM GB", "fonts-arphic-gkai00mp"},
    };
    return faces;
}

const PanelFace &panelFace(int font) {
    const auto &faces = panelFaces();
    return font >= 0 && font < static_cast<int>(faces.size()) ? faces[static_cast<std::size_t>(font)] : faces[0];
}

bool servedByStrike(const PanelFace &face, int fontHeight, int fontWidth) {
    return face.strikeFamily && 2 * fontWidth == fontHeight &&
           std::find(face.strikeSizes.begin(), face.strikeSizes.end(), fontHeight) != face.strikeSizes.end();
}

} // namespace grix
