// What the commissioning report holds, read back from its HTML.
#include "compiler/CompilerFixture.h"
#include "report/ProjectReport.h"
#include "support/TempDir.h"

#include "core/settings/AlarmSettings.h"
#include "core/settings/RationSettings.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace grix::test {
namespace {

using report::CProjectReport;

// Counts non-overlapping matches by skipping the whole match: "aa" in "aaaa" gives 2, and in "aaa"
// gives 1.
int count(const std::string &s, const std::string &what) {
    int n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size()))
        ++n;
    return n;
}

// The picture images of the HTML, decoded from their data: URIs.
std::vector<QImage> embeddedPictures(const std::string &html) {
    std::vector<QImage> images;
    // Only img tags whose first attribute is class="picture" and that carry a base64 PNG payload
    // are captured.
    const QRegularExpression re(R"re(<img class="picture"[^>]*src="data:image/png;base64,([A-Za-z0-9+/=]+)")re");
    auto it = re.globalMatch(QString::fromStdString(html));
    while (it.hasNext()) {
        QImage image;
        // An image that fails to decode stays null but is still pushed, so the caller's isNull
        // check catches it.
        image.loadFromData(QByteArray::fromBase64(it.next().captured(1).toLatin1()), "PNG");
        images.push_back(image);
    }
    return images;
}

// Ink means any pixel with a gray value below 60. The scan stops at the first one, and an
// all-light image gives false.
bool hasInk(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 60)
                return true;
    return false;
}

// The text's characters test HTML escaping. The data display at address 7 yields the D7 rows. The
// function key with jump picture 2 gives the 1→2 jump, and an alarm start of 16 gives the M16
// rows.
struct ReportFixture : CompilerFixture {
    ReportFixture() {
        addText(0, 0, "A<b>&");
        std::string &display = add(OrganType::DataDisplay, 0, 20);
        setField(display, dataDisplay::varOrdinal, 1);
        setField(display, dataDisplay::address, 7);
        std::string &jump = add(OrganType::FunctionKey, 96, 40);
        setField(jump, functionKey::keyIndex, 2);
        setField(jump, functionKey::keyFunction, 2);
        setField(jump, functionKey::jumpPicture, 2);
        addDisplay(0, 0, 0, 8, 16, 2);
        AlarmSettings a = defaultAlarmSettings(project);
        a.start = 16;
        a.texts = {gbk("温度过高")};
        project.alarmSettings = formatAlarmSettings(a);
        RationSettings r = defaultRationSettings(project);
        r.rationLength = 10;
        project.rationSettings = formatRationSettings(r);
    }
};

TEST(ReportTest, HoldsEveryPartOfTheProject) {
    ReportFixture f;
    CProjectReport report(f.project, f.options, "t.grix");
    const std::string html = report.html();

    // Header and settings.
    EXPECT_NE(html.find("<h1>工程报告: t.grix</h1>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>屏幕</td><td>128×64 点, 3 个按键</td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>通讯设备</td><td>&quot;TESTPLC&quot;</td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>波特率</td><td>9600</td></tr>"), std::string::npos);

    // The diagram: two pictures, the chain and the key's jump from 1 to 2.
    EXPECT_EQ(count(html, "<svg"), 1);
    EXPECT_EQ(count(html, "<g class=\"picture\""), 2);
    EXPECT_EQ(count(html, "<g class=\"jump\" data-from=\"1\" data-to=\"2\">"), 1);

    // Every picture drawn from the compiled image at 3 pixels per dot.
    const std::vector<QImage> pictures = embeddedPictures(html);
    ASSERT_EQ(pictures.size(), 2u);
    for (const QImage &image : pictures) {
        ASSERT_FALSE(image.isNull());
        // A 128x64 screen at kDotPixels per dot, so at 3 the image is 384x192.
        EXPECT_EQ(image.size(), QSize(128 * report::kDotPixels, 64 * report::kDotPixels));
        EXPECT_TRUE(hasInk(image));
    }

    // One table per picture, one row per organ; texts are escaped.
    EXPECT_EQ(count(html, "<table class=\"organs\""), 2);
    // "A<b>&" must appear as A&lt;b&gt;&amp;.
    EXPECT_NE(html.find("<tr><td>1</td><td>静态信息</td><td>(0,0)</td><td>40×16</td><td></td><td>宋体 8×16</td>"
                        "<td>A&lt;b&gt;&amp;</td></tr>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<tr><td>2</td><td>数据显示</td><td>(0,20)</td><td>48×16</td><td>D7 (读)</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<td>画面跳转 → 画面 2</td>"), std::string::npos);

    // Cross-reference, alarms, ration and space.
    EXPECT_NE(html.find("<tr><td>D7</td><td>1-2</td><td>数据显示</td><td>读</td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>M16</td><td>工程设置</td><td>报警列表</td><td>读</td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>1</td><td>M16</td><td>温度过高</td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>配方长度</td><td>10</td></tr>"), std::string::npos);
    // The share line quotes the compile's own image length, so the expected text is built from the
    // report rather than fixed.
    const std::string share =
        "下载数据 " + std::to_string(report.pictures().compile.imageLength) + " 字节, 可用 32768 字节";
    EXPECT_GT(report.pictures().compile.imageLength, 0);
    EXPECT_NE(html.find(share), std::string::npos);
    // The sum is written out, so the row must read 58.
    EXPECT_NE(html.find("<tr><td>1</td><td>" + std::to_string(4 + 8 + 28 + 18) + "</td></tr>"), std::string::npos);
}

TEST(ReportTest, FaultyProjectStillShowsWhereItsOrgansAre) {
    ReportFixture f;
    // Nine digits goes past the eight-digit limit named in the log message expected below.
    setField(f.project.organs[0][2], dataDisplay::digits, 9); // a compile fault
    CProjectReport report(f.project, f.options, "t.grix");
    const std::string html = report.html();
    // fromImage false means the pictures are drawn as organ outlines rather than from a compiled
    // image.
    EXPECT_FALSE(report.pictures().fromImage);
    EXPECT_NE(html.find("工程编译未通过, 画面只画出元件的外框。"), std::string::npos);
    EXPECT_NE(html.find("的显示位数不能超过8位!"), std::string::npos); // the compile log
    const std::vector<QImage> pictures = embeddedPictures(html);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_TRUE(hasInk(pictures[0])); // the outlines
}

TEST(ReportTest, WritesHtmlAndPdfFiles) {
    ReportFixture f;
    CProjectReport report(f.project, f.options, "t.grix");
    TempDir dir;
    ASSERT_TRUE(report.writeHtml(dir.file("r.html")));
    ASSERT_TRUE(report.writePdf(dir.file("r.pdf")));
    // The HTML file holds exactly what html() returns.
    EXPECT_EQ(slurp(dir.file("r.html")), report.html());
    const std::string pdf = slurp(dir.file("r.pdf"));
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_GT(pdf.size(), 2000u);
    // writeHtml does not create a missing folder; it reports false.
    EXPECT_FALSE(report.writeHtml(dir.file("missing/r.html")));
}

} // namespace
} // namespace grix::test

int main(int argc, char **argv) {
    // The platform must be chosen before QGuiApplication is built, because it is fixed at
    // construction. Rendering images and PDFs needs that application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
