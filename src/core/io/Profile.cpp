/*
 * Keeps a profile file's contents in a SimpleIni object hidden behind ProfileData, and lets
 * ProfileFile read or change one key of the file on disk at a time. Each read calls load, which
 * turns a missing or unreadable file into empty data so the caller's default comes back. Each
 * write calls loadForRewrite, which returns empty data only when the file does not exist and fails
 * on any other read error. It then sets the value and hands format's CRLF text to writeFileAtomic,
 * so every write rewrites the whole file.
 */
#include "core/io/Profile.h"

#include "core/io/Files.h"
#include "core/text/Fields.h"

// Raw bytes: values are GBK and must not be validated as UTF-8.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <cerrno>
#include <sys/stat.h>

namespace grix {

struct ProfileData::Impl {
    // Case-insensitive names, raw bytes, one value per key (the last wins).
    CSimpleIniA ini{false, false, false};
    // SetSpaces(false) makes Save write "key=value" with no spaces around the equals sign.
    Impl() { ini.SetSpaces(false); }
};

ProfileData::ProfileData() : impl_(std::make_unique<Impl>()) {}
ProfileData::~ProfileData() = default;
ProfileData::ProfileData(ProfileData &&) noexcept = default;
ProfileData &ProfileData::operator=(ProfileData &&) noexcept = default;

void ProfileData::parse(std::string_view text) {
    // Reset comes first so a second parse replaces the earlier contents instead of merging keys
    // into them.
    impl_->ini.Reset();
    impl_->ini.LoadData(text.data(), text.size());
}

std::string ProfileData::format() const {
    std::string out;
    // The false argument leaves out the UTF-8 signature, so the output starts with the first
    // section's bytes.
    impl_->ini.Save(out, false);
    // Windows profile files use CRLF line ends.
    std::string crlf;
    crlf.reserve(out.size() + out.size() / 16);
    for (char c : out) {
        // The check on the previous byte keeps an existing "\r\n" from becoming "\r\r\n". For
        // example, "a=1\n" becomes "a=1\r\n", and "a=1\r\n" stays as it is.
        if (c == '\n' && (crlf.empty() || crlf.back() != '\r'))
            crlf.push_back('\r');
        crlf.push_back(c);
    }
    return crlf;
}

std::string ProfileData::getString(std::string_view section, std::string_view key, std::string_view def) const {
    // The nullptr default tells a missing key apart from one whose value is empty. Only a missing
    // key yields def.
    const char *v = impl_->ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
    return v ? std::string(v) : std::string(def);
}

int ProfileData::getInt(std::string_view section, std::string_view key, int def) const {
    const char *v = impl_->ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
    if (!v)
        return def;
    // Once the key exists, def is no longer used: a value with no digits goes through parseDec as
    // it is.
    return static_cast<int>(parseDec(v));
}

bool ProfileData::hasKey(std::string_view section, std::string_view key) const {
    return impl_->ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr) != nullptr;
}

void ProfileData::setString(std::string_view section, std::string_view key, std::string_view value) {
    impl_->ini.SetValue(std::string(section).c_str(), std::string(key).c_str(), std::string(value).c_str());
}

void ProfileData::setInt(std::string_view section, std::string_view key, int value) {
    setString(section, key, std::to_string(value));
}

ProfileData ProfileFile::load() const {
    // A read failure is dropped on purpose. A missing or unreadable file gives empty data, and
    // every lookup then returns its default.
    ProfileData data;
    if (auto text = readFile(path_, kSettingsFileLimit))
        data.parse(*text);
    return data;
}

Result<ProfileData> ProfileFile::loadForRewrite() const {
    ProfileData data;
    struct stat st {};
    // Only ENOENT counts as "no file yet", so the first write creates the file. Any other stat
    // failure falls through to readFile, which reports it.
    if (::stat(path_.c_str(), &st) != 0 && errno == ENOENT)
        return data;
    auto text = readFile(path_, kSettingsFileLimit);
    if (!text)
        return Result<ProfileData>::failure(text.message() + "; 为免丢失其中的设置, 不改写该文件");
    data.parse(*text);
    return data;
}

std::string ProfileFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
    return load().getString(section, key, def);
}

int ProfileFile::readInt(std::string_view section, std::string_view key, int def) const {
    return load().getInt(section, key, def);
}

Status ProfileFile::writeString(std::string_view section, std::string_view key, std::string_view value) const {
    // The file is read again right before each write, so other keys changed on disk since the last
    // call are kept in the rewrite.
    auto data = loadForRewrite();
    if (!data)
        return data.status();
    data->setString(section, key, value);
    return writeFileAtomic(path_, data->format(), access_);
}

Status ProfileFile::writeInt(std::string_view section, std::string_view key, int value) const {
    return writeString(section, key, std::to_string(value));
}

} // namespace grix
