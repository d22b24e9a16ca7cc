#pragma once
// Profile (INI) file with the behaviour of the Windows private-profile
// functions: section and key names compare without regard to case, a missing
// file or key yields the caller's default, integers are decimal text, values
// are kept as raw bytes (GBK paths survive), the file is created by the first
// write, and every write rewrites the file atomically.
#include "core/Result.h"
#include "core/io/Files.h"

#include <memory>
#include <string>
#include <string_view>

namespace grix {

class ProfileData {
public:
    ProfileData();
    ~ProfileData();
    ProfileData(ProfileData &&) noexcept;
    ProfileData &operator=(ProfileData &&) noexcept;

    // Parses profile text; malformed lines are skipped as Windows does.
    void parse(std::string_view text);
    std::string format() const;

    std::string getString(std::string_view section, std::string_view key, std::string_view def) const;
    // Leading decimal digits of the value (with an optional sign); def when the
    // key is missing, 0 when it has no digits.
    int getInt(std::string_view section, std::string_view key, int def) const;
    void setString(std::string_view section, std::string_view key, std::string_view value);
    void setInt(std::string_view section, std::string_view key, int value);
    bool hasKey(std::string_view section, std::string_view key) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads and writes one profile file on disk. Every read looks at the file as
// it is now and every write is a read-modify-atomic-write, like the platform
// functions it stands in for.
class ProfileFile {
public:
    explicit ProfileFile(std::string path, FileAccess access = FileAccess::Shared)
        : path_(std::move(path)), access_(access) {}
    const std::string &path() const { return path_; }

    std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    int readInt(std::string_view section, std::string_view key, int def = 0) const;
    Status writeString(std::string_view section, std::string_view key, std::string_view value) const;
    Status writeInt(std::string_view section, std::string_view key, int value) const;

    // The file as it is now, for a caller that writes it back: empty when the
    // file does not exist, a failure when it exists but cannot be read (a
    // rewrite would drop what it holds).
    Result<ProfileData> loadForRewrite() const;

private:
    ProfileData load() const;
    std::string path_;
    FileAccess access_;
};

} // namespace grix
