#pragma once
// A project on the shipped Modbus device: a settable display on 4X10, a
// 32-bit display on 4X20..4X21, a display on 3X5, a lamp on 1X3, F1 toggling
// coil 0X7; the picture register 4X999 and the passphrase register 4X998.
#include "core/link/ModbusMaster.h"
#include "link/ModbusSlave.h"
#include "simulator/SimFixture.h"

namespace grix::test {

inline CommDevice modbusDevice() {
    CommDevice d;
    d.name = "Modbus RTU";
    DeviceVariable holding{true, "4X", true, false, 2, 10, 1, 9999, 3, -32768, 32767};
    DeviceVariable input{true, "3X", false, true, 2, 10, 1, 9999, 4, -32768, 32767};
    DeviceVariable coils{false, "0X", false, false, 1, 10, 1, 9999, 1, 0, 0};
    DeviceVariable discrete{false, "1X", false, true, 1, 10, 1, 9999, 2, 0, 0};
    d.variables = {holding, input, coils, discrete};
    return d;
}

// The shipped 128 x 64 model, so that a project file of the fixture opens
// with the shipped libraries.
inline ScreenModel shippedScreen() {
    ScreenModel m = testScreen();
    m.name = "ZT-M128";
    m.keys.clear();
    for (const char *name : {"∧", "∨", "←", "→", "ESC", "ENT", "SET", "F1", "F2"})
        m.keys.push_back({std::string_view(name) == "∧" || std::string_view(name) == "∨", 0, gbk(name)});
    return m;
}

struct LinkFixture : SimFixture {
    LinkFixture() {
        activateScreenModel(project, shippedScreen());
        activateCommDevice(project, modbusDevice());
        project.deviceName = "Modbus RTU";
        settableDisplay(3, 10);
        std::string &wide = addDisplay(0, 16, 0, 8, 16);
        setField(wide, dataDisplay::digits, 6);
        setField(wide, dataDisplay::settable, 1);
        setField(wide, dataDisplay::unitCount, 2);
        setField(wide, dataDisplay::address, 20);
        std::string &input = addDisplay(64, 0, 0, 8, 16);
        setField(input, dataDisplay::digits, 3);
        setField(input, dataDisplay::varOrdinal, 1);
        setField(input, dataDisplay::address, 5);
        std::string &lamp = add(OrganType::IndicatorLamp, 64, 32);
        setField(lamp, lamp::bitOrdinal, 1);
        setField(lamp, lamp::bitAddress, 3);
        std::string &k = key("F1", 0);
        setField(k, functionKey::coilAction, 2);
        setField(k, functionKey::bitAddress, 7);
        project.projectSettings = settings(1, 0xFFFF, 0, 999);
    }
    // The panel on the slave's link, with a short time-out.
    std::unique_ptr<CPanelSimulator> startLinked(CModbusSlave &slave) {
        auto sim = start();
        auto settings = parseModbusUrl(slave.url() + "?timeout=200", 9600, 1);
        EXPECT_TRUE(settings) << settings.message();
        auto link = CModbusMaster::open(*settings);
        EXPECT_TRUE(link) << link.message();
        if (link) {
            EXPECT_TRUE(sim->attachLink(std::shared_ptr<CModbusMaster>(std::move(*link))));
        }
        return sim;
    }
};

} // namespace grix::test
