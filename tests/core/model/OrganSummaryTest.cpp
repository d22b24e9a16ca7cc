// What the organ list's "内容" column shows for each kind of organ.
#include "core/model/OrganSummary.h"
#include "core/model/Organs.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>

namespace grix {
namespace {

TEST(OrganSummary, TellsOrgansApart) {
    auto p = test::newProject();
    std::string info = makeOrganRecord(*p, OrganType::StaticInfo, 0, 0);
    setStaticText(info, "<i>U0001</i>TEMP");
    std::string dynamic = makeOrganRecord(*p, OrganType::DynamicInfo, 0, 0);
    setStateText(dynamic, 0, "OFF");
    std::string key = makeOrganRecord(*p, OrganType::FunctionKey, 0, 0);
    std::string lamp = makeOrganRecord(*p, OrganType::IndicatorLamp, 0, 0);
    std::string display = makeOrganRecord(*p, OrganType::DataDisplay, 0, 0);

    // Bitmap tags read as their style name, not as markup.
    EXPECT_EQ(organSummary(*p, info), "[U0001]TEMP");
    // The first byte variable (D, from 100) and the first bit variable (M, octal).
    EXPECT_EQ(organSummary(*p, display), "D100");
    EXPECT_EQ(organSummary(*p, dynamic), "D100 OFF");
    EXPECT_EQ(organSummary(*p, lamp), "M0");
    EXPECT_EQ(organSummary(*p, key), p->screen.keyName[0]);
    EXPECT_EQ(organSummary(*p, "99"), "");
}

} // namespace
} // namespace grix
