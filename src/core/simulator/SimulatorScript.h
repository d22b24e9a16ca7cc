#pragma once
// Runs a walk-through script against a simulated panel, one command a line:
//   press KEY | set VAR VALUE | wait SECONDS | expect picture N|alarm |
//   expect VAR VALUE | render FILE.png        ("#" starts a comment)
#include "core/simulator/PanelSimulator.h"

#include <functional>
#include <string>

namespace grix {

struct ScriptOutcome {
    int exitCode = 0;    // 0 every expect held, 1 an expect failed, 2 a script or file error
    int line = 0;        // line of the failing command
    std::string message; // what went wrong (UTF-8), empty on success
    int expects = 0;     // expects that held
};

// `writeFile` stores the bytes of a rendered PNG (path as written in the
// script); `onNote` hears each note of the panel as it happens, with the line
// of the command that caused it (0 for the start).
ScriptOutcome runSimulatorScript(CPanelSimulator &panel, std::string_view script,
                                 const std::function<Status(const std::string &, const std::string &)> &writeFile,
                                 const std::function<void(int, const std::string &)> &onNote = {});

// Text from a script made fit for a message: valid UTF-8 stays, control
// characters and stray bytes are written as \xHH.
std::string printableText(std::string_view text);

} // namespace grix
