#include "core/app/Passphrase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace grix;
using grix::test::TempDir;

TEST(Passphrase, FormatRules) {
    struct Case {
        PassphraseKind kind;
        const char *secret;
        bool ok;
    } cases[] = {
        {PassphraseKind::Administrator, "Abc1234", true},   {PassphraseKind::Administrator, "abc123", false},
        {PassphraseKind::Administrator, "abc12345", false}, {PassphraseKind::Administrator, "ab\tc123", false},
        {PassphraseKind::Display, "123456", true},          {PassphraseKind::Display, "12345a", false},
        {PassphraseKind::Display, "1234567", false},        {PassphraseKind::Display, "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validatePassphrase(c.kind, c.secret).ok(), c.ok) << c.secret;
}

TEST(Passphrase, LevelsAndStorage) {
    TempDir dir;
    const std::string path = passphrasePath(dir.path() + "/");
    EXPECT_FALSE(passphrasesSet(path));
    EXPECT_EQ(checkPassphrase(path, "anything"), AccessLevel::NotSet);

    ASSERT_TRUE(setPassphrase(path, PassphraseKind::Administrator, "Adm1n!x").ok());
    ASSERT_TRUE(setPassphrase(path, PassphraseKind::Display, "246810").ok());
    EXPECT_TRUE(passphrasesSet(path));

    // Only salted hashes reach the file.
    const std::string stored = grix::test::slurp(path);
    EXPECT_EQ(stored.find("Adm1n!x"), std::string::npos);
    EXPECT_EQ(stored.find("246810"), std::string::npos);
    EXPECT_NE(stored.find("$argon2"), std::string::npos);

    EXPECT_EQ(checkPassphrase(path, "Adm1n!x"), AccessLevel::Administrator);
    EXPECT_EQ(checkPassphrase(path, "adm1n!x"), AccessLevel::Wrong); // case counts
    EXPECT_EQ(checkPassphrase(path, "246810"), AccessLevel::Display);
    EXPECT_EQ(checkPassphrase(path, "24681"), AccessLevel::Wrong);
    EXPECT_EQ(checkPassphrase(path, ""), AccessLevel::Wrong);

    // Replacing one keeps the other; a refused one changes nothing.
    ASSERT_TRUE(setPassphrase(path, PassphraseKind::Display, "135791").ok());
    EXPECT_FALSE(setPassphrase(path, PassphraseKind::Administrator, "short").ok());
    EXPECT_EQ(checkPassphrase(path, "246810"), AccessLevel::Wrong);
    EXPECT_EQ(checkPassphrase(path, "135791"), AccessLevel::Display);
    EXPECT_EQ(checkPassphrase(path, "Adm1n!x"), AccessLevel::Administrator);
}

TEST(Passphrase, DamagedEntryNeverMatches) {
    TempDir dir;
    const std::string path = passphrasePath(dir.path() + "/");
    grix::test::spit(path, "[MANAGE]\r\nADMIN=Adm1n!x\r\n");
    EXPECT_EQ(checkPassphrase(path, "Adm1n!x"), AccessLevel::Wrong);
}

// The hashes are readable by the owner only, whatever the umask, and a key
// file left readable by an older version is tightened at the next write.
TEST(Passphrase, KeyFileIsOwnerOnly) {
    TempDir dir;
    const std::string path = passphrasePath(dir.path() + "/");
    const mode_t oldMask = ::umask(022);
    ASSERT_TRUE(setPassphrase(path, PassphraseKind::Display, "246810").ok());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(setPassphrase(path, PassphraseKind::Administrator, "Adm1n!x").ok());
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(checkPassphrase(path, "246810"), AccessLevel::Display);
    ::umask(oldMask);
}
