// Each lint rule against a small project that breaks it, and a sound project
// that breaks none.
#include "core/insight/Lint.h"
#include "compiler/CompilerFixture.h"
#include "core/io/Files.h"
#include "core/settings/AlarmSettings.h"
#include "core/settings/ProjectSettings.h"
#include "core/settings/RationSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>
#include <set>

namespace grix::test {
namespace {

struct LintCase {
    const char *name;
    std::function<void(CompilerFixture &)> build;
    const char *code;
    int picture;
    int organ;
};

// Test listings show the case by its name, not as raw bytes.
void PrintTo(const LintCase &c, std::ostream *os) { *os << c.name; }

void settings(CompilerFixture &f, const std::function<void(ProjectSettings &)> &edit) {
    ProjectSettings s = defaultProjectSettings(f.project);
    edit(s);
    f.project.projectSettings = formatProjectSettings(s);
}

std::string &key(CompilerFixture &f, int x, int keyIndex, int function) {
    std::string &r = f.add(OrganType::FunctionKey, x, 0);
    setField(r, functionKey::keyIndex, keyIndex);
    setField(r, functionKey::keyFunction, function);
    return r;
}

const LintCase kCases[] = {
    {"JumpPastLastPicture", [](CompilerFixture &f) { setField(key(f, 0, 2, 2), functionKey::jumpPicture, 3); }, "L001",
     1, 1},
    {"InitialPictureOutside", [](CompilerFixture &f) { settings(f, [](auto &s) { s.initialPicture = 5; }); }, "L002", 0,
     0},
    {"SaverPictureOutside",
     [](CompilerFixture &f) {
         settings(f, [](auto &s) {
             s.saverMode = 0;
             s.saverPicture = 9;
         });
     },
     "L003", 0, 0},
    {"PictureRegisterValueOutside",
     [](CompilerFixture &f) {
         settings(f, [](auto &s) { s.picAddress = 10; });
         std::string &r = key(f, 0, 2, 1);
         setField(r, functionKey::byteAddress, 10);
         setField(r, functionKey::setValue, 7);
     },
     "L004", 1, 1},
    {"UpTargetOutside", [](CompilerFixture &f) { setField(f.project.organs[0][0], header::upPicture, 4); }, "L005", 1,
     0},
    {"OrdinalWithoutVariable",
     [](CompilerFixture &f) { setField(f.add(OrganType::IndicatorLamp, 0, 0), lamp::bitOrdinal, 5); }, "L010", 1, 1},
    {"AddressOutsideRange",
     [](CompilerFixture &f) { setField(f.add(OrganType::DynamicInfo, 0, 0), dynamicInfo::address, 2000); }, "L011", 1,
     1},
    {"AddressNotHex", [](CompilerFixture &f) { f.add(OrganType::IndicatorLamp, 0, 0).replace(12, 4, "zz12"); }, "L012",
     1, 1},
    {"TwoUnitsWithoutMultiSelect",
     [](CompilerFixture &f) { setField(f.add(OrganType::DataDisplay, 0, 0), dataDisplay::unitCount, 2); }, "L013", 1,
     1},
    {"SettableOnReadOnly",
     [](CompilerFixture &f) { setField(f.add(OrganType::DataDisplay, 0, 0), dataDisplay::settable, 1); }, "L014", 1, 1},
    {"PastTheScreen", [](CompilerFixture &f) { f.addText(120, 0, "ABCDEFGH"); }, "L020", 1, 1},
    {"TextsOverlap",
     [](CompilerFixture &f) {
         f.addText(0, 0, "ABCD");
         f.addText(16, 8, "EF");
     },
     "L021", 1, 2},
    {"KeyBoundTwice",
     [](CompilerFixture &f) {
         key(f, 0, 2, 0);
         key(f, 32, 2, 0);
     },
     "L030", 1, 2},
    {"KeyBeyondModel", [](CompilerFixture &f) { key(f, 0, 5, 0); }, "L031", 1, 1},
    {"DigitsCannotShowLimits",
     [](CompilerFixture &f) {
         std::string &r = f.add(OrganType::DataDisplay, 0, 0);
         setField(r, dataDisplay::digits, 2);
         setField(r, dataDisplay::limitCheck, 1);
         setField(r, dataDisplay::inputUpper, 500);
     },
     "L040", 1, 1},
    {"NegativeLimitUnsigned",
     [](CompilerFixture &f) {
         std::string &r = f.add(OrganType::DataDisplay, 0, 0);
         setField(r, dataDisplay::dataKind, 1);
         setField(r, dataDisplay::engLower, -5);
     },
     "L040", 1, 1},
    {"BarWithEqualScales", [](CompilerFixture &f) { f.add(OrganType::BarGraph, 0, 0); }, "L041", 1, 1},
    {"EmptyStaticText", [](CompilerFixture &f) { f.addText(0, 0, ""); }, "L050", 1, 1},
    {"DynamicAllEmpty",
     [](CompilerFixture &f) {
         std::string &r = f.add(OrganType::DynamicInfo, 0, 0);
         setStateText(r, 0, "");
     },
     "L051", 1, 1},
    {"AlarmResourceGone",
     [](CompilerFixture &f) {
         AlarmSettings a = defaultAlarmSettings(f.project);
         a.resource = 3;
         a.texts = {"A"};
         f.project.alarmSettings = formatAlarmSettings(a);
     },
     "L060", 0, 0},
    {"AlarmBitsPastEnd",
     [](CompilerFixture &f) {
         AlarmSettings a = defaultAlarmSettings(f.project);
         a.start = 2047;
         a.texts = {"A", "B"};
         f.project.alarmSettings = formatAlarmSettings(a);
     },
     "L060", 0, 0},
    {"RationPastEnd",
     [](CompilerFixture &f) {
         RationSettings r = defaultRationSettings(f.project);
         r.linkedStart = 990;
         r.rationLength = 40;
         f.project.rationSettings = formatRationSettings(r);
     },
     "L061", 0, 0},
    {"RegisterResourceGone", [](CompilerFixture &f) { settings(f, [](auto &s) { s.passAssoc = 4; }); }, "L062", 0, 0},
};

class LintRuleTest : public ::testing::TestWithParam<LintCase> {};

TEST_P(LintRuleTest, FindsExactlyTheBrokenRule) {
    const LintCase &c = GetParam();
    CompilerFixture f;
    c.build(f);
    const std::vector<Finding> findings = lintProject(f.project, &f.options.styles);
    ASSERT_FALSE(findings.empty());
    std::set<std::string> codes;
    for (const Finding &x : findings)
        codes.insert(x.code);
    EXPECT_EQ(codes, std::set<std::string>{c.code}) << formatFinding(findings.front());
    EXPECT_EQ(findings.front().picture, c.picture);
    EXPECT_EQ(findings.front().organ, c.organ);
    EXPECT_FALSE(findings.front().message.empty());
    bool known = false;
    for (const LintRule &r : lintRules())
        if (r.code == findings.front().code) {
            known = true;
            EXPECT_EQ(r.severity, findings.front().severity);
        }
    EXPECT_TRUE(known);
}

INSTANTIATE_TEST_SUITE_P(Rules, LintRuleTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LintTest, SoundProjectHasNoFindings) {
    CompilerFixture f;
    f.addText(0, 0, "ABCD");
    f.add(OrganType::DataDisplay, 0, 20);
    key(f, 64, 2, 2); // jumps to picture 1
    f.add(OrganType::IndicatorLamp, 96, 0);
    f.add(OrganType::DynamicInfo, 0, 40);
    std::string &bar = f.add(OrganType::BarGraph, 100, 16);
    setField(bar, graph::fullScale, 100);
    settings(f, [](auto &) {});
    RationSettings r = defaultRationSettings(f.project);
    r.rationLength = 10;
    f.project.rationSettings = formatRationSettings(r);
    AlarmSettings a = defaultAlarmSettings(f.project);
    a.texts = {gbk("温度过高")};
    f.project.alarmSettings = formatAlarmSettings(a);
    const std::vector<Finding> findings = lintProject(f.project, &f.options.styles);
    for (const Finding &x : findings)
        ADD_FAILURE() << formatFinding(x);
}

TEST(LintTest, BitmapSizesComeFromTheStyles) {
    // Key style 1 is 24 x 12 dots: at x 108 it ends at 132, past the 128-dot
    // screen. Without the styles every bitmap measures 16 x 16 and it fits.
    CompilerFixture f;
    f.project.screen.keyStyle[2] = 1;
    key(f, 108, 2, 0);
    EXPECT_TRUE(lintProject(f.project).empty());
    const auto findings = lintProject(f.project, &f.options.styles);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].code, "L020");
    EXPECT_EQ(findings[0].organ, 1);
}

TEST(LintTest, JsonCarriesEveryField) {
    CompilerFixture f;
    f.addText(0, 0, "");
    const auto json = nlohmann::json::parse(findingsToJson(lintProject(f.project)));
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["code"], "L050");
    EXPECT_EQ(json[0]["severity"], "warning");
    EXPECT_EQ(json[0]["picture"], 1);
    EXPECT_EQ(json[0]["organ"], 1);
    EXPECT_EQ(json[0]["message"], "静态信息的文字为空");
}

TEST(LintTest, EveryCodeIsUniqueAndDocumented) {
    const auto doc = readFile(std::string(GRIX_TEST_DATA) + "/../../../docs/insight.md");
    ASSERT_TRUE(doc);
    std::set<std::string> seen;
    for (const LintRule &r : lintRules()) {
        EXPECT_TRUE(seen.insert(r.code).second) << r.code;
        EXPECT_STRNE(r.meaning, "");
        const std::string row = std::string("| ") + r.code + " | " + severityName(r.severity) + " |";
        EXPECT_NE(doc->find(row), std::string::npos) << row;
    }
}

} // namespace
} // namespace grix::test
