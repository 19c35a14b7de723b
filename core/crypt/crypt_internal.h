// The keyed byte-substitution engine shared by the string cipher and the scrambler of the cache databases.
//
// Method: a byte v at position i becomes inverse[pair[(perm[v] + k) mod N] - k mod N], where perm is a
// permutation, inverse its inverse, pair an involution and k a shift taken from the two position counters.
// Because pair undoes itself, the same pass deciphers what it enciphered. With keepZero the engine works on
// the 255 non-zero byte values only (N = 255) and passes 0 through, so a NUL-free text stays NUL-free and a
// NUL stays a NUL; that lets enciphered passwords travel through every NUL-terminated string of the system.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zuvo::core::crypt {

struct Tables {
    bool keepZero = false;
    std::array<uint8_t, 256> perm{};
    std::array<uint8_t, 256> inverse{};
    std::array<uint8_t, 256> pair{};
};

// Where the appliance keeps the phrases that its tables are derived from (factory defaults).
inline constexpr char kKeySettingsFile[] = "/etc.defaults/zuvoinfo.conf";

// Derives the 13-character key with DES crypt() from the phrase of settingKey in kKeySettingsFile (the
// shipped defaultPhrase when the appliance sets none) and salt, and builds the tables from it. false when
// crypt() cannot derive a key. The phrase and the key never reach a log line.
bool BuildTables(const char *settingKey, const char *defaultPhrase, const char *salt, bool keepZero, Tables *pTables);

// Transforms n bytes of in into out (which may be in); applying it twice gives back the input.
void Transform(const Tables &tables, const uint8_t *in, uint8_t *out, size_t n);

// The tables of the string cipher, built on first use; NULL when they cannot be built.
const Tables *CipherTables();

} // namespace zuvo::core::crypt
