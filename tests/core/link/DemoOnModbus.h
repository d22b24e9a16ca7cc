#pragma once
// The shipped demo project moved to the shipped "Modbus RTU" device, as the
// editor's device change moves it: a real project to run on a Modbus slave.
#include "core/app/ProgramFiles.h"
#include "core/io/RecordList.h"
#include "core/model/Activation.h"
#include "core/model/ProjectFile.h"
#include "core/settings/DeviceFollow.h"
#include "core/simulator/PanelSimulator.h"

#include <memory>
#include <string>

namespace grix::test {

inline Result<std::unique_ptr<CPanelSimulator>> demoOnModbus(const std::string &programDir) {
    using Made = Result<std::unique_ptr<CPanelSimulator>>;
    ProgramPaths paths = ProgramPaths::inDirectory(programDir);
    CProject project;
    project.initialise();
    if (Status st = readProject(paths.programDir + "demo.grix", paths, project); !st)
        return Made(st);
    auto devices = readRecordList(paths.deviceLib);
    if (!devices)
        return Made(devices.status());
    for (const std::string &record : *devices)
        if (auto device = parseCommDevice(record); device && device->name == "Modbus RTU") {
            activateCommDevice(project, *device);
            project.deviceName = device->name;
        }
    rebindToNewDevice(project);
    CompileOptions options;
    auto styles = loadStyleData(paths.programDir);
    if (!styles)
        return Made(styles.status());
    options.styles = std::move(*styles);
    auto setup = buildSimulatorSetup(project, options);
    if (!setup)
        return Made(setup.status());
    return CPanelSimulator::create(std::move(*setup));
}

} // namespace grix::test
