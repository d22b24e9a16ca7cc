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
    auto st = prepareProgramHome(h);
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
    auto st = prepareProgramHome(h);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find(data.file("taken") + "/grix/"), std::string::npos) << st.message();
}

// An upgrade brings new shipped files: copies the user never changed follow
// them, changed ones stay and are named once, with the way back.
TEST(ProgramHome, UpgradeRefreshesUnchangedCopiesAndKeepsChangedOnes) {
    Installation inst;
    TempDir data;
    ProgramHome h = locateProgramHome("", inst.bin, {"", data.path(), ""});
    auto first = prepareProgramHome(h);
    ASSERT_TRUE(first.ok()) << first.message();
    EXPECT_TRUE(first->refreshed.empty() && first->kept.empty());

    // The user edits a library; without an upgrade nothing is said.
    spit(h.dir + "screen.lib", "edited by the user");
    auto edited = prepareProgramHome(h);
    ASSERT_TRUE(edited.ok());
    EXPECT_TRUE(edited->refreshed.empty() && edited->kept.empty());

    for (const char *f : {"lamp.lib", "screen.lib"})
        spit(inst.shipped + f, std::string("version 2 of ") + f);
    auto upgrade = prepareProgramHome(h);
    ASSERT_TRUE(upgrade.ok()) << upgrade.message();
    EXPECT_EQ(upgrade->refreshed, std::vector<std::string>{"lamp.lib"});
    EXPECT_EQ(upgrade->kept, std::vector<std::string>{"screen.lib"});
    EXPECT_EQ(slurp(h.dir + "lamp.lib"), "version 2 of lamp.lib");
    EXPECT_EQ(slurp(h.dir + "screen.lib"), "edited by the user");
    EXPECT_EQ(slurp(h.dir + "download.ini"), "shipped download.ini");
    const std::string notice = keptFilesNotice(h, upgrade->kept);
    EXPECT_NE(notice.find("screen.lib"), std::string::npos) << notice;
    EXPECT_NE(notice.find(inst.shipped), std::string::npos) << notice;

    // Told once: not again for the same shipped version, again for the next.
    ASSERT_TRUE(noteKeptFilesTold(h, upgrade->kept).ok());
    auto again = prepareProgramHome(h);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again->refreshed.empty() && again->kept.empty());
    spit(inst.shipped + "screen.lib", "version 3 of screen.lib");
    auto next = prepareProgramHome(h);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next->kept, std::vector<std::string>{"screen.lib"});
    EXPECT_EQ(slurp(h.dir + "screen.lib"), "edited by the user");

    // A refreshed copy the user then changes is theirs from then on.
    spit(h.dir + "lamp.lib", "lamps of the user");
    spit(inst.shipped + "lamp.lib", "version 3 of lamp.lib");
    auto later = prepareProgramHome(h);
    ASSERT_TRUE(later.ok());
    EXPECT_EQ(later->kept, (std::vector<std::string>{"lamp.lib", "screen.lib"}));
    EXPECT_EQ(slurp(h.dir + "lamp.lib"), "lamps of the user");
}

// A folder filled by a version that kept no checksums: a copy equal to the
// shipped file is taken as ours, any other is the user's and named.
TEST(ProgramHome, CopiesWithoutChecksumsAreKeptWhenTheyDiffer) {
    Installation inst;
    TempDir data;
    ProgramHome h = locateProgramHome("", inst.bin, {"", data.path(), ""});
    std::filesystem::create_directories(h.dir);
    spit(h.dir + "lamp.lib", "shipped lamp.lib");
    spit(h.dir + "screen.lib", "an older screen.lib, or the user's");
    auto st = prepareProgramHome(h);
    ASSERT_TRUE(st.ok()) << st.message();
    EXPECT_EQ(st->kept, std::vector<std::string>{"screen.lib"});
    EXPECT_EQ(slurp(h.dir + "screen.lib"), "an older screen.lib, or the user's");
    EXPECT_TRUE(fileExists(h.dir + kShippedSums));
    spit(inst.shipped + "lamp.lib", "version 2 of lamp.lib");
    auto upgrade = prepareProgramHome(h);
    ASSERT_TRUE(upgrade.ok());
    EXPECT_EQ(upgrade->refreshed, std::vector<std::string>{"lamp.lib"});
    EXPECT_EQ(slurp(h.dir + "lamp.lib"), "version 2 of lamp.lib");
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
