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
Result<std::string> readFile(const std::string &path);
Status writeFileAtomic(const std::string &path, std::string_view bytes);
bool fileExists(const std::string &path);

// The message the program shows for a failed file operation: the system's
// error text with the path, e.g. "无法打开文件 /x/y.lib: No such file or directory".
std::string fileErrorMessage(const std::string &action, const std::string &path, int err);

} // namespace grix
