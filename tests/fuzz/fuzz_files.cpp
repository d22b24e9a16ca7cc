// The file reader and writer on every kind of path they can meet, with the
// input as the file's bytes: a regular file, a link, a chain of links, a
// dangling link, a FIFO without a writer, a folder. Byte 0 picks the kind,
// byte 1 the size limit. Reads must return the bytes exactly or refuse
// (never block, never exceed the limit); writes must land in the link's
// target and leave every link, FIFO and folder what it was, with no
// temporary file left behind.
#include "core/io/Files.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string &folder() {
    static const std::string dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "grix-fuzz-files-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        return tmpl + "/";
    }();
    static const bool cleanedAtExit = [] {
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(dir, ec);
        });
        return true;
    }();
    (void)cleanedAtExit;
    return dir;
}

mode_t kindOf(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

void check(bool ok) {
    if (!ok)
        std::abort();
}

std::size_t entries(const std::string &dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir))
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::string &dir = folder();
    for (const auto &e : fs::directory_iterator(dir))
        fs::remove_all(e.path());
    const int kind = data[0] % 6;
    const grix::SizeLimit limit{data[1] < 0xF0 ? std::size_t{data[1]} * 4 : std::size_t{1} << 20, "fuzz"};
    const std::string content(reinterpret_cast<const char *>(data + 2), size - 2);
    const std::string file = dir + "f";
    std::string path = file;
    switch (kind) {
    case 0:
        check(grix::writeFileAtomic(file, content).ok());
        break;
    case 1:
    case 2:
        check(grix::writeFileAtomic(file, content).ok());
        check(::symlink("f", (dir + "l").c_str()) == 0);
        path = dir + "l";
        if (kind == 2) {
            check(::symlink((dir + "l").c_str(), (dir + "l2").c_str()) == 0);
            path = dir + "l2";
        }
        break;
    case 3:
        check(::symlink("f", (dir + "l").c_str()) == 0); // f does not exist yet
        path = dir + "l";
        break;
    case 4:
        check(::mkfifo((dir + "p").c_str(), 0600) == 0);
        path = dir + "p";
        break;
    default:
        check(::mkdir((dir + "d").c_str(), 0700) == 0);
        path = dir + "d";
        break;
    }
    const mode_t before = kindOf(path);

    auto read = grix::readFile(path, limit);
    if (kind <= 2) {
        check(read.ok() == (content.size() <= limit.bytes));
        if (read)
            check(*read == content);
        else
            check(read.message().find("fuzz最多") != std::string::npos);
    } else {
        check(!read.ok());
    }

    // Write the bytes reversed, so that a write that did nothing shows.
    const std::string other(content.rbegin(), content.rend());
    const std::size_t count = entries(dir);
    auto written = grix::writeFileAtomic(path, other);
    check(kindOf(path) == before || (kind == 3 && kindOf(path) == S_IFLNK));
    if (kind <= 3) {
        check(written.ok());
        check(kindOf(path) == (kind == 0 ? S_IFREG : S_IFLNK));
        auto back = grix::readFile(file, grix::SizeLimit{1u << 20, "fuzz"});
        check(back.ok() && *back == other);
        check(entries(dir) == count + (kind == 3 ? 1 : 0));
    } else {
        check(!written.ok()); // a FIFO nobody reads, a folder
        check(entries(dir) == count);
        if (kind == 5)
            check(fs::is_empty(path));
    }
    return 0;
}
