#pragma once
// The two management passphrases of an installation. They live in their own
// settings file beside the program, only as salted hashes; nothing in the
// program knows their values.
#include "core/Result.h"

#include <string>
#include <string_view>

namespace grix {

enum class PassphraseKind { Administrator, Display };

// Result of comparing an entered passphrase with the stored ones.
enum class AccessLevel {
    Administrator = 0, // all library changes
    Display = 1,       // screen-model keys only
    Wrong,             // matches neither
    NotSet,            // the installation has no management passphrase yet
    Damaged,           // a stored hash asks for costs no hash of ours has: the file is damaged
};

// The costs a stored Argon2 hash may ask for. Ours use libsodium's
// interactive costs (2 passes over 64 MiB); anything far beyond libsodium's
// strongest preset (4 passes over 1 GiB) would keep the verifier busy for
// minutes or exhaust memory, so the file is taken as damaged instead.
inline constexpr unsigned long long kMaxHashPasses = 10;
inline constexpr unsigned long long kMaxHashMemoryKiB = 1ull << 20;
// Whether a stored hash asks for more than the limits above (or for more
// than one lane, which libsodium cannot verify).
bool hashCostsOutOfRange(std::string_view hash);

// "GRIX.key" in the program directory (ends with '/').
std::string passphrasePath(const std::string &programDir);

// The administrator passphrase is 7 characters, the display passphrase 6
// digits; the failure carries the message to show.
Status validatePassphrase(PassphraseKind kind, std::string_view secret);

// Stores the salted hash of `secret` for `kind`, keeping the other one.
Status setPassphrase(const std::string &path, PassphraseKind kind, std::string_view secret);

// Whether any management passphrase is stored in `path`.
bool passphrasesSet(const std::string &path);

// The level `entered` gives: the administrator hash is tried first. The
// comparison is exact, letter case included.
AccessLevel checkPassphrase(const std::string &path, std::string_view entered);

} // namespace grix
