// Small projects on the shipped libraries with their expected image and
// listing, and every shipped screen model with every comm device.
//
// GRIX_UPDATE_GOLDEN=1 rewrites the projects and their expected outputs
// (review them by eye before committing).
#include "core/app/ProgramFiles.h"
#include "core/compiler/Compiler.h"
#include "core/io/Files.h"
#include "core/io/RecordList.h"
#include "core/libraries/Activation.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace grix::test {
namespace {

// Holds the golden projects (.grix), their expected image (.bin) and listing (.dx), and a lib
// subdirectory with library copies; names are appended straight onto this path, so it ends in a
// slash.
const std::string kGoldenDir = std::string(GRIX_TEST_DATA) + "/compiler/";

// The shipped libraries. They are used when the golden copies are refreshed, by the
// every-screen-with-every-device test and by the shipped demo projects, never for the golden
// comparisons themselves.
ProgramPaths programPaths() { return ProgramPaths::inDirectory(GRIX_PROGRAM_DIR); }
// The golden projects keep a copy of the libraries they were made with, so
// that a change to the shipped libraries does not change their expected bytes.
ProgramPaths goldenPaths() { return ProgramPaths::inDirectory(kGoldenDir + "lib"); }

// Runs only in update mode. It overwrites the six library files in the golden lib directory, so
// the goldens written in the same run are compiled against what is shipped now.
void copyShippedLibraries() {
    namespace fs = std::filesystem;
    fs::create_directories(goldenPaths().programDir);
    for (const char *name : {"screen.lib", "device.lib", "style.lib", "lamp.lib", "funckey.lib", "user.lib"})
        fs::copy_file(programPaths().programDir + name, goldenPaths().programDir + name,
                      fs::copy_options::overwrite_existing);
}

// A new project on a screen model and comm device of the libraries in
// `paths` (names in UTF-8).
std::unique_ptr<CProject> newProject(const std::string &screen, const std::string &device,
                                     const ProgramPaths &paths = goldenPaths()) {
    // Any failure gives nullptr: an unreadable library, a name not found (negative index), or an
    // activation that is refused. Callers assert on the pointer.
    auto screens = readRecordList(paths.screenLib);
    auto devices = readRecordList(paths.deviceLib);
    if (!screens || !devices)
        return nullptr;
    // The library records hold GBK names, so the UTF-8 names passed in are converted before the
    // lookup.
    int s = findScreenModel(*screens, gbk(screen));
    int d = findCommDevice(*devices, gbk(device));
    if (s < 0 || d < 0)
        return nullptr;
    auto p = std::make_unique<CProject>();
    p->initialise();
    if (!activateScreenModel(*p, (*screens)[static_cast<std::size_t>(s)]) ||
        !activateCommDevice(*p, (*devices)[static_cast<std::size_t>(d)]))
        return nullptr;
    p->deviceName = gbk(device);
    // A device record whose first character is '0' makes the project integrated; any other first
    // character leaves it at 0.
    p->integrated = (*devices)[static_cast<std::size_t>(d)][0] == '0' ? 1 : 0;
    p->pictureCount = 1;
    p->organs[0][0] = makeHeader(1, 1, 0, gbk("画面描述"));
    return p;
}

// Appends organs the way the fixture's add does, with two differences: missing pictures get the
// same description header as picture 1, and each new organ is stored unselected.
struct Builder {
    CProject &p;
    std::string &add(OrganType type, int x, int y, int picture) {
        // Creates every picture up to the one asked for; adding to picture 3 while the count is 1
        // writes headers for pictures 2 and 3.
        while (p.pictureCount < picture) {
            ++p.pictureCount;
            p.organs[static_cast<std::size_t>(p.pictureCount - 1)][0] = makeHeader(1, 1, 0, gbk("画面描述"));
        }
        auto &slots = p.organs[static_cast<std::size_t>(picture - 1)];
        // Slot 0 holds the picture header with the organ count, and organ n sits in slot n. The
        // count after the increment is therefore the new slot; the first organ takes count 0 to 1
        // and lands in slot 1.
        int n = getField(slots[0], header::organCount) + 1;
        setField(slots[0], header::organCount, n);
        std::string &r = slots[static_cast<std::size_t>(n)];
        r = makeOrganRecord(p, type, x, y);
        setSelected(r, false);
        return r;
    }
    std::string &text(int picture, int x, int y, const char *utf8, int font = 0, int cw = 8, int ch = 16,
                      int attr = 0) {
        std::string &r = add(OrganType::StaticInfo, x, y, picture);
        setField(r, textAttr::attr, attr);
        setField(r, textAttr::font, font);
        setField(r, textAttr::charWidth, cw);
        setField(r, textAttr::charHeight, ch);
        setStaticText(r, gbk(utf8));
        return r;
    }
    std::string &display(int picture, int x, int y, int digits, int decimals, int font = 0, int cw = 8, int ch = 16) {
        std::string &r = add(OrganType::DataDisplay, x, y, picture);
        setField(r, textAttr::font, font);
        setField(r, textAttr::charWidth, cw);
        setField(r, textAttr::charHeight, ch);
        setField(r, dataDisplay::digits, digits);
        setField(r, dataDisplay::decimals, decimals);
        return r;
    }
};

std::string alarmRecord(int start, const std::vector<const char *> &texts) {
    // An alarm record is a two-hex-digit text count, "0", the four-hex-digit start, the fixed
    // "00", "08" and "10", then each text as its two-hex-digit GBK byte length followed by its
    // bytes. Two texts give "02", and a four-hanzi text is 8 GBK bytes, giving "08".
    std::string r = hex2(static_cast<int>(texts.size())) + "0" + hex4(start) + "00" + "08" + "10";
    for (const char *t : texts) {
        std::string g = gbk(t);
        r += hex2(static_cast<int>(g.size())) + g;
    }
    return r;
}

// One picture holding a static text, a five-digit display with one decimal, a lamp, and a function
// key on key index 7.
std::unique_ptr<CProject> minimalProject() {
    auto p = newProject("ZT-M128", "三菱FX2N");
    if (!p)
        return p;
    Builder b{*p};
    b.text(1, 0, 0, "温度:");
    b.display(1, 40, 0, 5, 1);
    b.add(OrganType::IndicatorLamp, 96, 0, 1);
    setField(b.add(OrganType::FunctionKey, 0, 44, 1), functionKey::keyIndex, 7);
    return p;
}

// Key 4 has function 2 with jump picture 2, and picture 2 exists only because the dynamic info
// with two state texts is added to it. One alarm text embeds style U0000 inline.
std::unique_ptr<CProject> integratedProject() {
    auto p = newProject("ZT-S0", "一体化机");
    if (!p)
        return p;
    Builder b{*p};
    b.text(1, 0, 0, "一体化机 OK");
    b.add(OrganType::IndicatorLamp, 160, 0, 1);
    std::string &key = b.add(OrganType::FunctionKey, 0, 40, 1);
    setField(key, functionKey::keyIndex, 4);
    setField(key, functionKey::keyFunction, 2);
    setField(key, functionKey::jumpPicture, 2);
    std::string &dyn = b.add(OrganType::DynamicInfo, 0, 0, 2);
    setStateText(dyn, 0, gbk("停止"));
    setStateText(dyn, 1, gbk("运行"));
    p->alarmSettings = alarmRecord(960, {"温度过高", "<i>U0000</i>压力低"});
    return p;
}

// Three pictures that between them use fonts 0 to 2, vector and reverse text, settable displays
// with input limits, trend and bar graphs, a three-state dynamic info and a coil action key.
std::unique_ptr<CProject> demoProject() {
    auto p = newProject("ZT-L240", "西门子S7-200");
    if (!p)
        return p;
    Builder b{*p};
    // Picture 1: overview.
    b.text(1, 48, 0, "锅炉监控系统", 1);
    b.text(1, 0, 24, "炉温:");
    b.display(1, 48, 24, 4, 1);
    b.text(1, 96, 24, "℃");
    b.text(1, 0, 44, "压力:");
    std::string &pressure = b.display(1, 48, 44, 5, 2);
    setField(pressure, dataDisplay::settable, 1);
    b.text(1, 104, 44, "MPa");
    b.add(OrganType::IndicatorLamp, 160, 24, 1);
    std::string &lamp = b.add(OrganType::IndicatorLamp, 184, 24, 1);
    // Overwrites the eight record characters starting at offset 16 of the lamp's record.
    replaceField(lamp, 16, 8, "00020003");
    b.text(1, 160, 48, "RUN", 0, 8, 16, textAttr::kVector | textAttr::kReverse);
    std::string &jump = b.add(OrganType::FunctionKey, 0, 100, 1);
    setField(jump, functionKey::keyIndex, 8);
    setField(jump, functionKey::keyFunction, 2);
    setField(jump, functionKey::jumpPicture, 2);
    b.text(1, 24, 104, "<i>U0000</i>报警", 0, 8, 16);
    // Picture 2: trends.
    b.text(2, 0, 0, "温度趋势", 2, 12, 24);
    b.add(OrganType::TrendGraph, 0, 32, 2);
    std::string &bar = b.add(OrganType::BarGraph, 200, 32, 2);
    setField(bar, graph::direction, 3);
    std::string &dyn = b.add(OrganType::DynamicInfo, 120, 0, 2);
    setStateText(dyn, 0, gbk("停止"));
    setStateText(dyn, 1, gbk("运行"));
    setStateText(dyn, 2, gbk("故障"));
    // Picture 3: settings.
    b.text(3, 0, 0, "设定值", 2, 12, 24);
    std::string &set = b.display(3, 96, 0, 6, 0, 2, 12, 24);
    setField(set, dataDisplay::settable, 1);
    setField(set, dataDisplay::limitCheck, 1);
    setField(set, dataDisplay::inputUpper, 9999);
    setField(set, dataDisplay::inputLower, -100);
    std::string &coil = b.add(OrganType::FunctionKey, 0, 100, 3);
    setField(coil, functionKey::keyIndex, 9);
    setField(coil, functionKey::coilAction, 2);
    b.display(3, 0, 40, 8, 3, 1, 8, 16);
    p->alarmSettings = alarmRecord(16, {"炉温过高", "压力过低", "<i>U0001</i>水位异常"});
    // The raw settings string is stored as is; only the AQ choice is explained by the comment
    // inside it.
    p->projectSettings = "01"
                         "ffff"
                         "01"
                         "1"
                         "01"
                         "1" // AQ: the second read/write byte variable, after the read-only AI
                         "0000"
                         "0"
                         "0001";
    return p;
}

struct Golden {
    const char *name;
    std::function<std::unique_ptr<CProject>()> build;
};

// Each name is the base name of that golden's .grix, .bin and .dx files in kGoldenDir.
const Golden kGoldens[] = {{"minimal", minimalProject}, {"integrated", integratedProject}, {"demo", demoProject}};

struct Compiled {
    CompileOutput out;
    std::string error;
};

// Reads the project back from disk, so the comparison covers what was stored rather than what the
// builder made. A read or style-load failure returns its message with an empty output, and the
// device index comes from the file's own info.
Compiled compileFile(const std::string &path, const std::string &listingPath = {},
                     const ProgramPaths &paths = goldenPaths()) {
    auto project = std::make_unique<CProject>();
    project->initialise();
    ReadProjectInfo info;
    if (Status st = readProject(path, paths, *project, &info); !st)
        return {{}, st.message()};
    auto styles = loadStyleData(paths.programDir);
    if (!styles)
        return {{}, styles.message()};
    CompileOptions options;
    options.styles = std::move(*styles);
    options.deviceIndex = info.deviceIndex;
    options.listingPath = listingPath;
    return {*compileProject(*project, options), {}};
}

// Gives the index of the first differing byte. When one string is a prefix of the other it gives
// the shorter length, and equal strings give their size.
std::size_t firstDifference(const std::string &a, const std::string &b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

TEST(CompileGolden, ProjectsGiveTheirExpectedImageAndListing) {
    // In update mode each golden is rebuilt, written, compiled and its outputs written. The
    // comparison that follows then reads the files just written, so it only checks that writing
    // and reading agree.
    bool update = std::getenv("GRIX_UPDATE_GOLDEN") != nullptr;
    if (update)
        copyShippedLibraries();
    for (const Golden &g : kGoldens) {
        std::string base = kGoldenDir + g.name;
        if (update) {
            auto p = g.build();
            ASSERT_TRUE(p) << g.name;
            ASSERT_TRUE(writeProject(base + ".grix", *p).ok());
        }
        Compiled c = compileFile(base + ".grix");
        ASSERT_TRUE(c.error.empty()) << g.name << ": " << c.error;
        ASSERT_EQ(c.out.errorCount, 0) << g.name << "\n" << gbkToUtf8Lossy(c.out.logGbk);
        if (update) {
            ASSERT_TRUE(writeFileAtomic(base + ".bin", c.out.image).ok());
            ASSERT_TRUE(writeFileAtomic(base + ".dx", c.out.listing).ok());
        }
        std::string image = slurp(base + ".bin");
        std::string listing = slurp(base + ".dx");
        // The sizes are compared on their own so that a length change is reported plainly. The
        // byte comparisons use EXPECT_TRUE so that a mismatch prints an offset instead of a dump
        // of binary strings.
        EXPECT_EQ(c.out.image.size(), image.size()) << g.name;
        EXPECT_TRUE(c.out.image == image)
            << g.name << ": image differs at byte " << firstDifference(c.out.image, image);
        EXPECT_TRUE(c.out.listing == listing)
            << g.name << ": listing differs at byte " << firstDifference(c.out.listing, listing);
    }
}

// Only the first compile gets a listing path. Its image must equal the second's, and the written
// file must hold exactly the listing returned, which ends with "\r\nEND".
TEST(CompileGolden, CompilingTwiceGivesTheSameBytesAndWritesTheListing) {
    TempDir dir;
    std::string listingPath = dir.path() + "/download.dx";
    Compiled a = compileFile(kGoldenDir + "demo.grix", listingPath);
    ASSERT_TRUE(a.error.empty()) << a.error;
    Compiled b = compileFile(kGoldenDir + "demo.grix");
    EXPECT_TRUE(a.out.image == b.out.image);
    EXPECT_TRUE(a.out.listingWritten.ok());
    EXPECT_EQ(slurp(listingPath), a.out.listing);
    EXPECT_EQ(a.out.listing.substr(a.out.listing.size() - 5), "\r\nEND");
}

// Every shipped screen is paired with every device. The device's position in the library is passed
// as deviceIndex, and one static info is added so picture 1 is not empty.
TEST(CompileGolden, EveryShippedScreenWithEveryDeviceCompilesANewProject) {
    ProgramPaths paths = programPaths();
    auto screens = readRecordList(paths.screenLib);
    auto devices = readRecordList(paths.deviceLib);
    auto styles = loadStyleData(paths.programDir);
    ASSERT_TRUE(screens && devices && styles);
    ASSERT_FALSE(screens->empty());
    ASSERT_FALSE(devices->empty());
    for (const std::string &s : *screens) {
        for (std::size_t d = 0; d < devices->size(); ++d) {
            std::string screen = gbkToUtf8Lossy(screenModelName(s));
            std::string device = gbkToUtf8Lossy(commDeviceName((*devices)[d]));
            auto p = newProject(screen, device, paths);
            ASSERT_TRUE(p) << screen << " / " << device;
            Builder{*p}.add(OrganType::StaticInfo, 0, 0, 1);
            CompileOptions options;
            options.styles = *styles;
            options.deviceIndex = static_cast<int>(d);
            CompileOutput out = *compileProject(*p, options);
            EXPECT_EQ(out.errorCount, 0) << screen << " / " << device << "\n" << gbkToUtf8Lossy(out.logGbk);
            // The reported image length must equal the bytes actually returned.
            EXPECT_EQ(static_cast<int>(out.image.size()), out.imageLength);
        }
    }
}

TEST(CompileGolden, ShippedDemoProjectsCompile) {
    namespace fs = std::filesystem;
    // The demo directory is looked for three levels above the test data. Its projects compile
    // against the shipped libraries, not the golden copies.
    fs::path demo = fs::path(GRIX_TEST_DATA) / ".." / ".." / ".." / "data" / "demo";
    if (!fs::is_directory(demo))
        GTEST_SKIP() << "no demo projects are shipped";
    // Only .grix files are compiled; anything else in the directory is skipped.
    for (const auto &entry : fs::directory_iterator(demo)) {
        if (entry.path().extension() != ".grix")
            continue;
        Compiled c = compileFile(entry.path().string(), {}, programPaths());
        EXPECT_TRUE(c.error.empty()) << entry.path() << ": " << c.error;
        EXPECT_EQ(c.out.errorCount, 0) << entry.path() << "\n" << gbkToUtf8Lossy(c.out.logGbk);
    }
}

} // namespace
} // namespace grix::test
