/*
 * Stores and checks the two management passphrases as libsodium Argon2 hash strings, kept under
 * the keys ADMIN and DISPLAY of the MANAGE section of a profile file. setPassphrase validates the
 * secret first, then hashes it with libsodium's interactive costs and writes it under its own key.
 * checkPassphrase reads both keys and takes the file as damaged when a stored hash asks for costs
 * beyond the header's limits. Only after that does it run the verifier, administrator hash first.
 * Both entry points call sodium_init themselves before any hashing or verifying.
 */
#include "core/app/Passphrase.h"

#include "core/io/Profile.h"

#include <sodium.h>

#include <optional>

namespace grix {

namespace {
constexpr const char *kSection = "MANAGE";

const char *keyOf(PassphraseKind kind) { return kind == PassphraseKind::Administrator ? "ADMIN" : "DISPLAY"; }

// The decimal value after `name` ("m=", "t=", "p=") in the parameter part of
// an Argon2 hash; nothing when it is missing or absurdly long.
std::optional<unsigned long long> hashParameter(std::string_view hash, std::string_view name) {
    std::size_t at = hash.find(name);
    // A match counts only at the start or right after '$' or ','. In
    // $argon2id$v=19$m=65536,t=2,p=1$... the m= follows '$' and the t= follows ','. Only the first
    // occurrence is tried.
    if (at == std::string_view::npos || (at > 0 && hash[at - 1] != '$' && hash[at - 1] != ','))
        return std::nullopt;
    unsigned long long value = 0;
    std::size_t i = at + name.size(), digits = 0;
    // At most 19 digits are taken, which always fits in 64 bits; a 20th digit gives nothing.
    for (; i < hash.size() && hash[i] >= '0' && hash[i] <= '9'; ++i, ++digits) {
        if (digits >= 19)
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long long>(hash[i] - '0');
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

bool matches(const std::string &hash, std::string_view entered) {
    // An empty key never matches. A string of STRBYTES or more cannot be NUL-terminated within
    // libsodium's limit, so it never reaches the verifier.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), entered.data(), entered.size()) == 0;
}

// Counts UTF-8 characters; a byte string that is not UTF-8 counts bytes.
std::size_t characterCount(std::string_view s) {
    std::size_t n = 0;
    // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) are counted. Two three-byte
    // Chinese characters followed by abc count 5.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}
} // namespace

bool hashCostsOutOfRange(std::string_view hash) {
    if (!hash.starts_with("$argon2"))
        return false; // not a hash at all: it never matches
    auto memory = hashParameter(hash, "m=");
    auto passes = hashParameter(hash, "t=");
    auto lanes = hashParameter(hash, "p=");
    // libsodium's interactive hashes (m=65536, t=2, p=1) pass. A missing parameter, zero passes or
    // any lane count but 1 is out of range. An empty, unset key is never out of range.
    return !memory || !passes || !lanes || *memory > kMaxHashMemoryKiB || *passes < 1 || *passes > kMaxHashPasses ||
           *lanes != 1;
}

std::string passphrasePath(const std::string &programDir) { return programDir + "GRIX.key"; }

Status validatePassphrase(PassphraseKind kind, std::string_view secret) {
    if (kind == PassphraseKind::Administrator) {
        if (characterCount(secret) != 7)
            return Status::failure("管理员口令须为7个字符");
        // Bytes from 0x80 up pass this test, so non-ASCII characters are allowed.
        for (unsigned char c : secret)
            if (c < 0x20 || c == 0x7F)
                return Status::failure("口令中不能含有控制字符");
        return Status::success();
    }
    // The display passphrase is measured in bytes, but since only ASCII digits pass, bytes and
    // characters agree.
    if (secret.size() != 6)
        return Status::failure("显示器口令须为6位数字");
    for (char c : secret)
        if (c < '0' || c > '9')
            return Status::failure("显示器口令须为6位数字");
    return Status::success();
}

Status setPassphrase(const std::string &path, PassphraseKind kind, std::string_view secret) {
    if (Status valid = validatePassphrase(kind, secret); !valid)
        return valid;
    if (sodium_init() < 0)
        return Status::failure("无法初始化加密库");
    char hash[crypto_pwhash_STRBYTES];
    // crypto_pwhash_str writes a NUL-terminated string with its own random salt, so the same
    // secret stored twice gives different hashes.
    if (crypto_pwhash_str(hash, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return Status::failure("内存不足,无法计算口令散列");
    // Hashes are still worth guessing against: only the owner reads the file.
    return ProfileFile(path, FileAccess::Private).writeString(kSection, keyOf(kind), hash);
}

bool passphrasesSet(const std::string &path) {
    ProfileFile file(path);
    return !file.readString(kSection, keyOf(PassphraseKind::Administrator)).empty() ||
           !file.readString(kSection, keyOf(PassphraseKind::Display)).empty();
}

AccessLevel checkPassphrase(const std::string &path, std::string_view entered) {
    if (sodium_init() < 0)
        return AccessLevel::Wrong;
    ProfileFile file(path);
    const std::string admin = file.readString(kSection, keyOf(PassphraseKind::Administrator));
    const std::string display = file.readString(kSection, keyOf(PassphraseKind::Display));
    if (admin.empty() && display.empty())
        return AccessLevel::NotSet;
    // The cost check comes before any verification, so a damaged entry never keeps the verifier
    // busy. A bad entry under either key makes the result Damaged even when the other key would
    // match.
    if (hashCostsOutOfRange(admin) || hashCostsOutOfRange(display))
        return AccessLevel::Damaged;
    // If one secret matches both hashes, the result is Administrator.
    if (matches(admin, entered))
        return AccessLevel::Administrator;
    if (matches(display, entered))
        return AccessLevel::Display;
    return AccessLevel::Wrong;
}

} // namespace grix
