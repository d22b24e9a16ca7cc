// The libraries that the build generates beside the programs: present,
// well-formed, and accepted by the same checks as the management dialogs.
#include "core/io/RecordList.h"
#include "core/libraries/Records.h"
#include "core/libraries/SystemLibrary.h"
#include "core/libraries/Validation.h"
#include "core/styles/StyleLibrary.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace grix;

namespace {

// Every test reads the generated libraries from this directory; GRIX_PROGRAM_DIR has to be defined
// when the tests are compiled, or this line does not build.
const std::string kDir = GRIX_PROGRAM_DIR;

// Reads one library as a list of records. A read failure is reported but does not stop the test
// here; the empty list returned then fails the caller's size assertion.
std::vector<std::string> records(const char *name) {
    auto list = readRecordList(kDir + "/" + name);
    EXPECT_TRUE(list.ok()) << list.message();
    return list ? *list : std::vector<std::string>{};
}

} // namespace

TEST(ShippedData, ScreenModelsAreValidAndDrawnByExistingStyles) {
    auto screens = records("screen.lib");
    ASSERT_GE(screens.size(), 6u);
    auto index = readStyleIndex(kDir);
    ASSERT_TRUE(index.ok()) << index.message();
    // One flag per screen geometry the shipped list must include. Each flag is raised with |=, so
    // any one record of that size sets it. The 256 × 256 entry accepts any pixel ratio.
    bool sizes[4] = {};
    for (const std::string &record : screens) {
        auto model = parseScreenModel(record);
        ASSERT_TRUE(model.ok()) << record;
        const std::string name = gbkToUtf8Lossy(model->name);
        // Formatting the parsed model must give back the exact record, which shows the parser
        // drops no field.
        EXPECT_EQ(formatScreenModel(*model), record) << name;
        EXPECT_TRUE(checkScreenModelLimits(*model).ok()) << name << checkScreenModelLimits(*model).message();
        EXPECT_TRUE(validateScreenModel(*model).ok()) << name << validateScreenModel(*model).message();
        // A key's style number must be below the count of function-key styles in the index, so it
        // names a style that exists.
        for (const ScreenKey &key : model->keys)
            EXPECT_LT(key.style, index->count(StyleKind::FunctionKey)) << name;
        EXPECT_GE(model->keys.size(), 5u) << name;
        sizes[0] |= model->width == 192 && model->height == 64 && model->pixelRatio == 0;
        sizes[1] |= model->width == 128 && model->height == 64 && model->pixelRatio == 1;
        sizes[2] |= model->width == 240 && model->height == 128 && model->pixelRatio == 1;
        sizes[3] |= model->width == 256 && model->height == 256;
    }
    EXPECT_TRUE(sizes[0] && sizes[1] && sizes[2] && sizes[3]);
    // The list is searched by name, and "ZT-S0" must be the first record.
    EXPECT_EQ(findScreenModel(screens, "ZT-S0"), 0);
}

TEST(ShippedData, CommDevicesAreValid) {
    auto devices = records("device.lib");
    ASSERT_GE(devices.size(), 6u);
    // Flags for the variety the shipped devices must cover: an integrated device whose M range
    // ends above 976, byte variables named with D and with another letter, and a variable in
    // octal.
    bool integratedM = false, dByte = false, otherByte = false, octal = false;
    for (const std::string &record : devices) {
        auto device = parseCommDevice(record);
        ASSERT_TRUE(device.ok()) << record;
        const std::string name = gbkToUtf8Lossy(device->name);
        EXPECT_EQ(formatCommDevice(*device), record) << name;
        EXPECT_TRUE(checkCommDeviceLimits(*device).ok()) << name << checkCommDeviceLimits(*device).message();
        EXPECT_TRUE(validateCommDevice(*device).ok()) << name << validateCommDevice(*device).message();
        for (const DeviceVariable &v : device->variables) {
            EXPECT_TRUE(validateDeviceVariable(v).ok()) << name << " " << v.name << validateDeviceVariable(v).message();
            // The conditional expression picks which flag to raise by the variable's first letter.
            if (v.isByte)
                (v.name[0] == 'D' ? dByte : otherByte) = true;
            octal |= v.radix == 8;
        }
        if (device->integrated) {
            // On an integrated device, the first variable that is not a byte must be the M range.
            auto m = std::find_if(device->variables.begin(), device->variables.end(),
                                  [](const DeviceVariable &v) { return !v.isByte; });
            ASSERT_NE(m, device->variables.end());
            EXPECT_EQ(m->name, "M") << name;
            integratedM |= m->end > 976;
        }
    }
    EXPECT_TRUE(integratedM && dByte && otherByte && octal);
    // Device names are stored in GBK, so the search key is converted with gbk() before the lookup.
    int integrated = findCommDevice(devices, gbk("一体化机"));
    ASSERT_GE(integrated, 0);
    EXPECT_TRUE(parseCommDevice(devices[static_cast<std::size_t>(integrated)])->integrated);
    EXPECT_GE(findCommDevice(devices, "ZUNTE"), 0);
    // rfind at position 0 is a starts-with test: at least one device name must begin with this GBK
    // prefix.
    EXPECT_TRUE(std::any_of(devices.begin(), devices.end(),
                            [](const std::string &r) { return commDeviceName(r).rfind(gbk("西门子"), 0) == 0; }));
}

TEST(ShippedData, StylesAreWellFormedAndDescribed) {
    auto index = readStyleIndex(kDir);
    ASSERT_TRUE(index.ok()) << index.message();
    EXPECT_GE(index->count(StyleKind::Lamp), 8);
    EXPECT_EQ(index->count(StyleKind::Lamp) % 2, 0); // off/on pairs
    EXPECT_GE(index->count(StyleKind::Custom), 8);
    // For every kind, each stored record must parse, and the index must hold a non-empty
    // description at the same position.
    for (StyleKind kind : kStyleKinds) {
        auto styles = readStyles(kDir, kind);
        ASSERT_TRUE(styles.ok()) << styles.message();
        for (std::size_t i = 0; i < styles->size(); ++i) {
            EXPECT_TRUE(parseStyleRecord((*styles)[i]).ok()) << styleReference(kind, static_cast<int>(i));
            EXPECT_FALSE(index->of(kind)[i].empty()) << styleReference(kind, static_cast<int>(i));
        }
    }
    // A new lamp uses L0000 (off) and L0001 (on): same size.
    auto off = parseStyleRecord(*readStyle(kDir, StyleKind::Lamp, 0));
    auto on = parseStyleRecord(*readStyle(kDir, StyleKind::Lamp, 1));
    ASSERT_TRUE(off.ok() && on.ok());
    EXPECT_EQ(off->width, on->width);
    EXPECT_EQ(off->height, on->height);
}

TEST(ShippedData, SystemLibraryHoldsTheAsciiSets) {
    auto lib = readSystemLibrary(kDir + "/GRIX.slm");
    ASSERT_TRUE(lib.ok()) << lib.message();
    ASSERT_FALSE(lib->items.empty());
    SystemGlyphSets sets;
    // Item 0 is loaded into sets. Its first set must be the 95 printable ASCII characters from
    // space to tilde, at 8 × 16 dots each.
    ASSERT_TRUE(loadSystemItem(kDir + "/GRIX.slm", 0, sets).ok());
    const SystemGlyphSet &first = sets.sets[0];
    EXPECT_EQ(first.width, 8);
    EXPECT_EQ(first.height, 16);
    ASSERT_EQ(first.count(), 95);
    EXPECT_EQ(first.glyphs[0].text, " ");
    EXPECT_EQ(first.glyphs[94].text, "~");
    for (const auto &item : lib->items)
        for (const auto &set : item.sets)
            EXPECT_LT(set.number, 16); // one hex digit of an object code
}
