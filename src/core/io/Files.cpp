#include "core/io/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grix {

std::string fileErrorMessage(const std::string &action, const std::string &path, int err) {
    return action + " " + path + ": " + std::strerror(err);
}

Result<FileBytes> readFileBytes(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Result<FileBytes>::failure(fileErrorMessage("无法打开文件", path, errno));
    // Read straight into a buffer of the file's size; a file that grows
    // meanwhile goes on in larger buffers, one that shrinks ends where the
    // read ends.
    FileBytes out;
    std::size_t capacity = 0;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        capacity = static_cast<std::size_t>(st.st_size) + 1; // + 1 sees the end in the same pass
    capacity = std::max<std::size_t>(capacity, 4096);
    out.data = std::make_unique_for_overwrite<char[]>(capacity);
    for (;;) {
        if (out.size == capacity) {
            auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::copy_n(out.data.get(), out.size, larger.get());
            out.data = std::move(larger);
            capacity *= 2;
        }
        ssize_t n = ::read(fd, out.data.get() + out.size, capacity - out.size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            return Result<FileBytes>::failure(fileErrorMessage("无法读取文件", path, err));
        }
        if (n == 0)
            break;
        out.size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return out;
}

Result<std::string> readFile(const std::string &path) {
    auto bytes = readFileBytes(path);
    if (!bytes)
        return bytes.status();
    return std::string(bytes->view());
}

bool fileExists(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Result<std::string> prepareReplacement(const std::string &path, std::string_view bytes, FileAccess access) {
    using R = Result<std::string>;
    std::string temp = path + ".tmpXXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return R::failure(fileErrorMessage("无法创建文件", path, errno));
    auto fail = [&](const char *action) {
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return R::failure(fileErrorMessage(action, path, err));
    };
    // Keep the permissions of the file being replaced; new files get the
    // usual 0666 less the umask instead of mkstemp's 0600. A private file
    // keeps mkstemp's 0600, set before any byte is written.
    struct stat st {};
    mode_t mode;
    if (access == FileAccess::Private) {
        mode = 0600;
    } else if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0)
        return fail("无法写入文件");
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("无法写入文件");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        return fail("无法写入文件");
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return R::failure(fileErrorMessage("无法写入文件", path, err));
    }
    return temp;
}

Status commitReplacement(const std::string &prepared, const std::string &path) {
    if (::rename(prepared.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(prepared.c_str());
        return Status::failure(fileErrorMessage("无法写入文件", path, err));
    }
    // Make the rename itself durable.
    std::string dir = ".";
    if (auto slash = path.rfind('/'); slash != std::string::npos)
        dir = slash == 0 ? "/" : path.substr(0, slash);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return Status::success();
}

void discardReplacement(const std::string &prepared) { ::unlink(prepared.c_str()); }

Status writeFileAtomic(const std::string &path, std::string_view bytes, FileAccess access) {
    auto prepared = prepareReplacement(path, bytes, access);
    if (!prepared)
        return prepared.status();
    return commitReplacement(*prepared, path);
}

} // namespace grix
