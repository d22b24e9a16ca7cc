// An output of grix-cli that names one of the command's own inputs, directly,
// through a symbolic link or through a hard link, is refused before anything
// is written: the input keeps its bytes and no other output appears.
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <unistd.h>

namespace grix::test {
namespace {

struct Case {
    const char *what;
    // Arguments after the command's name; "@P" is the project, "@J" its JSON
    // form, "@L" a symbolic link to the project, "@H" a hard link to it,
    // "@K" a symbolic link to the JSON, "@S" the home's screen.lib, "@X" a
    // fresh output that must not appear.
    std::vector<std::string> args;
    // The input whose bytes must stay as they were.
    const char *input;
};

const Case kCases[] = {
    {"compile image over the project", {"compile", "@P", "-o", "@P"}, "@P"},
    {"compile listing over the project", {"compile", "@P", "-o", "@X", "--listing", "@P"}, "@P"},
    {"compile image through a symbolic link", {"compile", "@P", "-o", "@L"}, "@P"},
    {"compile image through a hard link", {"compile", "@P", "-o", "@H", "--listing", "@X"}, "@P"},
    {"compile project through a link, image over it", {"compile", "@L", "-o", "@P"}, "@P"},
    {"compile image over a library it reads", {"compile", "@P", "-o", "@S"}, "@S"},
    {"load over its JSON", {"load", "@J", "-o", "@J"}, "@J"},
    {"load over its JSON through a link", {"load", "@J", "-o", "@K"}, "@J"},
    {"load over a library it reads", {"load", "@J", "-o", "@S"}, "@S"},
    {"report HTML over the project", {"report", "@P", "-o", "@P"}, "@P"},
    {"report PDF over the project", {"report", "@P", "-o", "@X", "--pdf", "@P"}, "@P"},
    {"report PDF through a link", {"report", "@P", "-o", "@X", "--pdf", "@L"}, "@P"},
};

TEST(OutputOverInput, EveryOutputNamingAnInputIsRefusedBeforeWriting) {
    Home home;
    std::unique_ptr<CProject> project = shippedProject(home);
    ASSERT_TRUE(project);
    const std::map<std::string, std::string> names{{"@P", home.file("p.grix")},    {"@J", home.file("p.json")},
                                                   {"@L", home.file("link.grix")}, {"@H", home.file("hard.grix")},
                                                   {"@K", home.file("link.json")}, {"@S", home.file("screen.lib")},
                                                   {"@X", home.file("fresh.out")}};
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        for (const char *made : {"@P", "@J", "@L", "@H", "@K", "@X"})
            std::filesystem::remove(names.at(made));
        ASSERT_TRUE(writeProject(names.at("@P"), *project));
        Finished dumped = runToEnd({kCli, "--home", home.path, "dump", names.at("@P")});
        ASSERT_EQ(dumped.code, 0) << dumped.err;
        spit(names.at("@J"), dumped.out);
        ASSERT_EQ(::symlink("p.grix", names.at("@L").c_str()), 0);
        ASSERT_EQ(::link(names.at("@P").c_str(), names.at("@H").c_str()), 0);
        ASSERT_EQ(::symlink("p.json", names.at("@K").c_str()), 0);

        const std::string input = names.at(c.input);
        const std::string before = slurp(input);
        std::vector<std::string> argv{kCli, "--home", home.path};
        for (const std::string &arg : c.args)
            argv.push_back(names.count(arg) ? names.at(arg) : arg);
        Finished run = runToEnd(argv);
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        EXPECT_NE(run.err.find("是同一个文件"), std::string::npos) << run.err;
        EXPECT_EQ(slurp(input), before);
        EXPECT_FALSE(std::filesystem::exists(names.at("@X")));
        EXPECT_TRUE(std::filesystem::is_symlink(names.at("@L")));
    }
}

// Distinct files, and "-" on both sides, still work.
TEST(OutputOverInput, DistinctFilesAndStandardStreamsAreWritten) {
    Home home;
    std::unique_ptr<CProject> project = shippedProject(home);
    ASSERT_TRUE(project);
    ASSERT_TRUE(writeProject(home.file("p.grix"), *project));
    Finished dumped = runToEnd({kCli, "--home", home.path, "dump", home.file("p.grix")});
    ASSERT_EQ(dumped.code, 0) << dumped.err;
    spit(home.file("p.json"), dumped.out);
    Finished piped =
        runToEnd({"/bin/sh", "-c", "\"$0\" --home \"$1\" load - -o - < \"$2\"", kCli, home.path, home.file("p.json")});
    EXPECT_EQ(piped.code, 0) << piped.err;
    Finished loaded = runToEnd({kCli, "--home", home.path, "load", home.file("p.json"), "-o", home.file("q.grix")});
    EXPECT_EQ(loaded.code, 0) << loaded.err;
    EXPECT_EQ(piped.out, slurp(home.file("q.grix")));
    Finished compiled = runToEnd({kCli, "--home", home.path, "compile", home.file("p.grix"), "-o", home.file("p.bin"),
                                  "--listing", home.file("p.dx")});
    EXPECT_EQ(compiled.code, 0) << compiled.err;
    EXPECT_TRUE(std::filesystem::exists(home.file("p.dx")));
}

} // namespace
} // namespace grix::test
