// Crash safety of the files the program rewrites: a child process saves a
// large project, a library or GRIX.INI over and over, alternating two
// versions, and is killed (SIGKILL) at seeded random moments. After every
// kill the file must be exactly the old or the new version and read back.
//
// GRIX_CRASH_SEED and GRIX_CRASH_KILLS (kills per file) change the run; the
// figures of each run are printed.
#include "core/io/Files.h"
#include "core/io/Profile.h"
#include "core/io/RecordList.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"
#include "model/ModelFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace grix::test {
namespace {

unsigned envNumber(const char *name, unsigned fallback) {
    const char *text = std::getenv(name);
    return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

struct Subject {
    std::string name;
    std::string path;
    std::array<std::string, 2> versions;                    // the bytes of each version on disk
    std::function<Status(int version)> write;               // writes one version the program's way
    std::function<bool(const std::string &bytes)> readBack; // the program's reader accepts the bytes
};

struct Figures {
    unsigned kills = 0;
    unsigned duringWrite = 0; // a temporary file was left behind: the kill hit a write
    unsigned torn = 0;        // neither version, or not readable
};

// Removes the temporary files a killed write leaves, the way the program
// does at its next write or start; returns how many there were. Nothing that
// looks temporary may stay.
unsigned removeLeftovers(const std::string &dir) {
    const unsigned n = removeStaleTemporaries(dir);
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        EXPECT_FALSE(isTemporaryName(entry.path().filename().string())) << entry.path() << " stayed";
    return n;
}

Figures killRepeatedly(const std::string &dir, const Subject &s, unsigned kills, std::mt19937 &random) {
    Figures f;
    EXPECT_TRUE(s.write(0).ok());
    // How long one save takes here: the kills are spread over two of them.
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(s.write(i % 2 == 0 ? 1 : 0).ok());
    const auto saveTime = std::max<long long>(
        1, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count() / 3);
    std::uniform_int_distribution<long long> delay(0, 2 * saveTime);

    for (unsigned k = 0; k < kills; ++k) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 1;; i ^= 1)
                if (!s.write(i))
                    ::_exit(2);
        }
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            return f;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << s.name << ": the writer stopped by itself (status " << status << ")";
        ++f.kills;

        auto bytes = readFile(s.path);
        const bool whole = bytes && (*bytes == s.versions[0] || *bytes == s.versions[1]);
        if (!whole || !s.readBack(*bytes)) {
            ++f.torn;
            ADD_FAILURE() << s.name << ": kill " << k << " left a file that is neither version";
        }
        if (removeLeftovers(dir) > 0)
            ++f.duringWrite;
    }
    return f;
}

// 255 pictures of 40 organs each: about a megabyte.
std::unique_ptr<CProject> largeProject(int version) {
    auto p = newProject();
    p->pictureCount = kMaxPictures;
    for (int pic = 0; pic < kMaxPictures; ++pic) {
        PictureSlots &slots = p->organs[static_cast<std::size_t>(pic)];
        constexpr int kOrgans = 40;
        slots[0] = makeHeader(1, 1, kOrgans, "picture " + std::to_string(pic + 1) + (version ? " v2" : ""));
        for (int i = 1; i <= kOrgans; ++i)
            slots[static_cast<std::size_t>(i)] =
                makeOrganRecord(*p, static_cast<OrganType>(i % 7), (i * 3 + version) % 150, (i * 5) % 50);
    }
    return p;
}

TEST(CrashSafety, KilledWritesLeaveTheOldOrTheNewFile) {
    const unsigned seed = envNumber("GRIX_CRASH_SEED", 13);
    const unsigned kills = envNumber("GRIX_CRASH_KILLS", 40);
    std::mt19937 random(seed);
    TempDir dir;

    const std::string screen = formatScreenModel(screenModel());
    const std::string device = formatCommDevice(commDevice());
    std::array<std::unique_ptr<CProject>, 2> projects{largeProject(0), largeProject(1)};
    Subject project{"project",
                    dir.file("large.grix"),
                    {formatProject(*projects[0]), formatProject(*projects[1])},
                    [&](int v) { return writeProject(dir.file("large.grix"), *projects[static_cast<std::size_t>(v)]); },
                    [&](const std::string &bytes) {
                        CProject read;
                        read.initialise();
                        return parseProject(bytes, {screen}, {device}, read).ok();
                    }};

    std::array<std::vector<std::string>, 2> records;
    for (int v = 0; v < 2; ++v)
        for (int i = 0; i < kMaxLibraryRecords; ++i)
            records[static_cast<std::size_t>(v)].push_back(
                formatCommDevice(commDevice("DEV" + std::to_string(i) + (v ? "b" : ""))));
    Subject library{
        "device.lib",
        dir.file("device.lib"),
        {formatRecordList(records[0]), formatRecordList(records[1])},
        [&](int v) { return writeRecordList(dir.file("device.lib"), records[static_cast<std::size_t>(v)]); },
        [&](const std::string &bytes) {
            auto read = parseRecordList(bytes, "device.lib");
            return read && read->size() == static_cast<std::size_t>(kMaxLibraryRecords);
        }};

    // GRIX.INI with every section in use; the versions differ in one key.
    const std::string ini = dir.file("GRIX.INI");
    ProfileData base;
    base.setInt("TIP", "HIDE", 1);
    base.setInt("USER", "SCREEN", 2);
    base.setInt("USER", "DEVICE", 3);
    base.setInt("RECENTLY", "FileNum", 4);
    for (int i = 1; i <= 4; ++i)
        base.setString("RECENTLY", std::to_string(i), "/projects/plant " + std::to_string(i) + ".grix");
    for (int i = 1; i <= 9; ++i)
        base.setString("COMM", "COM" + std::to_string(i), "/dev/ttyS" + std::to_string(i - 1));
    const std::array<std::string, 2> values{"/projects/old.grix", "/projects/a much longer new name.grix"};
    std::array<std::string, 2> iniVersions;
    for (int v = 0; v < 2; ++v) {
        ProfileData d;
        d.parse(base.format());
        d.setString("RECENTLY", "1", values[static_cast<std::size_t>(v)]);
        iniVersions[static_cast<std::size_t>(v)] = d.format();
    }
    ASSERT_TRUE(writeFileAtomic(ini, iniVersions[0]).ok());
    Subject settings{
        "GRIX.INI", ini, iniVersions,
        [&](int v) { return ProfileFile(ini).writeString("RECENTLY", "1", values[static_cast<std::size_t>(v)]); },
        [&](const std::string &bytes) {
            ProfileData d;
            d.parse(bytes);
            const std::string value = d.getString("RECENTLY", "1", "");
            return (value == values[0] || value == values[1]) && d.getInt("RECENTLY", "FileNum", 0) == 4;
        }};

    for (const Subject *s : {&project, &library, &settings}) {
        const Figures f = killRepeatedly(dir.path(), *s, kills, random);
        std::printf("[crash safety] seed %u, %s (%zu bytes): %u kills, %u during a write, %u torn\n", seed,
                    s->name.c_str(), s->versions[1].size(), f.kills, f.duringWrite, f.torn);
        EXPECT_EQ(f.torn, 0u) << s->name;
        EXPECT_EQ(f.kills, kills) << s->name;
    }
}

} // namespace
} // namespace grix::test
