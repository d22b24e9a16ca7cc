/*
 * Reads and writes the program's files. Reads go through readAll, bounded by a size limit, and
 * accept only regular files or standard input. A write to a regular or not yet existing file is a
 * replacement: resolveOutput follows links to the real target, prepareReplacement writes and syncs
 * a temporary in that target's folder, and commitReplacement renames it over the target, so
 * readers see either the old file or the new one whole. Temporaries carry the writer's process id,
 * so removeStaleTemporaries can delete those whose writer no longer runs; FIFOs and devices are
 * written in place.
 */
#include "core/io/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grix {

namespace {

// "a.txt" gives ".", "/a" gives "/" and "x/y/z" gives "x/y".
std::string folderOf(const std::string &path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

constexpr std::string_view kTempMark = ".grix-tmp.";

// ".NAME.grix-tmp.PID.XXXXXX" for mkstemp, NAME shortened (at a character
// boundary) so that the whole fits the longest name the folder takes.
std::string temporaryTemplate(const std::string &file) {
    const std::string folder = folderOf(file);
    const auto slash = file.rfind('/');
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const std::string tail = std::string(kTempMark) + std::to_string(::getpid()) + ".XXXXXX";
    // room leaves out the leading dot and the tail. With a 255-byte limit and pid 1234, the tail
    // ".grix-tmp.1234.XXXXXX" takes 21 bytes, leaving 233 for the name.
    const std::size_t room = static_cast<std::size_t>(std::max<long>(nameMax, 64)) - 1 - tail.size();
    if (name.size() > room) {
        std::size_t cut = room;
        // Backs off over UTF-8 continuation bytes (10xxxxxx), so name[cut] starts a character and
        // the resize keeps only whole characters.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 character
        name.resize(cut);
    }
    return (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "." + name + tail;
}

// Signal 0 only probes. EPERM means the process exists under another user, so it counts as
// running. A pid of 0 or below is refused, because kill would then address process groups.
bool running(long pid) {
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string tooLarge(const std::string &path, std::size_t size, SizeLimit limit) {
    return path + ": 文件太大(" + std::to_string(size) + " 字节以上), " + limit.what + "最多 " +
           std::to_string(limit.bytes) + " 字节";
}

// Reads `fd` to its end, at most limit.bytes; `expected` sizes the first buffer.
Result<FileBytes> readAll(int fd, const std::string &path, std::size_t expected, SizeLimit limit) {
    FileBytes out;
    // + 1 sees the end (or a limit overrun) in the same pass.
    std::size_t capacity = std::min(std::max<std::size_t>(expected + 1, 4096), limit.bytes + 1);
    out.data = std::make_unique_for_overwrite<char[]>(capacity);
    for (;;) {
        // A full buffer is either over the limit, which it can only be at the limit + 1 cap, or it
        // is doubled, never past limit + 1.
        if (out.size == capacity) {
            if (out.size > limit.bytes)
                return Result<FileBytes>::failure(tooLarge(path, out.size, limit));
            std::size_t larger = std::min(capacity * 2, limit.bytes + 1);
            auto buffer = std::make_unique_for_overwrite<char[]>(larger);
            std::copy_n(out.data.get(), out.size, buffer.get());
            out.data = std::move(buffer);
            capacity = larger;
        }
        ssize_t n = ::read(fd, out.data.get() + out.size, capacity - out.size);
        if (n < 0) {
            // An interrupted read is retried; any other error ends the read with a failure.
            if (errno == EINTR)
                continue;
            return Result<FileBytes>::failure(fileErrorMessage("无法读取文件", path, errno));
        }
        if (n == 0)
            break;
        out.size += static_cast<std::size_t>(n);
    }
    if (out.size > limit.bytes)
        return Result<FileBytes>::failure(tooLarge(path, out.size, limit));
    return out;
}

// Loops over short writes and retries EINTR until every byte is written.
Status writeAll(int fd, std::string_view bytes, const std::string &path) {
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Status::failure(fileErrorMessage("无法写入文件", path, errno));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return Status::success();
}

// A FIFO or a device: written in place, never created, truncated or replaced.
Status writeStream(const std::string &path, std::string_view bytes) {
    // Non-blocking open: a FIFO that nobody reads is refused instead of
    // holding the program; the writes themselves wait for the reader.
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
            return Status::failure(path + " 是一个管道, 但没有程序在读它");
        return Status::failure(fileErrorMessage("无法打开文件", path, err));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Status st = writeAll(fd, bytes, path);
    // A close error is reported only when the writes succeeded, so the first failure is the one
    // kept.
    if (::close(fd) != 0 && st)
        st = Status::failure(fileErrorMessage("无法写入文件", path, errno));
    return st;
}

std::string notAFolder(const std::string &path) { return path + " 是一个文件夹, 不能当作文件写入"; }

} // namespace

// Messages read as the action, the path, then the system's text for the error number.
std::string fileErrorMessage(const std::string &action, const std::string &path, int err) {
    return action + " " + path + ": " + std::strerror(err);
}

Result<FileBytes> readFileBytes(const std::string &path, SizeLimit limit) {
    // Non-blocking, so that a FIFO without a writer is refused below instead
    // of holding the open for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Result<FileBytes>::failure(fileErrorMessage("无法打开文件", path, errno));
    // The type and size come from the opened descriptor, so they describe the file actually read
    // even if the path changes meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return Result<FileBytes>::failure(fileErrorMessage("无法读取文件", path, err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Result<FileBytes>::failure(S_ISDIR(st.st_mode) ? path + " 是一个文件夹, 不是文件"
                                                              : path + " 不是普通文件(设备、管道或套接字), 不能读取");
    }
    // The size is checked up front so that large files are refused without reading them; readAll
    // checks again because the file can grow while it is read.
    if (static_cast<std::uintmax_t>(st.st_size) > limit.bytes) {
        ::close(fd);
        return Result<FileBytes>::failure(tooLarge(path, static_cast<std::size_t>(st.st_size), limit));
    }
    auto out = readAll(fd, path, static_cast<std::size_t>(st.st_size), limit);
    ::close(fd);
    return out;
}

Result<std::string> readFile(const std::string &path, SizeLimit limit) {
    auto bytes = readFileBytes(path, limit);
    if (!bytes)
        return bytes.status();
    return std::string(bytes->view());
}

Result<std::string> readInput(const std::string &path, SizeLimit limit) {
    // Only "-" means standard input; its size is unknown, so readAll starts from its smallest
    // buffer.
    if (path != "-")
        return readFile(path, limit);
    auto bytes = readAll(STDIN_FILENO, "标准输入", 0, limit);
    if (!bytes)
        return bytes.status();
    return std::string(bytes->view());
}

bool fileExists(const std::string &path) {
    struct stat st {};
    // True for anything that exists and is not a folder, devices and FIFOs included; stat follows
    // links, so a dangling link counts as missing.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool sameFile(const std::string &a, const std::string &b) {
    struct stat sa {};
    struct stat sb {};
    // Matches on the same device and inode, so hard links and links to the same file match; if
    // either path cannot be stat'ed, they do not.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::optional<FileClash> outputOverInput(const std::vector<std::string> &inputs,
                                         const std::vector<std::string> &outputs) {
    // Empty paths and "-" never clash; the first clash in output order is returned.
    auto isFile = [](const std::string &path) { return !path.empty() && path != "-"; };
    for (const std::string &out : outputs)
        for (const std::string &in : inputs)
            if (isFile(out) && isFile(in) && sameFile(out, in))
                return FileClash{out, in};
    return std::nullopt;
}

std::string fileClashMessage(const FileClash &clash) {
    return clash.output + " 与输入文件 " + clash.input + " 是同一个文件, 不能写入 (未写入任何文件)";
}

Result<OutputTarget> resolveOutput(const std::string &path) {
    using R = Result<OutputTarget>;
    OutputTarget out;
    out.path = path;
    // Follow the chain of links by hand: a link to a file that does not exist
    // yet names the file to create.
    for (int hops = 0;; ++hops) {
        struct stat st {};
        // lstat sees the link itself, so each hop is examined. ENOENT ends the walk with the last
        // name, which for a dangling link is the file the link points at.
        if (::lstat(out.path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return R::failure(fileErrorMessage("无法写入文件", path, errno));
            out.kind = OutputTarget::Missing;
            return out;
        }
        if (!S_ISLNK(st.st_mode)) {
            out.kind = S_ISREG(st.st_mode)   ? OutputTarget::Regular
                       : S_ISDIR(st.st_mode) ? OutputTarget::Directory
                                             : OutputTarget::Stream;
            return out;
        }
        // After 40 links the walk gives up with ELOOP instead of circling a cycle.
        if (hops >= 40)
            return R::failure(fileErrorMessage("无法写入文件", path, ELOOP));
        std::string link(PATH_MAX, '\0');
        ssize_t n = ::readlink(out.path.c_str(), link.data(), link.size());
        if (n < 0)
            return R::failure(fileErrorMessage("无法写入文件", path, errno));
        // readlink adds no terminator, so the string is cut to the byte count it returned.
        link.resize(static_cast<std::size_t>(n));
        // A relative link target is resolved from the link's own folder, not the current one: the
        // link a/b pointing to c names a/c.
        out.path = link.starts_with('/') ? link : folderOf(out.path) + "/" + link;
    }
}

Result<std::string> prepareReplacement(const std::string &path, std::string_view bytes, FileAccess access) {
    using R = Result<std::string>;
    auto target = resolveOutput(path);
    if (!target)
        return target.status();
    if (target->kind == OutputTarget::Directory)
        return R::failure(notAFolder(path));
    if (target->kind == OutputTarget::Stream)
        return R::failure(path + " 不是普通文件, 不能替换");
    const std::string &file = target->path;
    // The temporary lives in the target's folder so that the later rename stays within one file
    // system; leftovers of dead writers in that folder are cleared first.
    removeStaleTemporaries(folderOf(file));
    std::string temp = temporaryTemplate(file);
    // mkstemp replaces the six X's in place and creates the file exclusively with mode 0600.
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return R::failure(fileErrorMessage("无法创建文件", path, errno));
    auto fail = [&](const std::string &message) {
        ::close(fd);
        ::unlink(temp.c_str());
        return R::failure(message);
    };
    // Keep the permissions of the file being replaced; new files get the
    // usual 0666 less the umask instead of mkstemp's 0600. A private file
    // keeps mkstemp's 0600, set before any byte is written.
    struct stat st {};
    mode_t mode;
    if (access == FileAccess::Private) {
        mode = 0600;
    } else if (::stat(file.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is set to 0 and put back at once; with a
        // umask of 022, a new file gets 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The mode is set before any byte is written, so a private file is never open to others while
    // it is being written.
    if (::fchmod(fd, mode) != 0)
        return fail(fileErrorMessage("无法写入文件", path, errno));
    if (Status st = writeAll(fd, bytes, path); !st)
        return fail(st.message());
    // Syncing before the close puts the bytes on disk before the rename can make them visible.
    if (::fsync(fd) != 0)
        return fail(fileErrorMessage("无法写入文件", path, errno));
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return R::failure(fileErrorMessage("无法写入文件", path, err));
    }
    // Returns the temporary's path. The caller must pass it to commitReplacement or
    // discardReplacement; otherwise it stays until a later call finds its writer gone.
    return temp;
}

Status commitReplacement(const std::string &prepared, const std::string &path) {
    // The target is resolved again, because the path may have changed since the prepare step; on
    // any failure the temporary is removed.
    auto target = resolveOutput(path);
    if (!target || target->kind == OutputTarget::Directory || target->kind == OutputTarget::Stream) {
        ::unlink(prepared.c_str());
        return !target ? target.status() : Status::failure(path + " 不是普通文件, 不能替换");
    }
    // Renames onto the resolved target, so a link is kept and the file it points at is replaced.
    if (::rename(prepared.c_str(), target->path.c_str()) != 0) {
        int err = errno;
        ::unlink(prepared.c_str());
        return Status::failure(fileErrorMessage("无法写入文件", path, err));
    }
    // Make the rename itself durable.
    int dfd = ::open(folderOf(target->path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure to open or sync the folder is ignored, because the file itself has already been
    // replaced.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return Status::success();
}

void discardReplacement(const std::string &prepared) { ::unlink(prepared.c_str()); }

// Accepts ".NAME.grix-tmp.PID.XXXXXX": ".a.txt.grix-tmp.4321.a1B2c3" qualifies, with writer 4321.
// The last mark is used, the pid must be digits, and exactly six characters must follow the dot
// after it.
bool isTemporaryName(std::string_view fileName, long *writer) {
    if (!fileName.starts_with('.'))
        return false;
    const auto mark = fileName.rfind(kTempMark);
    if (mark == std::string_view::npos)
        return false;
    std::string_view rest = fileName.substr(mark + kTempMark.size());
    const auto dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos || rest.size() - dot - 1 != 6)
        return false;
    long pid = 0;
    for (char c : rest.substr(0, dot)) {
        // The bound keeps the pid from overflowing; a name with a longer run of digits is not
        // taken as a temporary.
        if (c < '0' || c > '9' || pid > 100000000)
            return false;
        pid = pid * 10 + (c - '0');
    }
    if (writer)
        *writer = pid;
    return true;
}

unsigned removeStaleTemporaries(const std::string &folder) {
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    unsigned removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        long writer = 0;
        // Temporaries of running processes, this one's included, are left alone.
        if (!isTemporaryName(entry->d_name, &writer) || running(writer))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st {};
        // lstat keeps links and folders with a matching name from being removed; only regular
        // files are unlinked.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

Status writeFileAtomic(const std::string &path, std::string_view bytes, FileAccess access) {
    auto target = resolveOutput(path);
    if (!target)
        return target.status();
    // Folders are refused and streams are written in place; Regular and Missing targets go through
    // replacement.
    switch (target->kind) {
    case OutputTarget::Directory:
        return Status::failure(notAFolder(path));
    case OutputTarget::Stream:
        return writeStream(target->path, bytes);
    default:
        break;
    }
    auto prepared = prepareReplacement(path, bytes, access);
    if (!prepared)
        return prepared.status();
    return commitReplacement(*prepared, path);
}

Status writeOutput(const std::string &path, std::string_view bytes) {
    if (path == "-") {
        std::fflush(stdout); // what the program printed before comes first
        return writeAll(STDOUT_FILENO, bytes, "标准输出");
    }
    // Every other path is written by replacement with writeFileAtomic's default access.
    return writeFileAtomic(path, bytes);
}

} // namespace grix
