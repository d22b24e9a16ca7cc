/*
 * Checks where the program's files live: the derived paths, the required-library check, and the
 * choice of program folder from option, environment or executable. Also checks the registry script
 * text and the INI-backed settings.
 */
#include "core/app/ProgramFiles.h"
#include "core/io/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace grix;
using grix::test::TempDir;

TEST(ProgramFiles, LibraryCheckNamesTheFirstMissingFile) {
    TempDir dir;
    ProgramPaths paths = ProgramPaths::inDirectory(dir.path());
    EXPECT_EQ(paths.programDir, dir.path() + "/");
    EXPECT_EQ(paths.screenLib, dir.path() + "/screen.lib");
    // The check reports only the first missing file. Lamp.lib comes before the other three shared
    // libraries, then user.lib, then device.lib.
    EXPECT_EQ(checkLibraries(paths).message(), "未找到lamp.lib!");
    for (const char *f : {"lamp.lib", "funckey.lib", "style.lib", "screen.lib"})
        grix::test::spit(dir.file(f), "");
    EXPECT_EQ(checkLibraries(paths).message(), "未找到user.lib!");
    grix::test::spit(dir.file("user.lib"), "");
    EXPECT_EQ(checkLibraries(paths).message(), "未找到device.lib!");
    grix::test::spit(dir.file("device.lib"), "");
    EXPECT_TRUE(checkLibraries(paths).ok());
}

TEST(ProgramFiles, ProgramDirectoryOverrides) {
    EXPECT_EQ(resolveProgramDir("/opt/x/"), "/opt/x/");
    ::setenv("GRIX_HOME", "/from/env", 1);
    EXPECT_EQ(resolveProgramDir(), "/from/env/");
    // An explicit folder overrides GRIX_HOME, and a trailing slash is always added.
    EXPECT_EQ(resolveProgramDir("/opt/x"), "/opt/x/") << "the option wins over the environment";
    ::unsetenv("GRIX_HOME");
    std::string own = resolveProgramDir();
    EXPECT_EQ(own.back(), '/');
    // With neither option nor environment set, the folder holding the test executable is used.
    EXPECT_TRUE(fileExists(own + "grix_core_tests")) << own;
}

TEST(ProgramFiles, RegistryScriptEscapesAndIsWrittenOnce) {
    std::string script = registryScript("C:\\a\\b\\");
    // Each backslash in the path is doubled and embedded quotes are escaped, as the .reg format
    // needs.
    EXPECT_NE(script.find("@=\"C:\\\\a\\\\b\\\\GRIX.exe,1\"\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("@=\"C:\\\\a\\\\b\\\\GRIX.exe \\\"%1\\\"\"\r\n"), std::string::npos) << script;
    EXPECT_EQ(script.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
    int lines = 0;
    for (char c : script)
        lines += c == '\n';
    // Every line ends in CR LF, so counting newlines counts the lines.
    EXPECT_EQ(lines, 9);

    TempDir dir;
    ProgramPaths paths = ProgramPaths::inDirectory(dir.path());
    grix::test::spit(paths.regPath, "kept");
    ASSERT_TRUE(writeRegistryScriptIfMissing(paths).ok());
    // An existing file is left as it is.
    EXPECT_EQ(grix::test::slurp(paths.regPath), "kept");
}

TEST(GrixSettingsTest, KeysDefaultsAndRecentList) {
    TempDir dir;
    GrixSettings s(dir.file("GRIX.INI"));
    EXPECT_EQ(s.hideTip(), 0);
    // An unset or 0 port reads as 1.
    EXPECT_EQ(s.commPort(), 1) << "0 counts as COM1";
    EXPECT_TRUE(s.recentFiles().empty());
    ASSERT_TRUE(s.setHideTip(1).ok());
    ASSERT_TRUE(s.setCommPort(3).ok());
    ASSERT_TRUE(s.setRecentFiles({"/a.grix", "/b.grix"}).ok());
    EXPECT_EQ(s.hideTip(), 1);
    EXPECT_EQ(s.commPort(), 3);
    EXPECT_EQ(s.recentFiles(), (std::vector<std::string>{"/a.grix", "/b.grix"}));
    std::string text = grix::test::slurp(dir.file("GRIX.INI"));
    // The INI is written with CR LF line ends.
    EXPECT_NE(text.find("[TIP]\r\nHIDE=1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FileNum=2"), std::string::npos) << text;
}
