#pragma once
// Rasterising the panel's character glyphs: FreeType in monochrome, faces
// found through fontconfig. The panel's four faces map to installed families;
// a bitmap strike of exactly the wanted size wins over an outline. Faces and
// rendered glyphs are cached for the life of one rasteriser (one compile).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace grix {

// A w x h field of dots, row-major, 1 = ink.
struct DotCanvas {
    DotCanvas(int w, int h) : width(w), height(h), dots(static_cast<std::size_t>(w > 0 && h > 0 ? w * h : 0)) {}
    int width;
    int height;
    std::vector<std::uint8_t> dots;
    bool ink(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    void set(int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = 1;
    }
};

class CFontRasterizer {
public:
    CFontRasterizer();
    ~CFontRasterizer();
    CFontRasterizer(const CFontRasterizer &) = delete;
    CFontRasterizer &operator=(const CFontRasterizer &) = delete;

    // Draws GBK text in face `font` (0 宋体, 1 黑体, 2 楷体, 3 隶书) with the
    // cell height `fontHeight` and the average character width `fontWidth`
    // (a full-width character is twice that), its first cell's top-left
    // corner at (x, y). Characters missing from every face draw nothing.
    void drawText(DotCanvas &canvas, std::string_view gbkText, int font, int fontHeight, int fontWidth, int x, int y);

    // Families tried for a face, in order (for reports and tests).
    static std::vector<const char *> families(int font);
    // True when at least one face of the mapping was found on this machine.
    bool available(int font);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace grix
