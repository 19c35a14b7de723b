// Key derivation, table building and the byte transform of the keyed substitution engine.
#include <crypt.h>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>

#include "core/crypt/crypt_internal.h"
#include "core/internal.h"
#include "zuvocore/file.h"

namespace zuvo::core::crypt {
namespace {

// A small deterministic generator (splitmix64): the tables only have to follow from the key.
struct Generator {
    uint64_t state;
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
};

void Shuffle(Generator &gen, uint8_t *values, unsigned n)
{
    for (unsigned i = n - 1; i > 0; --i) {
        unsigned j = gen.Below(i + 1);
        std::swap(values[i], values[j]);
    }
}

// The phrase of the setting, or the shipped default when the appliance has none. Reading goes through the
// key=value reader only when the file exists, so that an appliance without the file logs nothing.
void ReadPhrase(const char *settingKey, const char *defaultPhrase, char *phrase, size_t cbPhrase)
{
    std::snprintf(phrase, cbPhrase, "%s", defaultPhrase);
    struct stat st;
    if (::stat(kKeySettingsFile, &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    int saved = ZUVLCErrGet();
    const char *savedFile = ZUVLCErrGetFile();
    int savedLine = ZUVLCErrGetLine();
    char value[256] = {};
    if (ZUVLCFileGetKeyValue(kKeySettingsFile, settingKey, value, sizeof value, 0) > 1) {
        std::snprintf(phrase, cbPhrase, "%s", value);
    }
    // A missing setting is the normal case and must not disturb the caller's error record.
    ZUVLCErrSetEx(saved, savedFile, savedLine);
    explicit_bzero(value, sizeof value);
}

} // namespace

bool BuildTables(const char *settingKey, const char *defaultPhrase, const char *salt, bool keepZero, Tables *pTables)
{
    char phrase[256];
    ReadPhrase(settingKey, defaultPhrase, phrase, sizeof phrase);
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof *data);
    const char *derived = crypt_r(phrase, salt, data.get());
    explicit_bzero(phrase, sizeof phrase);
    if (derived == nullptr || std::strlen(derived) != 13 || derived[0] == '*') {
        zuvo::platform::Log(LOG_ERR, "%s:%d the cipher key could not be derived", __FILE_NAME__, __LINE__);
        explicit_bzero(data.get(), sizeof *data);
        return false;
    }
    // FNV-1a of the 13 characters seeds the generator.
    uint64_t seed = 0xCBF29CE484222325ULL;
    for (int i = 0; i < 13; ++i) {
        seed = (seed ^ static_cast<uint8_t>(derived[i])) * 0x100000001B3ULL;
    }
    explicit_bzero(data.get(), sizeof *data);

    Generator gen{seed};
    const unsigned n = keepZero ? 255 : 256;
    Tables t;
    t.keepZero = keepZero;
    for (unsigned i = 0; i < n; ++i) {
        t.perm[i] = static_cast<uint8_t>(i);
    }
    Shuffle(gen, t.perm.data(), n);
    for (unsigned i = 0; i < n; ++i) {
        t.inverse[t.perm[i]] = static_cast<uint8_t>(i);
    }
    std::array<uint8_t, 256> order{};
    for (unsigned i = 0; i < n; ++i) {
        order[i] = static_cast<uint8_t>(i);
    }
    Shuffle(gen, order.data(), n);
    // Consecutive values of the shuffled order are paired; with 255 values the last one pairs with itself.
    for (unsigned i = 0; i + 1 < n; i += 2) {
        t.pair[order[i]] = order[i + 1];
        t.pair[order[i + 1]] = order[i];
    }
    if (n % 2 != 0) {
        t.pair[order[n - 1]] = order[n - 1];
    }
    *pTables = t;
    seed = 0;
    return true;
}

namespace {

// The transform over kModulus byte values, a constant so that the three reductions of every byte cost no
// division: the cached databases look up values by the ten thousand.
template <unsigned kModulus> void TransformOver(const Tables &tables, const uint8_t *in, uint8_t *out, size_t n)
{
    constexpr bool kKeepZero = kModulus == 255;
    constexpr unsigned kBase = kKeepZero ? 1 : 0;
    unsigned first = 0;  // runs through 0-255
    unsigned second = 0; // advances each time the first wraps
    for (size_t i = 0; i < n; ++i) {
        const uint8_t byte = in[i];
        if (kKeepZero && byte == 0) {
            out[i] = 0;
        } else {
            const unsigned k = (first + tables.perm[second % kModulus]) % kModulus;
            const unsigned v = byte - kBase;
            const unsigned paired = tables.pair[(tables.perm[v] + k) % kModulus];
            out[i] = static_cast<uint8_t>(tables.inverse[(paired + kModulus - k) % kModulus] + kBase);
        }
        if (++first == 256) {
            first = 0;
            second = (second + 1) & 0xFF;
        }
    }
}

} // namespace

void Transform(const Tables &tables, const uint8_t *in, uint8_t *out, size_t n)
{
    if (tables.keepZero) {
        TransformOver<255>(tables, in, out, n);
    } else {
        TransformOver<256>(tables, in, out, n);
    }
}

} // namespace zuvo::core::crypt
