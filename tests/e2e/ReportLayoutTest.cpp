// The report's PDF as pages: none blank, headings on the page of what
// follows them, nothing past the page, the navigation diagram cut only
// between boxes; and the organ numbers of a picture beside their organs.
#include "compiler/CompilerFixture.h"
#include "report/ProjectReport.h"
#include "support/TempDir.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <set>

namespace grix::test {
namespace {

using report::CProjectReport;
using report::PageLayout;
using report::PlacedPiece;
using report::ReportBlock;

// `pictures` pictures, each with a text, a data display, a lamp and a key
// that jumps to the next picture: many pages of pictures and tables.
struct ManyPictures : CompilerFixture {
    explicit ManyPictures(int pictures) {
        for (int p = 1; p <= pictures; ++p) {
            std::string &text = add(OrganType::StaticInfo, 0, 0, p);
            setStaticText(text, gbk("画面文字"));
            setField(add(OrganType::DataDisplay, 0, 20, p), dataDisplay::varOrdinal, 1);
            add(OrganType::IndicatorLamp, 96, 0, p);
            std::string &key = add(OrganType::FunctionKey, 96, 40, p);
            setField(key, functionKey::keyIndex, 2);
            setField(key, functionKey::keyFunction, 2);
            setField(key, functionKey::jumpPicture, p % pictures + 1);
        }
    }
};

PageLayout pdfLayout(const CompilerFixture &f, std::vector<ReportBlock> *blocks = nullptr) {
    CProjectReport report(f.project, f.options, "t.grix");
    TempDir dir;
    PageLayout layout;
    EXPECT_TRUE(report.writePdf(dir.file("r.pdf"), &layout));
    if (blocks)
        *blocks = report.blocks();
    return layout;
}

TEST(ReportLayoutTest, PagesAreNeverBlankAndHeadingsStayWithWhatFollows) {
    ManyPictures f(40);
    std::vector<ReportBlock> blocks;
    const PageLayout layout = pdfLayout(f, &blocks);
    ASSERT_GT(layout.pages, 5);
    std::set<int> filled;
    const QRectF page(QPointF(0, 0), layout.area);
    for (const PlacedPiece &piece : layout.pieces) {
        filled.insert(piece.page);
        EXPECT_TRUE(page.adjusted(-0.5, -0.5, 0.5, 0.5).contains(piece.rect))
            << "block " << piece.block << " on page " << piece.page;
    }
    EXPECT_EQ(static_cast<int>(filled.size()), layout.pages);
    // The first piece of every heading and the first piece after it.
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
        const PlacedPiece &piece = layout.pieces[i];
        if (blocks[piece.block].kind != ReportBlock::Kind::Heading || i + 1 >= layout.pieces.size())
            continue;
        EXPECT_EQ(layout.pieces[i + 1].page, piece.page) << blocks[piece.block].text;
    }
}

TEST(ReportLayoutTest, DiagramIsCutOnlyBetweenRowsOfBoxes) {
    ManyPictures f(120);
    std::vector<ReportBlock> blocks;
    const PageLayout layout = pdfLayout(f, &blocks);
    std::vector<QRectF> slices;
    for (const PlacedPiece &piece : layout.pieces)
        if (blocks[piece.block].kind == ReportBlock::Kind::Diagram) {
            slices.push_back(piece.source);
            EXPECT_LE(piece.rect.width(), layout.area.width() + 0.5);
        }
    ASSERT_GE(slices.size(), 2u); // the diagram runs over more than a page
    const report::NavigationDiagram diagram = report::layoutNavigation(f.project);
    for (const report::DiagramNode &node : diagram.nodes) {
        bool whole = false;
        for (const QRectF &s : slices)
            whole = whole || (s.top() <= node.box.top() + 0.01 && node.box.bottom() <= s.bottom() + 0.01);
        EXPECT_TRUE(whole) << "box of picture " << node.picture << " is cut";
    }
}

TEST(ReportLayoutTest, OrganNumbersStandBesideTheirOrgans) {
    CompilerFixture f;
    f.addText(16, 8, "AB"); // 16 × 16 dots
    f.addText(0, 32, "CD"); // at the left edge: no room on its left
    const report::PictureImages images = report::drawPictures(f.project, f.options);
    ASSERT_TRUE(images.fromImage);
    const QImage &image = images.pictures[0];
    const QColor mark(0xc0, 0x10, 0x20);
    auto red = [&](const QRect &area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.valid(x, y) && QColor(image.pixel(x, y)) == mark)
                    ++n;
        return n;
    };
    const int d = report::kDotPixels;
    for (const QRect organ : {QRect(16 * d, 8 * d, 16 * d, 16 * d), QRect(0, 32 * d, 16 * d, 16 * d)}) {
        EXPECT_EQ(red(organ), 0) << organ.x() << "," << organ.y();
        EXPECT_GT(red(organ.adjusted(-20 * d, -6 * d, 20 * d, 6 * d)), 0) << organ.x() << "," << organ.y();
    }
}

} // namespace
} // namespace grix::test

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
