#include "core/app/ProgramHome.h"
#include "core/io/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace grix;
using grix::test::slurp;
using grix::test::spit;
using grix::test::TempDir;

namespace {

// A prefix laid out like an installation: bin/ with no libraries beside the
// programs, and the shipped set in the folder the programs look for.
struct Installation {
    TempDir root;
    std::string bin = root.path() + "/usr/bin/";
    std::string shipped = shippedDirFor(bin);
    Installation() {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(shipped);
        for (const char *f : {"lamp.lib", "screen.lib", "download.ini"})
            spit(shipped + f, std::string("shipped ") + f);
    }
};

} // namespace

TEST(ProgramHome, ChoiceOfFolder) {
    Installation inst;
    TempDir buildTree;
    spit(buildTree.file("lamp.lib"), "");
    const std::string tree = buildTree.path() + "/";
    struct Case {
        const char *what;
        std::string override, exeDir;
        HomeEnvironment env;
        std::string dir;
        HomeSource source;
        bool installed;
    } cases[] = {
        {"build tree", "", tree, {"", "/x", "/home/u"}, tree, HomeSource::BesideProgram, false},
        {"build tree, option", "/opt/p", tree, {"/e", "", ""}, "/opt/p/", HomeSource::Option, false},
        {"installed, XDG", "", inst.bin, {"", "/data", "/home/u"}, "/data/grix/", HomeSource::UserData, true},
        {"installed, default",
         "",
         inst.bin,
         {"", "", "/home/u"},
         "/home/u/.local/share/grix/",
         HomeSource::UserData,
         true},
        {"installed, relative XDG ignored",
         "",
         inst.bin,
         {"", "rel", "/home/u"},
         "/home/u/.local/share/grix/",
         HomeSource::UserData,
         true},
        {"installed, GRIX_HOME", "", inst.bin, {"/e", "/data", "/home/u"}, "/e/", HomeSource::Environment, true},
        {"installed, option wins", "/o", inst.bin, {"/e", "", ""}, "/o/", HomeSource::Option, true},
    };
    for (const Case &c : cases) {
        ProgramHome h = locateProgramHome(c.override, c.exeDir, c.env);
        EXPECT_EQ(h.dir, c.dir) << c.what;
        EXPECT_EQ(h.source, c.source) << c.what;
        EXPECT_EQ(h.installed(), c.installed) << c.what;
    }
}

TEST(ProgramHome, FirstStartCopiesTheShippedSetAndKeepsTheUsersFiles) {
    Installation inst;
    TempDir data;
    ProgramHome h = locateProgramHome("", inst.bin, {"", data.path(), ""});
    ASSERT_EQ(h.source, HomeSource::UserData);
    std::filesystem::create_directories(h.dir);
    spit(h.dir + "screen.lib", "edited by the user");
    // The shipped folder is read-only, as under /usr.
    ::chmod(inst.shipped.c_str(), 0555);

    ASSERT_TRUE(prepareProgramHome(h).ok());
    EXPECT_EQ(slurp(h.dir + "lamp.lib"), "shipped lamp.lib");
    EXPECT_EQ(slurp(h.dir + "download.ini"), "shipped download.ini");
    EXPECT_EQ(slurp(h.dir + "screen.lib"), "edited by the user");
    EXPECT_EQ(slurp(inst.shipped + "screen.lib"), "shipped screen.lib");

    // Only the user data folder is ever filled.
    TempDir other;
    ProgramHome viaEnv = locateProgramHome("", inst.bin, {other.path(), "", ""});
    ASSERT_TRUE(prepareProgramHome(viaEnv).ok());
    EXPECT_FALSE(fileExists(other.file("lamp.lib")));
    ::chmod(inst.shipped.c_str(), 0755);
}

// The user data folder holds the passphrase hashes and settings: only its
// owner may look in, whatever the umask.
TEST(ProgramHome, UserDataFolderIsMadeOwnerOnly) {
    Installation inst;
    TempDir data;
    const mode_t oldMask = ::umask(022);
    ProgramHome h = locateProgramHome("", inst.bin, {"", data.path() + "/new/share", ""});
    ASSERT_EQ(h.source, HomeSource::UserData);
    Status st = prepareProgramHome(h);
    ::umask(oldMask);
    ASSERT_TRUE(st.ok()) << st.message();
    for (const std::string &made : {data.path() + "/new", data.path() + "/new/share", h.dir}) {
        struct stat sb {};
        ASSERT_EQ(::stat(made.c_str(), &sb), 0) << made;
        EXPECT_EQ(sb.st_mode & 07777, 0700u) << made;
    }
    EXPECT_EQ(slurp(h.dir + "lamp.lib"), "shipped lamp.lib");
    // A folder that exists keeps what its owner chose.
    struct stat sb {};
    ASSERT_EQ(::stat(data.path().c_str(), &sb), 0);
    const mode_t before = sb.st_mode & 07777;
    ASSERT_TRUE(prepareProgramHome(h).ok());
    ASSERT_EQ(::stat(data.path().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, before);
}

TEST(ProgramHome, UserFolderThatCannotBeMadeIsReported) {
    Installation inst;
    TempDir data;
    // A file where the data folder should be: refused even for root.
    spit(data.file("taken"), "");
    ProgramHome h = locateProgramHome("", inst.bin, {"", data.file("taken"), ""});
    Status st = prepareProgramHome(h);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find(data.file("taken") + "/grix/"), std::string::npos) << st.message();
}

TEST(ProgramHome, ManualBesideTheProgramThenInstalled) {
    Installation inst;
    EXPECT_EQ(manualPath(inst.bin), "");
    const std::string installed = docDirFor(inst.bin) + "manual/index.html";
    std::filesystem::create_directories(docDirFor(inst.bin) + "manual");
    spit(installed, "<html>");
    EXPECT_EQ(manualPath(inst.bin), installed);
    std::filesystem::create_directories(inst.bin + "manual");
    spit(inst.bin + "manual/index.html", "<html>");
    EXPECT_EQ(manualPath(inst.bin), inst.bin + "manual/index.html");
}
