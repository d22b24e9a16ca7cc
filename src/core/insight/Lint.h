#pragma once
// Findings about a project that the compile does not look for: jumps and
// settings that point past the pictures, addresses outside their variables,
// writes to read-only variables, organs off the screen or on top of each
// other, keys bound twice, limits a display cannot show, empty texts, and
// settings that name variables the device no longer has.
#include "core/compiler/Compiler.h"
#include "core/model/Project.h"

#include <string>
#include <vector>

namespace grix {

enum class Severity { Error, Warning };

struct Finding {
    std::string code; // "L001" ...; docs/insight.md lists them all
    Severity severity = Severity::Error;
    int picture = 0;     // 1-based; 0 for the project as a whole
    int organ = 0;       // 1-based slot; 0 for the picture or the project
    std::string message; // UTF-8, Chinese
    bool operator==(const Finding &) const = default;
};

// Every code with its severity and a one-line meaning (UTF-8), in code order.
struct LintRule {
    const char *code;
    Severity severity;
    const char *meaning;
};
const std::vector<LintRule> &lintRules();

// Checks the project as its headers record it (callers in the editor commit
// the current picture first, on a copy). `styles` gives the sizes of lamp,
// key and custom bitmaps; without it every bitmap measures 16 x 16 dots.
// Findings come in picture and slot order, project-wide ones first.
std::vector<Finding> lintProject(const CProject &project, const StyleData *styles = nullptr);

std::string severityName(Severity s); // "error" or "warning"
// One line: "L001 error 画面 3 元件 2: message" (UTF-8).
std::string formatFinding(const Finding &f);
// A JSON array of {code, severity, picture, organ, message}.
std::string findingsToJson(const std::vector<Finding> &findings);

} // namespace grix
