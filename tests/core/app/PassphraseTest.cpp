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

// The verifier runs with the costs the stored hash names: a file that asks
// for billions of passes or terabytes would freeze the check, so such a hash
// marks the file as damaged instead of being run.
TEST(Passphrase, HashCostsOutOfRangeMeanADamagedFile) {
    TempDir dir;
    const std::string path = passphrasePath(dir.path() + "/");
    ASSERT_TRUE(setPassphrase(path, PassphraseKind::Administrator, "Adm1n!x").ok());
    const std::string good = grix::test::slurp(path);
    const std::size_t costs = good.find("m=");
    ASSERT_NE(costs, std::string::npos) << good;
    const std::size_t end = good.find('$', costs);
    const std::string stored = good.substr(costs, end - costs);
    EXPECT_FALSE(hashCostsOutOfRange(good.substr(good.find("$argon2"))));

    const struct {
        const char *costs;
        bool damaged;
    } cases[] = {
        {"m=65536,t=4294967295,p=1", true},
        {"m=4294967295,t=2,p=1", true},
        {"m=65536,t=2,p=2", true},
        {"m=65536,t=0,p=1", true},
        {"m=65536,p=1", true},
        {"m=65536,t=99999999999999999999,p=1", true},
        {"m=1048576,t=4,p=1", false},
    };
    for (const auto &c : cases) {
        std::string text = good;
        text.replace(costs, stored.size(), c.costs);
        grix::test::spit(path, text);
        const std::string hash = text.substr(text.find("$argon2"));
        EXPECT_EQ(hashCostsOutOfRange(hash.substr(0, hash.find_first_of("\r\n"))), c.damaged) << c.costs;
        if (c.damaged) {
            EXPECT_EQ(checkPassphrase(path, "Adm1n!x"), AccessLevel::Damaged) << c.costs;
        }
    }
    grix::test::spit(path, good);
    EXPECT_EQ(checkPassphrase(path, "Adm1n!x"), AccessLevel::Administrator);
}

// passwd --display on a key file it cannot read keeps the file (and the
// administrator hash in it) instead of writing one with the display hash only.
TEST(Passphrase, UnreadableKeyFileIsNotRewritten) {
    TempDir dir;
    const std::string path = passphrasePath(dir.path() + "/");
    ASSERT_TRUE(setPassphrase(path, PassphraseKind::Administrator, "Adm1n!x").ok());
    // Padding makes it larger than a settings file may be: it no longer reads.
    const std::string held = grix::test::slurp(path) + std::string(2u << 20, ';');
    grix::test::spit(path, held);
    Status st = setPassphrase(path, PassphraseKind::Display, "246810");
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find(path), std::string::npos) << st.message();
    EXPECT_EQ(grix::test::slurp(path), held);
}
