// The editor from its build tree and the user's desktop settings: it writes
// a desktop entry and MIME type only when asked, since they would shadow the
// installed ones afterwards.
#include "Home.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef GRIX_EDITOR
namespace grix::test {
namespace {

namespace fs = std::filesystem;

// The editor with a data folder of its own on the offscreen platform.
Finished runEditor(const TempDir &user, const std::vector<std::string> &args) {
    std::vector<std::string> argv = {"/usr/bin/env",
                                     "-u",
                                     "GRIX_HOME",
                                     "HOME=" + user.path(),
                                     "XDG_DATA_HOME=" + user.file("data"),
                                     "QT_QPA_PLATFORM=offscreen",
                                     GRIX_EDITOR};
    argv.insert(argv.end(), args.begin(), args.end());
    return runToEnd(argv);
}

TEST(EditorDesktop, StartFromTheBuildTreeWritesNoDesktopFiles) {
    Home home;
    TempDir user;
    Finished run = runEditor(user, {"--home", home.path, "--screenshot", user.file("editor.png")});
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_TRUE(fs::exists(user.file("editor.png")));
    for (const char *folder : {"applications", "mime", "icons"})
        EXPECT_FALSE(fs::exists(user.file("data/") + folder)) << folder;
}

TEST(EditorDesktop, RegistersTheFileTypeWhenAsked) {
    TempDir user;
    fs::create_directories(user.file("data/applications"));
    spit(user.file("data/applications/grix.desktop"), "[Desktop Entry]\nName=an earlier build\n");
    Finished run = runEditor(user, {"--register-file-type"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string entry = slurp(user.file("data/applications/org.grix.Grix.desktop"));
    EXPECT_NE(entry.find("Exec=\"" + fs::canonical(GRIX_EDITOR).string() + "\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("StartupWMClass=GRIX\n"), std::string::npos) << entry;
    EXPECT_NE(slurp(user.file("data/mime/packages/x-grix.xml")).find("<glob pattern=\"*.grix\""), std::string::npos);
    // One entry only: the one an earlier build wrote under another name goes.
    EXPECT_FALSE(fs::exists(user.file("data/applications/grix.desktop")));
    EXPECT_NE(run.out.find(".grix"), std::string::npos) << run.out;
}

} // namespace
} // namespace grix::test
#endif
