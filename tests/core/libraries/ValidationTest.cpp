/*
 * Checks that each validator reports only the first rule a record breaks, with its message and,
 * where asked, the field to focus. Table-driven cases each change one valid base record, built by
 * goodScreen, byteFields or variable, and compare the outcome. Screen models, variable fields,
 * typed device variables and communication devices are covered. The limit checks must refuse
 * records that break a bound, each fault tried alone on a fresh copy.
 */
#include "core/libraries/Validation.h"
#include "core/text/Gbk.h"
#include "model/ModelFixtures.h"

#include <functional>
#include <gtest/gtest.h>

using namespace grix;
using grix::test::screenModel;

namespace {

// Passes every screen check. The fixture's first two keys are the up and down keys, styled 0 and 1
// here, and an ESC key with style 2 is added.
ScreenModel goodScreen() {
    ScreenModel m = screenModel(gbk("ZT-S0"));
    m.downloadStart = 0;
    m.downloadEnd = 0x7fff;
    m.keys[0].style = 0;
    m.keys[1].style = 1;
    m.keys.push_back({false, 2, "ESC"});
    return m;
}

// A valid one-byte variable whose range is exactly the signed byte range, so a step past either
// end fails.
VariableFields byteFields() {
    VariableFields f;
    f.name = "D";
    f.start = "0";
    f.end = "7999";
    f.encoding = "84";
    f.unitBytes = 1;
    f.lower = "-128";
    f.upper = "127";
    return f;
}

// Every variable returned spans addresses 0..100 with the signed byte range. Only the kind and the
// read-only flag vary.
DeviceVariable variable(bool isByte, bool readOnly) {
    DeviceVariable v;
    v.isByte = isByte;
    v.name = isByte ? "D" : "M";
    v.readOnly = readOnly;
    v.start = 0;
    v.end = 100;
    v.lower = -128;
    v.upper = 127;
    return v;
}

} // namespace

// A case with an empty message must pass with ValidationField::None. Otherwise ok() must be false
// and both message and field must match.
TEST(ScreenModelValidation, FirstFailureInDialogOrder) {
    struct Case {
        const char *what;
        std::function<void(ScreenModel &)> change;
        const char *message;
        ValidationField field;
    } cases[] = {
        {"valid", [](ScreenModel &) {}, "", ValidationField::None},
        {"empty name, everything else wrong too",
         [](ScreenModel &m) {
             // Three faults at once still report only the empty name, since the name is checked
             // first.
             m.name.clear();
             m.downloadEnd = -1;
             m.keys.clear();
         },
         "显示器型号为空!", ValidationField::Name},
        {"end below start", [](ScreenModel &m) { m.downloadStart = 0x8000; }, "下载结束地址不得小于下载起始地址!",
         ValidationField::End},
        {"end equal to start", [](ScreenModel &m) { m.downloadStart = m.downloadEnd; }, "", ValidationField::None},
        {"no down key", [](ScreenModel &m) { m.keys.erase(m.keys.begin() + 1); },
         "显示器功能按键最少必须含有\"∧\"和\"∨\"键!", ValidationField::Keys},
        {"up key named with a space", [](ScreenModel &m) { m.keys[0].name = gbk("∧ "); },
         "显示器功能按键最少必须含有\"∧\"和\"∨\"键!", ValidationField::Keys},
        {"a key without style", [](ScreenModel &m) { m.keys[2].style = 9999; }, "显示器功能按键必须含有一个对应样式!",
         ValidationField::Keys},
        {"new model: default keys have no style", [](ScreenModel &m) { m.keys = defaultScreenKeys(); },
         "显示器功能按键必须含有一个对应样式!", ValidationField::Keys},
    };
    // Each case starts from a fresh goodScreen, so no change leaks into the next case.
    for (const Case &c : cases) {
        ScreenModel m = goodScreen();
        c.change(m);
        Validation v = validateScreenModel(m);
        EXPECT_EQ(v.ok(), std::string(c.message).empty()) << c.what;
        EXPECT_EQ(v.message(), c.message) << c.what;
        EXPECT_EQ(v.field(), c.field) << c.what;
    }
}

TEST(VariableValidation, ByteAndBitChecksInDialogOrder) {
    struct Case {
        const char *what;
        std::function<void(VariableFields &)> change;
        const char *message;
    } cases[] = {
        {"valid", [](VariableFields &) {}, ""},
        {"empty name", [](VariableFields &f) { f.name.clear(); }, "变量名为空!"},
        {"empty start", [](VariableFields &f) { f.start.clear(); }, "起始地址为空!"},
        {"empty end", [](VariableFields &f) { f.end.clear(); }, "终止地址为空!"},
        {"empty encoding", [](VariableFields &f) { f.encoding.clear(); }, "编码地址为空!"},
        {"end below start", [](VariableFields &f) { f.start = "10", f.end = "9"; }, "终止地址不得小于起始地址!"},
        {"multi-select over one address",
         [](VariableFields &f) {
             // With multi-select, start equal to end is refused, while 10..11 passes.
             f.multiSelect = true;
             f.start = f.end = "10";
         },
         "多选变量地址差值不得小于2!"},
        {"multi-select over two addresses",
         [](VariableFields &f) {
             f.multiSelect = true;
             f.start = "10";
             f.end = "11";
         },
         ""},
        {"lower below a byte", [](VariableFields &f) { f.lower = "-129"; }, "变量最小取值超出变量字节限制!"},
        {"upper above a byte", [](VariableFields &f) { f.upper = "128"; }, "变量最大取值超出变量字节限制!"},
        {"upper below lower",
         [](VariableFields &f) {
             // Each bound fits a byte alone, so the fault lies in their order.
             f.lower = "5";
             f.upper = "4";
         },
         "变量最大取值小于最小取值!"},
        {"two-byte multi-select not full range",
         [](VariableFields &f) {
             // With two bytes, multi-select demands the full range -32768..32767. The next case
             // shows the same values pass without multi-select.
             f.unitBytes = 2;
             f.multiSelect = true;
             f.lower = "-100";
             f.upper = "100";
         },
         "多选变量必须满量程取值!"},
        {"two-byte single with the same values",
         [](VariableFields &f) {
             f.unitBytes = 2;
             f.lower = "-100";
             f.upper = "100";
         },
         ""},
        {"two-byte full range", [](VariableFields &f) { f.unitBytes = 2, f.lower = "-32768", f.upper = "32767"; }, ""},
        {"two-byte above range", [](VariableFields &f) { f.unitBytes = 2, f.upper = "32768"; },
         "变量最大取值超出变量字节限制!"},
        {"four bytes, full 32-bit range, multi-select needs no full range",
         [](VariableFields &f) {
             // With four bytes, multi-select accepts a partial range.
             f.unitBytes = 4;
             f.multiSelect = true;
             f.lower = "-2147483648";
             f.upper = "0";
         },
         ""},
        {"four bytes, upper beyond 32 bits", [](VariableFields &f) { f.unitBytes = 4, f.upper = "2147483648"; },
         "变量最大取值超出变量字节限制!"},
        {"four bytes, a huge upper never wraps",
         [](VariableFields &f) { f.unitBytes = 4, f.upper = "99999999999999999999"; }, "变量最大取值超出变量字节限制!"},
        {"four bytes, lower beyond 32 bits", [](VariableFields &f) { f.unitBytes = 4, f.lower = "-2147483649"; },
         "变量最小取值超出变量字节限制!"},
        {"bit variable skips the value checks",
         [](VariableFields &f) {
             // A bit variable skips the value and multi-select checks: a lower of -999 and a
             // single address pass.
             f.isByte = false;
             f.lower = "-999";
             f.multiSelect = true;
             f.start = f.end = "3";
         },
         ""},
        {"bit variable end below start",
         [](VariableFields &f) {
             // The address order is still checked for bit variables.
             f.isByte = false;
             f.start = "8";
             f.end = "7";
         },
         "终止地址不得小于起始地址!"},
    };
    // Compares the message first, so a failing case prints which rule fired.
    for (const Case &c : cases) {
        VariableFields f = byteFields();
        c.change(f);
        Validation v = validateVariableFields(f);
        EXPECT_EQ(v.message(), c.message) << c.what;
        EXPECT_EQ(v.ok(), std::string(c.message).empty()) << c.what;
    }

    // Typed variables are checked through the same rules.
    DeviceVariable v = variable(true, false);
    v.unitBytes = 2;
    v.multiSelect = true;
    v.lower = -100;
    v.upper = 100;
    EXPECT_EQ(validateDeviceVariable(v).message(), "多选变量必须满量程取值!");
    EXPECT_EQ(validateDeviceVariable(v).field(), ValidationField::Upper);
}

// variable(true, false) is the writable byte variable and variable(false, false) the writable bit
// variable. Each variant below makes one of them read-only.
TEST(CommDeviceValidation, NameThenWritableBitThenWritableByte) {
    CommDevice d;
    d.name = "ZUNTE";
    d.variables = {variable(true, false), variable(false, false)};
    EXPECT_TRUE(validateCommDevice(d).ok());

    CommDevice bytesOnly = d;
    bytesOnly.variables = {variable(true, false), variable(false, true)};
    EXPECT_EQ(validateCommDevice(bytesOnly).message(), "设备必须含有可读写位变量!");

    CommDevice bitsOnly = d;
    bitsOnly.variables = {variable(true, true), variable(false, false)};
    EXPECT_EQ(validateCommDevice(bitsOnly).message(), "设备必须含有可读写字节变量!");

    // A default device breaks every rule, but only the empty name is reported.
    CommDevice empty;
    EXPECT_EQ(validateCommDevice(empty).message(), "设备名为空!");
    EXPECT_EQ(validateCommDevice(empty).field(), ValidationField::Name);
}

TEST(LibraryLimits, RecordsBeyondWhatTheDialogsAllow) {
    EXPECT_TRUE(checkScreenModelLimits(goodScreen()).ok());
    // Each lambda breaks one limit alone. The sixth ends the name on a lone GBK lead byte.
    std::function<void(ScreenModel &)> screenFaults[] = {
        [](ScreenModel &m) { m.width = 257; },
        [](ScreenModel &m) { m.height = 0; },
        [](ScreenModel &m) { m.minSpacing = 11; },
        [](ScreenModel &m) { m.pixelRatio = 2; },
        [](ScreenModel &m) { m.name = std::string(66, 'x'); },
        [](ScreenModel &m) { m.name = std::string(64, 'x') + "\xb0"; }, // half a character
        [](ScreenModel &m) {
            // Forty-one keys, each unstyled and not an arrow key.
            m.keys.resize(41, {false, 0, "K"});
        },
        [](ScreenModel &m) { m.keys[2].style = 999; },
    };
    for (auto &fault : screenFaults) {
        ScreenModel m = goodScreen();
        fault(m);
        EXPECT_FALSE(checkScreenModelLimits(m).ok());
    }

    // Four GBK characters, 8 bytes, are within the name limit, while 17 single-byte characters are
    // not.
    CommDevice d;
    d.name = gbk("一体化机");
    d.variables = {variable(true, false), variable(false, false)};
    EXPECT_TRUE(checkCommDeviceLimits(d).ok());
    // The faults are too many variables, a three-letter name, radix 16, a three-byte unit, a
    // two-byte bit variable and an end address of 10000.
    std::function<void(CommDevice &)> deviceFaults[] = {
        [](CommDevice &c) { c.name = std::string(17, 'x'); },
        [](CommDevice &c) { c.variables.resize(17, c.variables[0]); },
        [](CommDevice &c) { c.variables[0].name = "DDD"; },
        [](CommDevice &c) { c.variables[0].radix = 16; },
        [](CommDevice &c) { c.variables[0].unitBytes = 3; },
        [](CommDevice &c) { c.variables[1].unitBytes = 2; },
        [](CommDevice &c) { c.variables[0].end = 10000; },
    };
    // Each fault is applied to a fresh copy of the valid device.
    for (auto &fault : deviceFaults) {
        CommDevice c = d;
        fault(c);
        EXPECT_FALSE(checkCommDeviceLimits(c).ok());
    }
}
