/*
 * Checks the fixed-width hex records for screen models and communication devices. Records are
 * formatted to known bytes, parsed back to equal values, and refused at every truncated length.
 * Lookup matches exact names, and activation copies a parsed record into a CProject. The helpers
 * in the anonymous namespace build the sample values that every test shares.
 */
#include "core/libraries/Records.h"
#include "core/model/Activation.h"
#include "core/text/Gbk.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>

using namespace grix;
using grix::test::screenModel;

namespace {

// Appends an F1 key with flag false and style 12 to the fixture's keys. The activation test finds
// it at index 2, with systemKey 0 and keyStyle 12.
ScreenModel sampleScreen(int pixelRatio) {
    ScreenModel m = screenModel(gbk("ZT-S0"), 2, pixelRatio);
    m.keys.push_back({false, 12, "F1"});
    return m;
}

// Builds a byte variable whose bounds -128..127 exercise the signed eight-digit hex fields, and
// whose end of 7999 formats as 1f3f.
DeviceVariable byteVar(const char *name, bool readOnly) {
    DeviceVariable v;
    v.isByte = true;
    v.name = name;
    v.multiSelect = true;
    v.readOnly = readOnly;
    v.unitBytes = 2;
    v.radix = 10;
    v.start = 0;
    v.end = 7999;
    v.encoding = 0x84;
    v.lower = -128;
    v.upper = 127;
    return v;
}

// Builds a bit variable, which carries no multi-select, unit size or bounds. Its record is
// therefore shorter than a byte variable's.
DeviceVariable bitVar(const char *name, bool readOnly, int radix = 8) {
    DeviceVariable v;
    v.isByte = false;
    v.name = name;
    v.readOnly = readOnly;
    v.radix = radix;
    v.start = 0;
    v.end = 0x3ff;
    v.encoding = 0x9c;
    return v;
}

} // namespace

TEST(ScreenRecords, KnownBytesAndRoundTrip) {
    // In the default key record, the style 9999 sits at offset 1 as four decimal digits, and 02
    // gives the GBK byte length of ∧.
    EXPECT_EQ(formatScreenKey(defaultScreenKeys()[0]), gbk("0999902∧"));
    ScreenModel m = sampleScreen(0);
    std::string rec = formatScreenModel(m);
    // The name is preceded by its byte length as two lowercase hex digits, so 5 bytes give 05.
    EXPECT_EQ(rec.substr(0, 7), "05ZT-S0");
    // pixel ratio, width, height, spacing, start, end, key count
    EXPECT_EQ(rec.substr(7, 21), "0"
                                 "00c0"
                                 "0040"
                                 "04"
                                 "8000"
                                 "ffff"
                                 "03");
    auto parsed = parseScreenModel(rec);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_EQ(*parsed, m);
    EXPECT_EQ(formatScreenModel(*parsed), rec);
    EXPECT_EQ(screenModelName(rec), m.name);

    // Name lengths of 15 and 16 bytes.
    m.name = std::string(15, 'n');
    // A 15-byte name gives 0f and a 16-byte name gives 10, so the length is hex and not decimal.
    EXPECT_EQ(formatScreenModel(m).substr(0, 2), "0f");
    m.name = std::string(16, 'n');
    EXPECT_EQ(formatScreenModel(m).substr(0, 2), "10");
}

TEST(DeviceRecords, KnownBytesAndRoundTrip) {
    DeviceVariable d = byteVar("D", false);
    // The radix is written as a single hex digit, so 10 becomes a. The bounds are written as
    // two's-complement eight-digit hex, so -128 becomes ffffff80.
    EXPECT_EQ(formatDeviceVariable(d), "11D"
                                       "1"
                                       "0"
                                       "2"
                                       "a"
                                       "0000"
                                       "1f3f"
                                       "0084"
                                       "ffffff80"
                                       "0000007f");
    DeviceVariable m = bitVar("M", true);
    EXPECT_EQ(formatDeviceVariable(m), "01M"
                                       "1"
                                       "8"
                                       "0000"
                                       "03ff"
                                       "009c");

    CommDevice dev;
    dev.integrated = true;
    dev.name = gbk("一体化机");
    dev.variables = {d, m, bitVar("X", false), byteVar("TD", true)};
    std::string rec = formatCommDevice(dev);
    // The name 一体化机 is four GBK characters, or eight bytes, so its length field reads 08.
    EXPECT_EQ(rec.substr(0, 3), "008");
    EXPECT_EQ(rec.substr(rec.size() - 4), "0000") << "empty convention ends in 0000";
    auto parsed = parseCommDevice(rec);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_EQ(*parsed, dev);
    EXPECT_EQ(formatCommDevice(*parsed), rec);
    EXPECT_EQ(commDeviceName(rec), dev.name);

    // A convention containing CR LF must survive formatting and parsing unchanged.
    dev.convention = "9600,8,N,1\r\nstation 1";
    rec = formatCommDevice(dev);
    EXPECT_EQ(formatCommDevice(*parseCommDevice(rec)), rec);
}

TEST(Records, TruncatedRecordsAreRefusedAtEveryLength) {
    CommDevice dev;
    dev.name = "FX";
    dev.variables = {byteVar("D", false), bitVar("M", false)};
    dev.convention = "abc";
    const std::string devRec = formatCommDevice(dev);
    const std::string scrRec = formatScreenModel(sampleScreen(1));
    // Every prefix shorter than the full record must be refused, from the empty string up to one
    // byte short.
    for (std::size_t n = 0; n < devRec.size(); ++n)
        EXPECT_FALSE(parseCommDevice(devRec.substr(0, n)).ok()) << n;
    for (std::size_t n = 0; n < scrRec.size(); ++n)
        EXPECT_FALSE(parseScreenModel(scrRec.substr(0, n)).ok()) << n;
}

TEST(Records, LookupByExactBytes) {
    std::vector<std::string> screens = {formatScreenModel(sampleScreen(0)), formatScreenModel(sampleScreen(1))};
    // Lookup returns the index of the first record whose name equals the key byte for byte, or -1.
    // A prefix such as ZT-S does not match.
    EXPECT_EQ(findScreenModel(screens, gbk("ZT-S0")), 0) << "first match wins";
    EXPECT_EQ(findScreenModel(screens, "zt-s0"), -1) << "case-sensitive";
    EXPECT_EQ(findScreenModel(screens, "ZT-S"), -1);
    EXPECT_EQ(findCommDevice({"0"
                              "02"
                              "FX"
                              "00"
                              "0000"},
                             "FX"),
              0);
    // The length ff claims 255 name bytes where none follow, so the name reads as empty instead of
    // failing.
    EXPECT_EQ(screenModelName("ff"), "") << "a name past the end reads as what is there";
}

TEST(Activation, ScreenModelScalesAndCopiesKeys) {
    struct Case {
        int ratio;
        int w, h;
        float scale;
    } cases[] = {{0, 432, 144, 2.25f}, {1, 192, 64, 1.0f}};
    for (auto c : cases) {
        CProject p;
        ASSERT_TRUE(activateScreenModel(p, formatScreenModel(sampleScreen(c.ratio))).ok());
        EXPECT_EQ(p.screen.canvasWidth, c.w);
        EXPECT_EQ(p.screen.canvasHeight, c.h);
        EXPECT_EQ(p.screen.scale, c.scale);
        // The download size of 0x8000 comes from the start field 8000 in the record.
        EXPECT_EQ(p.screen.downloadSize, 0x8000);
        EXPECT_EQ(p.screen.keyCount, 3);
        EXPECT_EQ(p.screen.keyName[0], gbk("∧"));
        EXPECT_EQ(p.screen.systemKey[0], 1);
        EXPECT_EQ(p.screen.systemKey[2], 0);
        EXPECT_EQ(p.screen.keyStyle[2], 12);
        EXPECT_EQ(p.screen.keyStyle[1], 9999);
    }
    CProject p;
    // The name claims 5 bytes but only 4 follow, so activation fails. The width stays 432, the
    // same as the ratio-0 result above.
    EXPECT_FALSE(activateScreenModel(p, "05ZT-S").ok());
    EXPECT_EQ(p.screen.canvasWidth, 432) << "a damaged record leaves the defaults";
    // 7 x 2.25 = 15.75 yields 15, so the fraction is dropped.
    EXPECT_EQ(dotsToPixels(7, 2.25f), 15);
}

TEST(Activation, FirstVariablesAndOrdinals) {
    CommDevice dev;
    dev.name = "X";
    // The order is bit read-only, byte read-only, bit writable, byte writable. Each first-index
    // and ordinal therefore differ, with the ordinal counting only variables of the same kind.
    dev.variables = {bitVar("X", true), byteVar("TD", true), bitVar("Y", false), byteVar("D", false)};
    CProject p;
    ASSERT_TRUE(activateCommDevice(p, formatCommDevice(dev)).ok());
    EXPECT_EQ(p.varCount, 4);
    EXPECT_EQ(p.variables[0].radix, 8);
    EXPECT_EQ(p.variables[0].unitBytes, 1);
    EXPECT_EQ(p.variables[1].lower, -128);
    EXPECT_EQ(p.firstBitVar, 0);
    EXPECT_EQ(p.firstBitVarOrdinal, 0);
    EXPECT_EQ(p.firstByteVar, 1);
    EXPECT_EQ(p.firstByteVarOrdinal, 0);
    EXPECT_EQ(p.firstWritableBitVar, 2);
    // Y is the second bit variable, so its ordinal is 1 while its index is 2.
    EXPECT_EQ(p.firstWritableBitVarOrdinal, 1);
    EXPECT_EQ(p.firstWritableByteVar, 3);
    EXPECT_EQ(p.firstWritableByteVarOrdinal, 1);

    // All bit variables read-only, no byte variables: those members keep their values.
    CProject q;
    q.firstWritableBitVar = 7;
    q.firstByteVar = 5;
    dev.variables = {bitVar("X", true), bitVar("Y", true)};
    // This calls the overload that takes the CommDevice itself, and its status is not checked.
    // Kinds with no match leave the preset 7 and 5 untouched.
    activateCommDevice(q, dev);
    EXPECT_EQ(q.firstWritableBitVar, 7);
    EXPECT_EQ(q.firstByteVar, 5);
    EXPECT_EQ(q.firstBitVar, 0);
}
