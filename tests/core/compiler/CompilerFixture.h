#pragma once
// A small project for compiler tests: a 128 x 64 screen of square dots with
// spacing 4, three keys, a plain controller with byte variables D (read/write)
// and T (read only) and bit variable M, and a few styles of known sizes.
#include "core/compiler/Compiler.h"
#include "core/model/Activation.h"
#include "core/model/Organs.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <memory>
#include <string>
#include <vector>

namespace grix::test {

inline std::string styleRecord(int w, int h, bool dark = false) {
    return formatStyleRecord(packStyleDots(w, h, std::vector<bool>(static_cast<std::size_t>(w * h), !dark)));
}

inline ScreenModel testScreen() {
    ScreenModel m;
    m.name = "T128";
    m.pixelRatio = 1;
    m.width = 128;
    m.height = 64;
    m.minSpacing = 4;
    m.downloadStart = 0;
    m.downloadEnd = 0x7fff;
    m.keys = {{true, 0, gbk("∧")}, {true, 1, gbk("∨")}, {false, 0, "F1"}};
    return m;
}

inline CommDevice testDevice(const std::string &name = "TESTPLC") {
    CommDevice d;
    d.name = name;
    DeviceVariable dv;
    dv.name = "D";
    dv.start = 0;
    dv.end = 999;
    dv.encoding = 0x0084;
    dv.unitBytes = 2;
    dv.lower = -32768;
    dv.upper = 32767;
    DeviceVariable t = dv;
    t.name = "T";
    t.readOnly = true;
    t.encoding = 0x00c0;
    DeviceVariable m;
    m.isByte = false;
    m.name = "M";
    m.end = 2047;
    m.encoding = 0x0088;
    d.variables = {t, dv, m}; // a read-only byte variable first
    return d;
}

struct CompilerFixture {
    CProject project;
    CompileOptions options;

    explicit CompilerFixture(const std::string &device = "TESTPLC") {
        activateScreenModel(project, testScreen());
        activateCommDevice(project, testDevice(device));
        project.deviceName = device;
        project.pictureCount = 1;
        project.organs[0][0] = makeHeader(1, 1, 0, gbk("画面描述"));
        options.styles.records[kStyleLamp] = {styleRecord(16, 16), styleRecord(16, 16, true)};
        options.styles.records[kStyleFunctionKey] = {styleRecord(16, 16), styleRecord(24, 12)};
        options.styles.records[kStyleCustom] = {styleRecord(16, 16), styleRecord(8, 12), styleRecord(24, 8)};
    }

    // Appends an organ to picture p (1-based) and returns its record.
    std::string &add(OrganType type, int x, int y, int picture = 1) {
        while (project.pictureCount < picture) {
            project.organs[static_cast<std::size_t>(project.pictureCount)][0] = makeHeader(1, 1, 0, "");
            ++project.pictureCount;
        }
        auto &slots = project.organs[static_cast<std::size_t>(picture - 1)];
        int n = getField(slots[0], header::organCount) + 1;
        setField(slots[0], header::organCount, n);
        slots[static_cast<std::size_t>(n)] = makeOrganRecord(project, type, x, y);
        return slots[static_cast<std::size_t>(n)];
    }
    std::string &addText(int x, int y, std::string_view utf8, int cw = 8, int ch = 16, int attr = 0) {
        std::string &r = add(OrganType::StaticInfo, x, y);
        setField(r, textAttr::attr, attr);
        setField(r, textAttr::charWidth, cw);
        setField(r, textAttr::charHeight, ch);
        setStaticText(r, gbk(utf8));
        return r;
    }
    std::string &addDisplay(int x, int y, int font, int cw, int ch, int picture = 1) {
        std::string &r = add(OrganType::DataDisplay, x, y, picture);
        setField(r, textAttr::font, font);
        setField(r, textAttr::charWidth, cw);
        setField(r, textAttr::charHeight, ch);
        return r;
    }

    CompileOutput compile() const { return *compileProject(project, options); }

    // Compiles a copy of the project to the end, keeping the compiler for a
    // look at its log, buffer and listing.
    CProject compiled;
    std::unique_ptr<CCompiler> compiler;
    CCompiler &run() {
        compiled = project;
        compiler = std::make_unique<CCompiler>(compiled, options);
        compiler->start();
        compiler->runToEnd();
        return *compiler;
    }
    std::string log() const { return gbkToUtf8Lossy(compile().logGbk); }
};

inline unsigned word(const std::string &image, std::size_t at) {
    return static_cast<unsigned char>(image[at]) << 8 | static_cast<unsigned char>(image[at + 1]);
}

} // namespace grix::test
