/*
 * Records and rechecks a file's state. stampFile takes its size, nanosecond modification time and
 * a 64-bit FNV-1a checksum. changedSince compares a fresh stat against that and reads the bytes
 * only when the size matches but the time differs.
 */
#include "core/io/FileStamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grix {

namespace {

// Follows links and accepts only regular files; anything else counts as unreadable.
bool statOf(const std::string &path, FileStamp &stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// 64-bit FNV-1a over the file's bytes; false when it cannot be read.
bool checksumOf(const std::string &path, std::uint64_t &sum) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    sum = 14695981039346656037ULL;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < got; ++i)
            sum = (sum ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ULL;
    ::close(fd);
    // A read error ends the loop with -1 instead of 0, so the checksum is refused.
    return got == 0;
}

} // namespace

FileStamp stampFile(const std::string &path) {
    FileStamp stamp;
    stamp.exists = statOf(path, stamp) && checksumOf(path, stamp.checksum);
    return stamp;
}

bool changedSince(const FileStamp &known, const std::string &path) {
    FileStamp now;
    // A file that is gone now counts as changed only if it existed when stamped.
    if (!statOf(path, now))
        return known.exists;
    if (!known.exists || now.size != known.size)
        return true;
    if (now.modifiedNs == known.modifiedNs)
        return false;
    std::uint64_t sum = 0;
    return !checksumOf(path, sum) || sum != known.checksum;
}

} // namespace grix
