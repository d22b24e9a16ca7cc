/*
 * Reads and writes the index file style.lib and the three per-kind libraries. Counts live only in
 * style.lib, so every library read first takes a count, from style.lib or from the caller, and
 * parses exactly that many length-prefixed records, ignoring any bytes after them. Appends and
 * index writes go through writeFileAtomic; replace and delete write temp.lib and rename it over
 * the library. Of the functions that change a library, only deleteStyleAndDescription also
 * rewrites style.lib. It prepares both new files before committing either.
 */
#include "core/styles/StyleLibrary.h"

#include "core/io/Bytes.h"
#include "core/io/Files.h"
#include "core/styles/StyleBrowsing.h"
#include "core/styles/StyleRecord.h"

#include <cerrno>
#include <cstdio>

namespace grix {

namespace {

// An empty directory gives the bare file name, which is relative to the working directory.
std::string inDir(const std::string &dir, const char *name) { return dir.empty() ? name : dir + "/" + name; }

struct KindInfo {
    char letter;
    const char *file;
    const char *caption;
};

// The rows are indexed by the enum value, so their order must follow StyleKind.
constexpr KindInfo kKindInfo[kStyleKindCount] = {
    {'L', "lamp.lib", "指示灯"},
    {'H', "funckey.lib", "功能按键"},
    {'U', "user.lib", "自定义"},
};

bool validKindIndex(StyleKind kind) { return static_cast<int>(kind) >= 0 && static_cast<int>(kind) < kStyleKindCount; }

// An invalid kind yields '?' and empty names, which is why the functions that open files check
// validKindIndex first.
const KindInfo &kindInfo(StyleKind kind) {
    static constexpr KindInfo kNone{'?', "", ""};
    return validKindIndex(kind) ? kKindInfo[static_cast<int>(kind)] : kNone;
}

Status checkRecord(std::string_view record) {
    auto parsed = parseStyleRecord(record);
    return parsed ? Status::success() : parsed.status();
}

// Reads the kind's count from style.lib and the library bytes.
struct LoadedLibrary {
    int count = 0;
    std::vector<std::string> records;
};

// Exactly `count` records are parsed; any bytes after them are ignored.
Result<LoadedLibrary> loadLibrary(const std::string &dir, StyleKind kind, int count) {
    auto data = readFile(inDir(dir, styleLibraryFileName(kind)));
    if (!data)
        return data.status();
    auto records = parseStyleLibrary(*data, count, styleLibraryFileName(kind));
    if (!records)
        return records.status();
    return LoadedLibrary{count, std::move(*records)};
}

// Writes the new library to temp.lib and renames it over the old one.
Status rewriteLibrary(const std::string &dir, StyleKind kind, const std::vector<std::string> &records) {
    // If writing fails, the scratch file is removed so no partial temp.lib remains.
    const std::string scratch = inDir(dir, kStyleScratchFileName);
    const std::string target = inDir(dir, styleLibraryFileName(kind));
    if (Status written = writeFileAtomic(scratch, formatStyleLibrary(records)); !written) {
        std::remove(scratch.c_str());
        return written;
    }
    // Renamed over the file the library path names: a linked library keeps its link.
    return commitReplacement(scratch, target);
}

// The count comes from the caller, not from style.lib. It may be at most 999, and the index must
// lie below it.
Result<LoadedLibrary> loadForRewrite(const std::string &dir, StyleKind kind, int count, int index) {
    if (!validKindIndex(kind))
        return Result<LoadedLibrary>::failure("样式类别无效。");
    if (count < 0 || count > kMaxStylesPerKind || index < 0 || index >= count)
        return Result<LoadedLibrary>::failure("样式编号超出范围。");
    return loadLibrary(dir, kind, count);
}

} // namespace

char styleLetter(StyleKind kind) { return kindInfo(kind).letter; }

const char *styleLibraryFileName(StyleKind kind) { return kindInfo(kind).file; }

const char *styleKindCaption(StyleKind kind) { return kindInfo(kind).caption; }

std::optional<StyleKind> styleKindFromLetter(char letter) {
    for (StyleKind kind : kStyleKinds)
        if (styleLetter(kind) == letter)
            return kind;
    return std::nullopt;
}

std::string styleReference(StyleKind kind, int index) {
    char text[8];
    // For example, Custom and 42 give "U0042". The % 10000 keeps the number to four digits, so
    // letter, digits and terminator fit in the buffer.
    std::snprintf(text, sizeof text, "%c%04d", styleLetter(kind), index % 10000);
    return text;
}

// "H0998" gives FunctionKey 998, while "H0999", "h0001" and "L001" are refused.
std::optional<StyleRef> parseStyleReference(std::string_view text) {
    if (text.size() != 5)
        return std::nullopt;
    auto kind = styleKindFromLetter(text[0]);
    if (!kind)
        return std::nullopt;
    int index = 0;
    for (char c : text.substr(1)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        index = index * 10 + (c - '0');
    }
    if (index >= kMaxStylesPerKind)
        return std::nullopt;
    return StyleRef{*kind, index};
}

// All three counts come first, each from 0 to 999. They are followed by the descriptions kind by
// kind in enum order; bytes after the last one are ignored.
Result<StyleIndex> parseStyleIndex(std::string_view data) {
    ByteReader in(data);
    std::array<std::int32_t, kStyleKindCount> counts{};
    for (auto &count : counts) {
        auto value = in.i32();
        if (!value)
            return Result<StyleIndex>::failure("style.lib 已损坏：文件过短。");
        if (*value < 0 || *value > kMaxStylesPerKind)
            return Result<StyleIndex>::failure("style.lib 已损坏：样式个数超出范围。");
        count = *value;
    }
    StyleIndex index;
    for (int k = 0; k < kStyleKindCount; ++k) {
        for (int i = 0; i < counts[k]; ++i) {
            auto text = readLengthPrefixed(in);
            if (!text)
                return Result<StyleIndex>::failure("style.lib 已损坏：样式描述不完整。");
            index.descriptions[k].push_back(std::move(*text));
        }
    }
    return index;
}

// Uses the same layout as parseStyleIndex: three counts, then every description.
std::string formatStyleIndex(const StyleIndex &index) {
    std::string out;
    for (const auto &list : index.descriptions)
        appendI32(out, static_cast<std::int32_t>(list.size()));
    for (const auto &list : index.descriptions)
        for (const std::string &text : list)
            appendLengthPrefixed(out, text);
    return out;
}

Result<StyleIndex> readStyleIndex(const std::string &dir) {
    auto data = readFile(inDir(dir, kStyleIndexFileName));
    if (!data)
        return data.status();
    return parseStyleIndex(*data);
}

// Every list is checked before anything is written, so a refusal leaves style.lib untouched.
Status writeStyleIndex(const std::string &dir, const StyleIndex &index) {
    for (const auto &list : index.descriptions) {
        if (list.size() > static_cast<std::size_t>(kMaxStylesPerKind))
            return Status::failure("每类样式不得多于999个。");
        for (const std::string &text : list)
            if (text.size() > kMaxStyleDescription)
                return Status::failure("样式描述不得超过65字节。");
    }
    return writeFileAtomic(inDir(dir, kStyleIndexFileName), formatStyleIndex(index));
}

std::string formatStyleLibrary(const std::vector<std::string> &records) {
    std::string out;
    for (const std::string &record : records)
        appendLengthPrefixed(out, record);
    return out;
}

// The failure message reports `i`, the number of records actually found.
Result<std::vector<std::string>> parseStyleLibrary(std::string_view data, int count, const std::string &name) {
    ByteReader in(data);
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i) {
        auto record = readLengthPrefixed(in);
        if (!record)
            return Result<std::vector<std::string>>::failure(name + " 已损坏：style.lib 记有 " + std::to_string(count) +
                                                             " 个样式，文件中只有 " + std::to_string(i) + " 个。");
        records.push_back(std::move(*record));
    }
    return records;
}

// An index outside the count is not an error and returns an empty text. Only index + 1 records are
// parsed, so a library cut short after the wanted record still reads.
Result<std::string> readStyle(const std::string &dir, StyleKind kind, int index) {
    if (!validKindIndex(kind))
        return Result<std::string>::failure("样式类别无效。");
    auto styleIndex = readStyleIndex(dir);
    if (!styleIndex)
        return styleIndex.status();
    const int count = styleIndex->count(kind);
    if (index < 0 || index >= count)
        return std::string();
    auto data = readFile(inDir(dir, styleLibraryFileName(kind)));
    if (!data)
        return data.status();
    // Only the records up to the wanted one are read.
    auto records = parseStyleLibrary(*data, index + 1, styleLibraryFileName(kind));
    if (!records)
        return Result<std::string>::failure(std::string(styleLibraryFileName(kind)) + " 已损坏：style.lib 记有 " +
                                            std::to_string(count) + " 个样式，文件中不足 " + std::to_string(index + 1) +
                                            " 个。");
    return std::move(records->back());
}

Result<std::vector<std::string>> readStyles(const std::string &dir, StyleKind kind) {
    if (!validKindIndex(kind))
        return Result<std::vector<std::string>>::failure("样式类别无效。");
    auto styleIndex = readStyleIndex(dir);
    if (!styleIndex)
        return styleIndex.status();
    auto loaded = loadLibrary(dir, kind, styleIndex->count(kind));
    if (!loaded)
        return loaded.status();
    return std::move(loaded->records);
}

// The library is rewritten directly, not through temp.lib, and style.lib is left for the caller to
// raise.
Status appendStyle(const std::string &dir, StyleKind kind, std::string_view record) {
    if (!validKindIndex(kind))
        return Status::failure("样式类别无效。");
    if (Status ok = checkRecord(record); !ok)
        return ok;
    auto styleIndex = readStyleIndex(dir);
    if (!styleIndex)
        return styleIndex.status();
    const int count = styleIndex->count(kind);
    if (count >= kMaxStylesPerKind)
        return Status::failure("每类样式不得多于999个。");
    // The new style must get the number `count`: it goes right after the
    // counted records, even when something stray follows them in the file.
    auto loaded = loadLibrary(dir, kind, count);
    if (!loaded)
        return loaded.status();
    loaded->records.emplace_back(record);
    return writeFileAtomic(inDir(dir, styleLibraryFileName(kind)), formatStyleLibrary(loaded->records));
}

Status replaceStyle(const std::string &dir, StyleKind kind, int count, int index, std::string_view record) {
    // The record is validated before any file is read.
    if (Status ok = checkRecord(record); !ok)
        return ok;
    auto loaded = loadForRewrite(dir, kind, count, index);
    if (!loaded)
        return loaded.status();
    loaded->records[static_cast<std::size_t>(index)] = std::string(record);
    return rewriteLibrary(dir, kind, loaded->records);
}

Status deleteStyle(const std::string &dir, StyleKind kind, int count, int index) {
    auto loaded = loadForRewrite(dir, kind, count, index);
    if (!loaded)
        return loaded.status();
    loaded->records.erase(loaded->records.begin() + index);
    return rewriteLibrary(dir, kind, loaded->records);
}

// Uses the caller's counts, not those in style.lib.
Status deleteStyleAndDescription(const std::string &dir, StyleKind kind, StyleIndex &styleIndex, int index) {
    if (!validKindIndex(kind))
        return Status::failure("样式类别无效。");
    const std::string libraryPath = inDir(dir, styleLibraryFileName(kind));
    const std::string indexPath = inDir(dir, kStyleIndexFileName);
    // The old library bytes are kept so they can be written back if style.lib cannot be replaced.
    auto oldBytes = readFile(libraryPath);
    if (!oldBytes)
        return oldBytes.status();
    auto loaded = loadForRewrite(dir, kind, styleIndex.count(kind), index);
    if (!loaded)
        return loaded.status();
    loaded->records.erase(loaded->records.begin() + index);
    // Works on a copy, so the caller's index stays as it was unless every step succeeds.
    StyleIndex shorter = styleIndex;
    removeStyleDescription(shorter, kind, index);

    // Both new files are written in full first; only then are they swapped
    // in, the library first. When style.lib cannot follow, the old library
    // goes back.
    auto library = prepareReplacement(libraryPath, formatStyleLibrary(loaded->records));
    if (!library)
        return library.status();
    auto indexFile = prepareReplacement(indexPath, formatStyleIndex(shorter));
    if (!indexFile) {
        // Dropping the prepared library leaves both files as they were.
        discardReplacement(*library);
        return indexFile.status();
    }
    if (Status st = commitReplacement(*library, libraryPath); !st) {
        discardReplacement(*indexFile);
        return st;
    }
    if (Status st = commitReplacement(*indexFile, indexPath); !st) {
        // style.lib was not replaced, so the old library is written back to keep it matching the
        // old counts.
        if (Status back = writeFileAtomic(libraryPath, *oldBytes); !back)
            return Status::failure(st.message() + "\n" + back.message() + "\n" + libraryPath +
                                   " 已删去该样式, 但 style.lib 未能更新。");
        return Status::failure(st.message() + "\n样式未删除。");
    }
    // The caller's index is updated only once both files are in place.
    styleIndex = std::move(shorter);
    return Status::success();
}

} // namespace grix
