#pragma once
// What a file was when the program last read or wrote it (size, time of the
// last change, a checksum of its bytes), so that a change made by another
// program since is noticed before it is overwritten.
#include <cstdint>
#include <string>

namespace grix {

struct FileStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t checksum = 0;
};

// The stamp of the file as it is now (`exists` false when it cannot be read).
FileStamp stampFile(const std::string &path);

// Whether the file's bytes are no longer those of `known`: another size, or
// another time and another checksum (a file only touched has not changed).
bool changedSince(const FileStamp &known, const std::string &path);

} // namespace grix
