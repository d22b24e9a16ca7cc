/*
 * Converts record-list files between their bytes and vectors of record strings. A read passes the
 * file through readFile with the record-list size limit, then parseRecordList takes a 32-bit count
 * and that many length-prefixed records through ByteReader. formatRecordList writes the same
 * layout back. readRecordListForRewrite checks the count before parsing, so a list the editor
 * would cut to 100 is refused instead.
 */
#include "core/io/RecordList.h"

#include "core/io/Bytes.h"
#include "core/io/Files.h"

namespace grix {

Result<std::vector<std::string>> parseRecordList(std::string_view data, const std::string &name) {
    using R = Result<std::vector<std::string>>;
    ByteReader in(data);
    auto count = in.i32();
    // This fails when the count itself cannot be read from the start of the data.
    if (!count)
        return R::failure(name + " 已损坏: 文件太短, 没有记录数");
    if (*count < 0)
        return R::failure(name + " 已损坏: 记录数为负 (" + std::to_string(*count) + ")");
    // The count is capped. A count of 250 reads 100 records and ignores the bytes after them, and
    // a count of 0 gives an empty list.
    const int used = *count < kMaxLibraryRecords ? *count : kMaxLibraryRecords;
    std::vector<std::string> records;
    // Because of the cap, the reserve is at most 100, however large the stored count is.
    records.reserve(static_cast<std::size_t>(used));
    for (int i = 0; i < used; ++i) {
        auto record = readLengthPrefixed(in);
        if (!record)
            return R::failure(name + " 已损坏: 第 " + std::to_string(i + 1) + " 条记录超出文件末尾");
        records.push_back(std::move(*record));
    }
    return records;
}

std::string formatRecordList(const std::vector<std::string> &records) {
    std::string out;
    appendI32(out, static_cast<std::int32_t>(records.size()));
    for (const auto &r : records)
        appendLengthPrefixed(out, r);
    return out;
}

Result<std::vector<std::string>> readRecordList(const std::string &path) {
    auto data = readFile(path, kRecordListLimit);
    if (!data)
        return data.status();
    return parseRecordList(*data, path);
}

Result<std::vector<std::string>> readRecordListForRewrite(const std::string &path) {
    auto data = readFile(path, kRecordListLimit);
    if (!data)
        return data.status();
    ByteReader in(*data);
    // A count of exactly 100 passes. A negative or unreadable count falls through to
    // parseRecordList, which gives its own message.
    if (auto count = in.i32(); count && *count > kMaxLibraryRecords)
        return Result<std::vector<std::string>>::failure(path + " 含有 " + std::to_string(*count) + " 条记录, 多于 " +
                                                         std::to_string(kMaxLibraryRecords) + " 条, 无法完整保存");
    return parseRecordList(*data, path);
}

Status writeRecordList(const std::string &path, const std::vector<std::string> &records) {
    return writeFileAtomic(path, formatRecordList(records));
}

} // namespace grix
