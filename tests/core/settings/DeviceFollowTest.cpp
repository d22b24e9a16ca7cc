// The project following its comm device's changed record.
#include "core/settings/DeviceFollow.h"
#include "core/settings/AlarmSettings.h"
#include "core/settings/RationSettings.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace grix;
using namespace grix::test;

namespace {

// Ration from D 100 (10 bytes) into D 200; alarms on M 8 and 9.
std::unique_ptr<CProject> projectWithSettings() {
    // The fixture device's variables are used by index below: 0 is the byte variable D and 2 is
    // the bit variable M. The ration takes ten bytes from D 100 into D 200, and the two alarm
    // texts sit on M 8 and M 9.
    auto p = newProject();
    RationSettings ration;
    ration.rationLength = 10;
    ration.linkedStart = 100;
    ration.targetStart = 200;
    storeRationSettings(*p, ration);
    AlarmSettings alarms;
    alarms.start = 8;
    alarms.texts = {"A1", "A2"};
    storeAlarmSettings(*p, alarms);
    p->integrated = 0; // a serial device, as the record says
    return p;
}

} // namespace

// Every edit counts as a modification, even a rename or an added variable. A record is cleared
// only when its variable is gone or no longer holds its addresses. With D ending at 105, D 200
// lies outside the range; with M ending at 8, the second alarm on M 9 falls out.
TEST(DeviceFollow, KeepsWhatStillFitsAndNamesWhatIsCleared) {
    struct Case {
        const char *what;
        std::function<void(CommDevice &)> edit;
        bool rationKept;
        bool alarmKept;
        const char *notice; // part of the first notice, empty for none
    } cases[] = {
        {"renamed only", [](CommDevice &d) { d.name = "DEV2"; }, true, true, ""},
        {"unrelated variable added", [](CommDevice &d) { d.variables.push_back(bitVariable("Y", 0, 7)); }, true, true,
         ""},
        {"byte variable renamed",
         [](CommDevice &d) {
             d.name = "DEV2";
             d.variables[0].name = "V";
         },
         false, true, "配方设定已清除: 它所用的变量 D 已不在通讯设备 DEV2 中"},
        {"byte range shrunk", [](CommDevice &d) { d.variables[0].end = 105; }, false, true,
         "配方设定已清除: 配方长度超出对应资源地址范围!"},
        {"bit range shrunk", [](CommDevice &d) { d.variables[2].end = 8; }, true, false,
         "报警列表设定已清除: 报警地址超出位变量 M 的地址范围"},
        {"bit variable gone", [](CommDevice &d) { d.variables.erase(d.variables.begin() + 2); }, true, false,
         "报警列表设定已清除: 它所用的变量 M 已不在通讯设备 DEV 中"},
    };
    for (const Case &c : cases) {
        auto p = projectWithSettings();
        // The records are saved as text, so a kept one can be compared byte for byte and a cleared
        // one against the empty string.
        const std::string ration = p->rationSettings;
        const std::string alarm = p->alarmSettings;
        CommDevice device = commDevice();
        c.edit(device);
        const FollowResult result = followCommDevice(*p, device);
        EXPECT_TRUE(result.modified) << c.what;
        EXPECT_EQ(p->deviceName, device.name) << c.what;
        EXPECT_EQ(p->rationSettings, c.rationKept ? ration : std::string()) << c.what;
        EXPECT_EQ(p->alarmSettings, c.alarmKept ? alarm : std::string()) << c.what;
        // An empty notice means none at all. Otherwise exactly one notice is expected, and it must
        // contain the given text naming the cleared record and the reason.
        if (*c.notice) {
            ASSERT_EQ(result.notices.size(), 1u) << c.what;
            EXPECT_NE(result.notices[0].find(c.notice), std::string::npos) << c.what << ": " << result.notices[0];
        } else {
            EXPECT_TRUE(result.notices.empty()) << c.what;
        }
    }
}

// Following the very same device reports no change. A renamed device changes only the device name,
// and both settings records stay as they were.
TEST(DeviceFollow, UnchangedTableTouchesNothingElse) {
    auto p = projectWithSettings();
    const CProject before = *p;
    FollowResult result = followCommDevice(*p, commDevice());
    EXPECT_FALSE(result.modified);

    CommDevice renamed = commDevice("DEV2");
    result = followCommDevice(*p, renamed);
    EXPECT_TRUE(result.modified);
    EXPECT_EQ(p->deviceName, "DEV2");
    EXPECT_EQ(p->rationSettings, before.rationSettings);
    EXPECT_EQ(p->alarmSettings, before.alarmSettings);
}
