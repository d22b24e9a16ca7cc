#pragma once
// Whole-file reading and atomic replacement. Every file the program writes
// goes through writeFileAtomic: a temporary file in the same folder, flushed
// to disk, then renamed over the old one, so a crash or a full disk leaves the
// old file or the new one, never a torn one.
#include "core/Result.h"

#include <memory>
#include <string>
#include <string_view>

namespace grix {

// A whole file in a buffer that is not cleared before the read fills it.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};
Result<FileBytes> readFileBytes(const std::string &path);

// Who may read a written file: Shared keeps the permissions of the file it
// replaces (0666 less the umask for a new one); Private files (secrets) are
// always owner-only, 0600, from the moment their bytes exist.
enum class FileAccess { Shared, Private };

Result<std::string> readFile(const std::string &path);
Status writeFileAtomic(const std::string &path, std::string_view bytes, FileAccess access = FileAccess::Shared);
bool fileExists(const std::string &path);

// The two halves of writeFileAtomic, for a change that spans several files:
// prepare writes and flushes the bytes to a new temporary file beside `path`
// and returns its name; commit renames it over `path` (and removes it when
// that fails); discard removes a prepared file that is not wanted.
Result<std::string> prepareReplacement(const std::string &path, std::string_view bytes,
                                       FileAccess access = FileAccess::Shared);
Status commitReplacement(const std::string &prepared, const std::string &path);
void discardReplacement(const std::string &prepared);

// The message the program shows for a failed file operation: the system's
// error text with the path, e.g. "无法打开文件 /x/y.lib: No such file or directory".
std::string fileErrorMessage(const std::string &action, const std::string &path, int err);

} // namespace grix
