#pragma once
// Record-list files (screen.lib, device.lib): a 32-bit little-endian count,
// then that many length-prefixed records.
#include "core/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace grix {

constexpr int kMaxLibraryRecords = 100;

// Parses the bytes of a record-list file. `name` is used in messages. At most
// kMaxLibraryRecords records are used; a file with more keeps the first 100.
// A negative count or a record that runs past the end is refused.
Result<std::vector<std::string>> parseRecordList(std::string_view data, const std::string &name);
std::string formatRecordList(const std::vector<std::string> &records);

Result<std::vector<std::string>> readRecordList(const std::string &path);
// For a caller that will write the whole list back (the management dialogs):
// anything that would not survive the rewrite is refused instead, so a file
// with more than 100 records is refused rather than cut.
Result<std::vector<std::string>> readRecordListForRewrite(const std::string &path);
Status writeRecordList(const std::string &path, const std::vector<std::string> &records);

} // namespace grix
