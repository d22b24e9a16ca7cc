/*
 * Checks the JSON form of a project. projectToJson dumps a project, projectFromJson builds one
 * from JSON, and projectFileFromJson turns JSON straight into project file bytes using screen and
 * device library records. The sample has every organ type and all three settings records. The
 * tests check a round trip back to identical bytes, the repairs made on load, and error messages
 * that name the key, picture or organ at fault.
 */
#include "core/model/ProjectJson.h"
#include "core/libraries/Records.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace grix;
using namespace grix::test;
using nlohmann::json;

namespace {

struct Libraries {
    // One three-key screen model and one device, enough for the sample project to parse.
    std::vector<std::string> screens{formatScreenModel(screenModel("ZT-S0", 3))};
    std::vector<std::string> devices{formatCommDevice(commDevice(gbk("一体化机")))};
};

// Two pictures with organs of every type and all three settings records.
std::unique_ptr<CProject> sampleProject() {
    auto p = newProject(screenModel("ZT-S0", 3), commDevice(gbk("一体化机")));
    // Type t goes at x = 9t, y = 9, so slot t + 1 holds type t.
    for (int t = 0; t < kOrganTypeCount; ++t)
        p->newOrgan(t, 9 * t, 9);
    setStaticText(p->current()[1], gbk("温度") + "<i>U0001</i>");
    p->projectSettings = "0100ffff01101000000000";
    p->rationSettings = "00100000000000";
    p->alarmSettings = "0100000000810"
                       "04" +
                       gbk("报警");
    // Only key 2 is given a style; the dump shows the other two as 9999.
    p->screen.keyStyle[2] = 12;
    p->commitPicture();
    p->addPicture(1);
    p->newOrgan(4, 0, 0);
    p->commitPicture();
    return p;
}

} // namespace

TEST(ProjectJson, DumpThenLoadGivesTheSameFile) {
    Libraries libs;
    auto p = sampleProject();
    const std::string file = formatProject(*p);
    auto read = std::make_unique<CProject>();
    // The project is read back from its file first, so the dump sees what a loaded project holds.
    ASSERT_TRUE(parseProject(file, libs.screens, libs.devices, *read));
    auto text = projectToJson(*read);
    ASSERT_TRUE(text) << text.message();
    json j = json::parse(*text);
    EXPECT_EQ(j["device"], "一体化机");
    EXPECT_EQ(j["keyStyles"], json::array({9999, 9999, 12}));
    EXPECT_EQ(j["pictures"].size(), 2u);
    EXPECT_EQ(j["pictures"][0]["organs"].size(), 7u);
    // The record is shown as UTF-8 and unselected; y 9 is stored as 0004, and the length 10 is 16
    // GBK bytes: four for 温度 and twelve for the tag.
    EXPECT_EQ(j["pictures"][0]["organs"][0], "000"
                                             "0000"
                                             "0004"
                                             "0000810"
                                             "10"
                                             "温度<i>U0001</i>");
    EXPECT_EQ(j["pictures"][1]["description"], "画面描述");

    auto back = projectFileFromJson(*text, libs.screens, libs.devices);
    ASSERT_TRUE(back) << back.message();
    // Loading the dump gives back the exact file bytes.
    EXPECT_EQ(*back, file);
}

TEST(ProjectJson, LoadCountsOrgansAndClearsSelection) {
    Libraries libs;
    auto text = projectToJson(*sampleProject());
    json j = json::parse(*text);
    j["pictures"][1]["header"] = "01020008画面描述"; // stale count and targets
    j["pictures"][1]["organs"] = json::array({"1040000000000000000000001", "104000000000000000000L001"});
    // Unknown keys are ignored.
    j["extra"] = "ignored";
    auto p = projectFromJson(j.dump());
    ASSERT_TRUE(p) << p.message();
    // Characters 4 and 5 are recomputed from the two organs, replacing the 00 in the edited
    // header.
    EXPECT_EQ((*p)->organs[1][0].substr(0, 6), "010202");
    EXPECT_EQ((*p)->organs[1][1][0], '0');
    EXPECT_EQ((*p)->organs[1][2][0], '0');
    // The first picture's seven organs become the working picture, and both lamps lose their '1'
    // flag.
    EXPECT_EQ((*p)->organCount, 7);
    EXPECT_EQ((*p)->selectedCount, 0);
}

TEST(ProjectJson, ErrorsNameWhereTheyAre) {
    Libraries libs;
    const json good = json::parse(*projectToJson(*sampleProject()));
    struct Case {
        const char *what;
        std::function<void(json &)> change;
        std::string message;
    };
    // Each case breaks one thing in a valid dump; messages number pictures and organs from 1, so
    // organs[0][3] is reported as picture 1 organ 4.
    const Case cases[] = {
        {"missing key", [](json &j) { j.erase("station"); }, "missing key \"station\""},
        {"wrong type", [](json &j) { j["baudRate"] = "9600"; }, "\"baudRate\": must be an integer"},
        {"no GBK form", [](json &j) { j["pictures"][1]["organs"][0] = "100\U0001F600"; }, "picture 2 organ 1:"},
        {"record type", [](json &j) { j["pictures"][0]["organs"][3] = 5; }, "picture 1 organ 4: must be a string"},
        {"header", [](json &j) { j["pictures"][0].erase("header"); }, "picture 1: missing key \"header\""},
        {"no pictures", [](json &j) { j["pictures"] = json::array(); }, "\"pictures\""},
        {"too many organs",
         [](json &j) {
             j["pictures"][0]["organs"] = json::array();
             // 256 organs is one more than a picture may hold.
             for (int i = 0; i < 256; ++i)
                 j["pictures"][0]["organs"].push_back("x");
         },
         "more than 255 organs"},
        {"key count", [](json &j) { j["keyStyles"].push_back(1); },
         "\"keyStyles\" has 4 entries but the screen model has 3 keys"},
        {"unknown model", [](json &j) { j["screen"] = "ZT-NONE"; }, kScreenModelNotFound},
        {"unknown device", [](json &j) { j["device"] = "NONE"; }, kCommDeviceNotFound},
        {"out of range", [](json &j) { j["station"] = 5000000000LL; }, "\"station\": out of the 32-bit range"},
    };
    for (const Case &c : cases) {
        json j = good;
        c.change(j);
        auto r = projectFileFromJson(j.dump(), libs.screens, libs.devices);
        ASSERT_FALSE(r) << c.what;
        EXPECT_NE(r.message().find(c.message), std::string::npos) << c.what << ": " << r.message();
    }
    // Text that is not JSON, and JSON that is not an object, are refused as well.
    EXPECT_FALSE(projectFileFromJson("{not json", libs.screens, libs.devices));
    EXPECT_FALSE(projectFileFromJson("[]", libs.screens, libs.devices));
}

TEST(ProjectJson, DumpRefusesRecordsThatAreNotGbk) {
    auto p = sampleProject();
    // A record with no GBK reading makes the whole dump fail, with the message naming picture 2
    // organ 1 from its 1-based position.
    p->organs[1][1] = "104\x81";
    auto text = projectToJson(*p);
    ASSERT_FALSE(text);
    EXPECT_NE(text.message().find("picture 2 organ 1"), std::string::npos);
}
