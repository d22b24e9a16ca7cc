// The display, bitmap and parameter checks and the stage machine.
#include "compiler/CompilerFixture.h"
#include "core/panel/PictureDots.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace grix::test {
namespace {

using ::testing::HasSubstr;

int countOf(const std::string &hay, const std::string &needle) {
    int n = 0;
    for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        ++n;
    return n;
}

TEST(CompileChecks, SoundProjectRunsEveryStageInOrder) {
    CompilerFixture f;
    f.addText(0, 0, "");
    CProject p = f.project;
    CCompiler c(p, f.options);
    c.start();
    std::vector<int> steps;
    do
        steps.push_back(c.currentStep());
    while (c.step());
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 9, 10}));
    EXPECT_TRUE(c.succeeded());
    std::string log = c.log().utf8();
    EXPECT_EQ(log.rfind("开始编译工程...\r\n显示检查无错误。\r\n位图寻址无错误。\r\n一体化机下载参数检查无错误。\r\n"
                        "工程画面下载数据可用空间: 32768 字节。\r\n",
                        0),
              0u)
        << log;
    EXPECT_THAT(log, HasSubstr("下载数据在合法地址段内。\r\n没有检查出错误。\r\n"));
    // The compile stored the default settings records it compiled with.
    EXPECT_EQ(p.projectSettings, "01ffff001010000000000");
    EXPECT_EQ(p.rationSettings, "00000000000000");
}

TEST(CompileChecks, DisplayFaultsStopBeforeTheBitmapCheck) {
    CompilerFixture f;
    std::string &dyn = f.add(OrganType::DynamicInfo, 100, 0);
    // Three state texts too wide for the 128-dot screen from x 100.
    setStateText(dyn, 0, "ABCDEFGH");
    setStateText(dyn, 3, "ABCDEFGH");
    setStateText(dyn, 7, "ABCDEFGHIJ");
    std::string &key = f.add(OrganType::FunctionKey, 0, 0);
    setField(key, functionKey::keyIndex, 2);
    CProject p = f.project;
    CCompiler c(p, f.options);
    c.start();
    c.step();
    EXPECT_EQ(c.currentStep(), CCompiler::Summary);
    c.runToEnd();
    std::string log = c.log().utf8();
    EXPECT_EQ(countOf(log, "错误:画面 1 元件 1 显示超出屏幕范围!\r\n"), 3) << log;
    EXPECT_THAT(log, HasSubstr("检查出 3 处错误!\r\n"));
    EXPECT_EQ(log.find("位图寻址"), std::string::npos);
    EXPECT_FALSE(c.succeeded());
    EXPECT_TRUE(c.image().empty());
}

TEST(CompileChecks, TextExtentCountsTagsAndStrayClosingTags) {
    struct Case {
        const char *text;
        int x;
        bool fits;
    };
    // Screen 128 dots, cw 8: "<i>U0003</i>ab" with 3 custom styles measures
    // 16 + 16 = 32 dots; a "</i>" first counts as four plain characters.
    const Case cases[] = {
        {"<i>U0003</i>ab", 96, true}, {"<i>U0003</i>ab", 100, false},
        {"<i>U0002</i>", 104, true},                        // 24 wide
        {"<i>U0002</i>", 108, false}, {"</i>ab", 80, true}, // 6 characters: 48 dots
        {"</i>ab", 84, false},        {"", 127, true},
    };
    for (const Case &c : cases) {
        CompilerFixture f;
        f.addText(c.x, 0, c.text);
        std::string log = f.log();
        EXPECT_EQ(log.find("显示超出屏幕范围") == std::string::npos, c.fits) << c.text << " at " << c.x << "\n" << log;
    }
}

TEST(CompileChecks, BitmapFaults) {
    CompilerFixture f;
    f.addText(0, 0, "<i>U0003</i>ab"); // only three custom styles
    std::string &key = f.add(OrganType::FunctionKey, 0, 20);
    f.project.screen.keyStyle[2] = 9999;
    setField(key, functionKey::keyIndex, 2);
    std::string &lamp = f.add(OrganType::IndicatorLamp, 40, 20);
    replaceField(lamp, 16, 8, "00070008");   // both styles missing: one fault
    f.add(OrganType::IndicatorLamp, 80, 20); // sound
    std::string log = f.log();
    EXPECT_THAT(log, HasSubstr("显示检查无错误。\r\n")); // a missing key style measures 16 x 16
    EXPECT_THAT(log, HasSubstr("错误:画面 1 元件 1 所包含的位图无法寻址!\r\n"));
    EXPECT_THAT(log, HasSubstr("错误:画面 1 元件 2 所包含的位图无法寻址!\r\n"));
    EXPECT_EQ(countOf(log, "错误:画面 1 元件 3 所包含的位图无法寻址!\r\n"), 1);
    EXPECT_EQ(log.find("元件 4 所包含"), std::string::npos);
    EXPECT_THAT(log, HasSubstr("检查出 3 处错误!\r\n"));
}

TEST(CompileChecks, ParameterFaults) {
    CompilerFixture f("一体化机");
    f.project.deviceName = gbk("一体化机");
    std::string &dd = f.add(OrganType::DataDisplay, 0, 0);
    setField(dd, dataDisplay::digits, 9);
    setField(dd, dataDisplay::decimals, 9);
    std::string &key = f.add(OrganType::FunctionKey, 0, 20);
    setField(key, functionKey::keyFunction, 2);
    setField(key, functionKey::jumpKind, 1);
    f.add(OrganType::BarGraph, 60, 0);
    f.add(OrganType::TrendGraph, 0, 0, 2);
    f.project.alarmSettings = "00"
                              "0"
                              "0018"
                              "00"
                              "08"
                              "10";
    f.project.projectSettings = "03ffff001010000000000"; // picture 3 of 2
    std::string log = f.log();
    EXPECT_THAT(log, HasSubstr("一体化机报警关联地址必须能被16整除!\r\n设置的起始画面号不能大于画面总数!\r\n"));
    EXPECT_THAT(log, HasSubstr("错误:画面 1 元件 1 的显示位数不能超过8位!\r\n"
                               "错误:画面 1 元件 1 的小位数必须小于整数显示位!\r\n"
                               "错误:画面 1 元件 2 不能选择跳转报警画面,一体化机不支持此功能!\r\n"));
    EXPECT_THAT(log, HasSubstr("一体化机不支持柱状图功能!\r\n一体化机不支持趋势图功能!\r\n检查出 7 处错误!\r\n"));
}

TEST(CompileChecks, GraphsAreRefusedOnlyForTheExactIntegratedName) {
    CompilerFixture f;
    f.project.deviceName = gbk("一体化机 ");
    f.add(OrganType::BarGraph, 60, 0);
    EXPECT_EQ(f.compile().errorCount, 0) << f.log();
}

TEST(CompileChecks, AlarmTextsLeavingTheScreen) {
    CompilerFixture f;
    // Two alarms at 8 x 16: 16 characters fit 128 dots, 17 do not.
    f.project.alarmSettings = "02"
                              "2"
                              "0000"
                              "00"
                              "08"
                              "10"
                              "10" +
                              std::string(16, 'a') + "11" + std::string(17, 'b');
    std::string log = f.log();
    EXPECT_EQ(log.find("错误:报警信息串 1 "), std::string::npos);
    EXPECT_THAT(log, HasSubstr("错误:报警信息串 2 显示超出屏幕范围!\r\n"));
}

// Bytes that are no GBK character have no glyph anywhere: the compile says
// which and where instead of sending an empty cell; the dot view shows that
// reason, the first fault, and not a success line that contains "错误".
TEST(CompileChecks, CharactersNoFaceDrawsAreRefusedByName) {
    CompilerFixture f;
    f.addText(0, 0, "A");
    std::string &r = f.add(OrganType::StaticInfo, 0, 20);
    setStaticText(r, "B\xAA\xA1");
    f.project.currentPicture = 1;
    f.project.organCount = 2;
    const std::string log = f.log();
    const std::string want = "错误:字节 AA A1 不是 GBK 字符,没有字形(画面 1 元件 2),面板上会显示空白。";
    EXPECT_NE(log.find(want + "\r\n"), std::string::npos) << log;
    auto dots = renderCurrentPictureDots(f.project, f.options);
    ASSERT_FALSE(dots);
    EXPECT_EQ(dots.message(), want);
    // GBK beyond GB2312 and the euro sign come from the fallback face.
    setStaticText(r, gbk("喆堃镕€"));
    EXPECT_EQ(f.compile().errorCount, 0) << f.log();
}

TEST(CompileChecks, TheDotViewShowsTheFirstFault) {
    CompilerFixture f("一体化机");
    f.project.deviceName = gbk("一体化机");
    std::string &key = f.add(OrganType::FunctionKey, 0, 20);
    setField(key, functionKey::keyFunction, 2);
    setField(key, functionKey::jumpKind, 1);
    f.project.currentPicture = 1;
    f.project.organCount = 1;
    auto dots = renderCurrentPictureDots(f.project, f.options);
    ASSERT_FALSE(dots);
    EXPECT_EQ(dots.message(), "错误:画面 1 元件 1 不能选择跳转报警画面,一体化机不支持此功能!");
}

} // namespace
} // namespace grix::test
