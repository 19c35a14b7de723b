// Packs a share record into its cache value (see share_internal.h for the layout). Returns the new value,
// freed with ZUVOShareFree, or NULL with 0x0D00 or 0x0200.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <syslog.h>

#include "core/internal.h"
#include "shares/share/share_internal.h"

using namespace zuvo::shares::share;

namespace {

// The header words of a value whose string area holds cbStrings bytes, cbUsed of them the record's.
void PutHeader(unsigned char *value, const uint32_t (&offsets)[kStringFields], const ZUVOSHARE &fields,
               size_t cbStrings, size_t cbUsed)
{
    PutWord(value, 0, 0);
    for (int i = 0; i < kStringFields; ++i) {
        PutWord(value, kOffName + 4 * static_cast<size_t>(i), offsets[i]);
    }
    PutWord(value, kOffType, static_cast<uint32_t>(fields.fType));
    PutWord(value, kOffBrowseable, static_cast<uint32_t>(fields.fBrowseable));
    PutWord(value, kOffFtpFlags, static_cast<uint32_t>(fields.ftpFlags));
    PutWord(value, kOffFlags, fields.flags);
    PutWord(value, kOffLength, static_cast<uint32_t>(kPackedStrings + cbStrings));
    PutWord(value, kOffSize, static_cast<uint32_t>(cbUsed + kPackedHeader));
    PutWord(value, kOffEncKey, static_cast<uint32_t>(fields.lenEncKey));
}

} // namespace

void *ZUVOShareDBPack(const ZUVOSHARE *pShare)
{
    // Only a record this library made can be packed: its strings lie in its own string area.
    if (pShare == nullptr || pShare->cbAlloc < static_cast<int32_t>(kHostHeader) + 1 ||
        pShare->cbSize < static_cast<int32_t>(kHostHeader) + 1 || pShare->cbSize > pShare->cbAlloc) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    const char *base = reinterpret_cast<const char *>(pShare);
    const size_t cbStrings = static_cast<size_t>(pShare->cbAlloc) - kHostHeader;
    uint32_t offsets[kStringFields];
    for (int i = 0; i < kStringFields; ++i) {
        const char *s = *StringField(const_cast<ZUVOSHARE *>(pShare), i);
        if (s == nullptr || s < base + kHostHeader || s >= base + pShare->cbSize) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return nullptr;
        }
        offsets[i] = static_cast<uint32_t>(kPackedHeader + static_cast<size_t>(s - base - kHostHeader));
    }
    const size_t cbValue = kPackedStrings + cbStrings;
    auto *value = static_cast<unsigned char *>(std::malloc(cbValue));
    if (value == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d errno=%d/%m, malloc failed.\n", __FILE_NAME__, __LINE__, errno);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // A block reused for a shorter record holds whatever the heap left past cbSize: that is not written
    // into a cache that every user can read.
    const size_t cbUsed = static_cast<size_t>(pShare->cbSize) - kHostHeader;
    PutHeader(value, offsets, *pShare, cbStrings, cbUsed);
    std::memcpy(value + kPackedStrings, base + kHostHeader, cbUsed);
    std::memset(value + kPackedStrings + cbUsed, 0, cbStrings - cbUsed);
    return value;
}

bool zuvo::shares::share::PackTemplate(const ZUVOSHARE &tmpl, std::vector<unsigned char> &value)
{
    const StringArea strings(tmpl);
    const size_t cbStrings = strings.Size();
    if (kHostHeader + cbStrings > INT32_MAX) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return false;
    }
    try {
        value.resize(kPackedStrings + cbStrings);
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return false;
    }
    size_t at[kStringFields];
    strings.Lay(reinterpret_cast<char *>(value.data() + kPackedStrings), at);
    uint32_t offsets[kStringFields];
    for (int i = 0; i < kStringFields; ++i) {
        offsets[i] = static_cast<uint32_t>(kPackedHeader + at[i]);
    }
    PutHeader(value.data(), offsets, tmpl, cbStrings, cbStrings);
    return true;
}
