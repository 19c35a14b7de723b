// Unpacks a cache value of cbValue bytes into the caller's record block, reusing and growing it. The cache
// files are world-writable, so the value is checked whole before the block is touched: its length word,
// cbSize, every offset and the NUL that ends the string area. Returns 0; -1 with 0x0D00, 0x4000 (damaged
// value) or 0x0200.
#include <syslog.h>

#include "core/internal.h"
#include "shares/share/share_internal.h"
#include "zuvocore/str.h"

using namespace zuvo::shares::share;

int ZUVOShareDBUnPackEx(const void *pValue, size_t cbValue, ZUVOSHARE **ppShare)
{
    if (pValue == nullptr || ppShare == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const auto *value = static_cast<const unsigned char *>(pValue);
    if (cbValue < kPackedStrings + 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return -1;
    }
    const size_t cbLength = GetWord(value, kOffLength);
    const size_t cbPackedSize = GetWord(value, kOffSize);
    // cbSize ends the strings: at least one byte (the shared NUL), within the value.
    if (cbLength < kPackedStrings + 1 || cbLength > cbValue || cbLength > INT32_MAX - kHostHeader ||
        cbPackedSize < kPackedHeader + 1 || cbPackedSize > cbLength - 4 || value[4 + cbPackedSize - 1] != '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return -1;
    }
    uint32_t offsets[kStringFields];
    for (int i = 0; i < kStringFields; ++i) {
        offsets[i] = GetWord(value, kOffName + 4 * static_cast<size_t>(i));
        if (offsets[i] < kPackedHeader || offsets[i] >= cbPackedSize) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
            return -1;
        }
    }
    const size_t cbStrings = cbLength - kPackedStrings;
    const size_t cbNeed = kHostHeader + cbStrings;
    void *block = *ppShare;
    size_t cbBlock = block != nullptr ? static_cast<size_t>((*ppShare)->cbAlloc) : 0;
    if (ZUVLCCheckAndRealloc(&block, &cbBlock, cbNeed) != 0) {
        *ppShare = static_cast<ZUVOSHARE *>(block);
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCCheckAndRealloc failed. zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    auto *share = static_cast<ZUVOSHARE *>(block);
    char *base = static_cast<char *>(block);
    std::memcpy(base + kHostHeader, value + kPackedStrings, cbStrings);
    for (int i = 0; i < kStringFields; ++i) {
        *StringField(share, i) = base + kHostHeader + (offsets[i] - kPackedHeader);
    }
    share->fType = static_cast<int32_t>(GetWord(value, kOffType));
    share->fBrowseable = static_cast<int32_t>(GetWord(value, kOffBrowseable));
    share->ftpFlags = static_cast<int32_t>(GetWord(value, kOffFtpFlags));
    share->flags = GetWord(value, kOffFlags);
    share->cbAlloc = static_cast<int32_t>(cbBlock);
    share->cbSize = static_cast<int32_t>(cbPackedSize - kPackedHeader + kHostHeader);
    share->lenEncKey = static_cast<int32_t>(GetWord(value, kOffEncKey));
    *ppShare = share;
    return 0;
}
