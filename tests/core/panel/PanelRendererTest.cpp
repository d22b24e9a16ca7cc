// Drawing a compiled image as the panel shows it.
#include "core/panel/PanelRenderer.h"
#include "compiler/CompilerFixture.h"
#include "core/download/Frames.h"
#include "support/Dots.h"

#include <gtest/gtest.h>

namespace grix::test {
namespace {

Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The register and place of the first statement of `type` in picture 1.
struct Statement {
    unsigned reg = 0;
    bool found = false;
};
Statement findStatement(const std::string &img, unsigned type, std::size_t regAt) {
    static const std::size_t sizes[] = {8, 24, 28, 18, 12, 22, 26};
    std::size_t s = 170 + word(img, 172);
    while (word(img, s) != 0x00FF && word(img, s) < 7) {
        if (word(img, s) == type)
            return {word(img, s + regAt), true};
        s += sizes[word(img, s)];
    }
    return {};
}

struct Drawn {
    CompilerFixture f;
    std::string image;
    Drawn() {
        f.addText(0, 0, "AB");                                      // 16 x 16 at 0,0
        std::string &lamp = f.add(OrganType::IndicatorLamp, 40, 0); // styles L0000 (light), L0001 (dark)
        setField(lamp, lamp::style0, 0);
        setField(lamp, lamp::style1, 1);
        std::string &num = f.addDisplay(0, 40, 0, 8, 16); // 4 digits, no decimals
        setField(num, dataDisplay::digits, 4);
        std::string &bar = f.add(OrganType::BarGraph, 80, 0);
        setField(bar, graph::width, 40);
        setField(bar, graph::height, 40);
        setField(bar, graph::direction, 0);
        setField(bar, graph::zeroScale, 0);
        setField(bar, graph::fullScale, 100);
        CompileOutput out = f.compile();
        EXPECT_EQ(out.errorCount, 0) << gbkToUtf8Lossy(out.logGbk);
        image = out.image;
    }
    DotCanvas draw(const PanelValues &values = {}) const {
        auto pictures = renderImage(bytesOf(image), values);
        EXPECT_TRUE(pictures) << pictures.message();
        if (!pictures || pictures->empty())
            return DotCanvas(0, 0);
        return (*pictures)[0].canvas;
    }
};

TEST(PanelRenderer, DrawsEachOrganWhereTheImagePutsIt) {
    Drawn d;
    DotCanvas c = d.draw();
    ASSERT_EQ(c.width, 128);
    ASSERT_EQ(c.height, 64);
    EXPECT_GT(inkIn(c, 0, 0, 16, 16), 0);   // the text's glyphs
    EXPECT_EQ(inkIn(c, 16, 0, 40, 16), 0);  // nothing between text and lamp
    EXPECT_EQ(inkIn(c, 40, 0, 56, 16), 0);  // lamp off: the light style
    EXPECT_GT(inkIn(c, 0, 40, 40, 56), 0);  // the sample number
    EXPECT_GT(inkIn(c, 80, 0, 120, 40), 0); // the bar's outline
}

TEST(PanelRenderer, ValuesChangeLampsNumbersAndBars) {
    Drawn d;
    Statement lamp = findStatement(d.image, 4, 6), num = findStatement(d.image, 2, 8),
              bar = findStatement(d.image, 5, 6);
    ASSERT_TRUE(lamp.found && num.found && bar.found);
    DotCanvas sample = d.draw();

    DotCanvas on = d.draw({{lamp.reg, 1}});
    EXPECT_EQ(inkIn(on, 40, 0, 56, 16), 16 * 16);

    // The sample of a 4-digit display is 1234: that value looks the same, another does not.
    auto number = [](const DotCanvas &c) { return inkIn(c, 0, 40, 48, 56); };
    EXPECT_EQ(number(d.draw({{num.reg, 1234}})), number(sample));
    EXPECT_NE(number(d.draw({{num.reg, 8888}})), number(sample));

    // An upward bar: the inside fills from the bottom with the value.
    auto inside = [](const DotCanvas &c) { return inkIn(c, 90, 8, 116, 36); };
    int empty = inside(d.draw({{bar.reg, 0}})), half = inside(d.draw({{bar.reg, 50}})),
        full = inside(d.draw({{bar.reg, 100}}));
    EXPECT_LT(empty, half);
    EXPECT_LT(half, full);
    EXPECT_EQ(full, 26 * 28);
    EXPECT_EQ(inside(d.draw({{bar.reg, 500}})), full); // beyond full scale stays full
}

TEST(PanelRenderer, RefusesWhatIsNotAnImage) {
    Drawn d;
    PanelValues none;
    EXPECT_FALSE(renderImage(Bytes(100, 0xFF), none));
    Bytes cut = bytesOf(d.image);
    cut.resize(200); // tables point past the end
    EXPECT_FALSE(renderImage(cut, none));
    Bytes wild = bytesOf(d.image);
    wild[172] = 0x7F; // picture start far outside
    EXPECT_FALSE(renderImage(wild, none));
}

// Any single damaged byte gives a drawing or a refusal, never a read past the
// image or a runaway loop.
TEST(PanelRenderer, SurvivesEveryDamagedByte) {
    Drawn d;
    PanelValues none;
    int refused = 0;
    for (std::size_t at = 0; at < d.image.size(); ++at) {
        for (std::uint8_t flip : {0xFF, 0x80}) {
            Bytes bad = bytesOf(d.image);
            bad[at] ^= flip;
            refused += renderImage(bad, none) ? 0 : 1;
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(PanelRenderer, ParsesValues) {
    auto v = parsePanelValues(R"({"8064": 1234, "0x0088": true, "1f": -5})");
    ASSERT_TRUE(v) << v.message();
    EXPECT_EQ(v->at(0x8064), 1234);
    EXPECT_EQ(v->at(0x88), 1);
    EXPECT_EQ(v->at(0x1f), -5);
    for (const char *bad : {"[1]", "{\"x1\": 1}", "{\"10000\": 1}", "{\"12\": \"a\"}", "{\"12\": 1.5}", "nope"})
        EXPECT_FALSE(parsePanelValues(bad)) << bad;
}

// Reads the PNG back (stored blocks only, as written) and checks every pixel.
TEST(PanelRenderer, PngHoldsTheDots) {
    DotCanvas c(300, 90); // rows longer than one stored block when scaled
    for (int i = 0; i < 90; ++i)
        c.set(i * 3, i);
    const int scale = 3;
    std::string png = encodePng(c, scale);
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(
            static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
            static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), 900u);
    EXPECT_EQ(be32(20), 270u);
    std::size_t idat = 8 + 12 + 13;
    ASSERT_EQ(png.substr(idat + 4, 4), "IDAT");
    std::string z = png.substr(idat + 8, be32(idat));
    std::string raw;
    std::size_t at = 2;
    for (bool last = false; !last;) {
        last = z[at] & 1;
        std::size_t n = static_cast<unsigned char>(z[at + 1]) | static_cast<unsigned char>(z[at + 2]) << 8;
        raw += z.substr(at + 5, n);
        at += 5 + n;
    }
    ASSERT_EQ(raw.size(), 270u * 901u);
    for (int y = 0; y < 270; ++y)
        for (int x = 0; x < 900; ++x)
            ASSERT_EQ(raw[static_cast<std::size_t>(y) * 901 + 1 + static_cast<std::size_t>(x)] == '\x20',
                      c.ink(x / scale, y / scale))
                << x << "," << y;
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

} // namespace
} // namespace grix::test
