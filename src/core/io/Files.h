#pragma once
// Whole-file reading and writing. Every file the program writes goes through
// writeFileAtomic: a regular file is replaced by a temporary file in the same
// folder, flushed to disk and renamed over it, so a crash or a full disk
// leaves the old file or the new one, never a torn one. A symbolic link is
// followed and its target replaced that way (the link stays); a FIFO or a
// device is written as a stream and never replaced; a folder is refused.
//
// Readers take only regular files (never a FIFO that could block for ever or
// a device that never ends), and no more than the size limit of the format.
#include "core/Result.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

// The most a reader takes of one file, with the name of what it reads for
// the message when a file is larger.
struct SizeLimit {
    std::size_t bytes;
    const char *what;
};

// A project: 255 pictures of 256 records, each at most a few kilobytes (eight
// 255-byte texts and the fields), plus the settings records.
inline constexpr SizeLimit kProjectFileLimit{255u * 256u * 4101u + 3u * 65536u, "工程文件"};
// A project in JSON: the same records as UTF-8, escaped and named.
inline constexpr SizeLimit kProjectJsonLimit{2 * kProjectFileLimit.bytes, "JSON工程文件"};
// screen.lib and device.lib: 100 records of text.
inline constexpr SizeLimit kRecordListLimit{16u << 20, "型号库文件"};
// Style libraries: 999 bitmaps of at most 256 × 256 dots, as hex text.
inline constexpr SizeLimit kStyleLibraryLimit{64u << 20, "样式库文件"};
// GRIX.INI, download.ini, GRIX.key.
inline constexpr SizeLimit kSettingsFileLimit{1u << 20, "设置文件"};
// A download image: the panel's 32 768-byte buffer.
inline constexpr SizeLimit kImageFileLimit{32768, "下载画面数据"};
// Anything else (bitmaps to import, scripts, the system library).
inline constexpr SizeLimit kAnyFileLimit{256u << 20, "文件"};

// A whole file in a buffer that is not cleared before the read fills it.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};
Result<FileBytes> readFileBytes(const std::string &path, SizeLimit limit = kAnyFileLimit);
Result<std::string> readFile(const std::string &path, SizeLimit limit = kAnyFileLimit);
// As readFile, and "-" reads standard input to its end (for the command line).
Result<std::string> readInput(const std::string &path, SizeLimit limit = kAnyFileLimit);

// Who may read a written file: Shared keeps the permissions of the file it
// replaces (0666 less the umask for a new one); Private files (secrets) are
// always owner-only, 0600, from the moment their bytes exist.
enum class FileAccess { Shared, Private };

Status writeFileAtomic(const std::string &path, std::string_view bytes, FileAccess access = FileAccess::Shared);
// As writeFileAtomic, and "-" writes to standard output (for the command line).
Status writeOutput(const std::string &path, std::string_view bytes);
bool fileExists(const std::string &path);

// Whether two paths name one existing file: the same device and inode, so a
// symbolic link or a hard link to a file is that file.
bool sameFile(const std::string &a, const std::string &b);

// The first output (of `outputs`) that is the same file as one of `inputs`,
// with that input; "-" (a standard stream) and empty paths are no files.
struct FileClash {
    std::string output;
    std::string input;
};
std::optional<FileClash> outputOverInput(const std::vector<std::string> &inputs,
                                         const std::vector<std::string> &outputs);
// "OUT 与输入文件 IN 是同一个文件, 不能写入 (未写入任何文件)".
std::string fileClashMessage(const FileClash &clash);

// What a path names for a writer: the file the bytes end up in, after
// following symbolic links (a link to a missing file names that file).
struct OutputTarget {
    enum Kind { Missing, Regular, Stream, Directory };
    Kind kind = Missing;
    std::string path;
};
Result<OutputTarget> resolveOutput(const std::string &path);

// The two halves of writeFileAtomic, for a change that spans several files of
// the program directory (regular files only): prepare writes and flushes the
// bytes to a new temporary file beside the file `path` names and returns its
// name; commit renames it over that file (and removes it when that fails);
// discard removes a prepared file that is not wanted.
Result<std::string> prepareReplacement(const std::string &path, std::string_view bytes,
                                       FileAccess access = FileAccess::Shared);
Status commitReplacement(const std::string &prepared, const std::string &path);
void discardReplacement(const std::string &prepared);

// Temporary files of a replacement are named ".NAME.grix-tmp.PID.XXXXXX"
// beside the file NAME (NAME cut short so that the name fits the folder's
// longest file name), PID being the writer's process. One a killed writer
// left behind is removed by the next replacement in that folder and when the
// editor starts.
bool isTemporaryName(std::string_view fileName, long *writer = nullptr);
// Removes the temporary files in `folder` whose writer is no longer running;
// returns how many.
unsigned removeStaleTemporaries(const std::string &folder);

// The message the program shows for a failed file operation: the system's
// error text with the path, e.g. "无法打开文件 /x/y.lib: No such file or directory".
std::string fileErrorMessage(const std::string &action, const std::string &path, int err);

} // namespace grix
