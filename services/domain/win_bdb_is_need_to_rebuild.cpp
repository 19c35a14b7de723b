// Tells whether a cache's domain entries must be refreshed before they are trusted. Returns 1 when the
// expiry record is absent or its time lies more than 300 seconds before now (or after now); 0 when it is
// newer, on another read error, or for a NULL database (0x0D00).
#include <cstdint>
#include <cstring>
#include <ctime>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

int ZUVOWinBdbIsNeedToRebuild(ZUVLBDB *pDb)
{
    if (pDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    // Read here with its size: the cache files are world-writable, and a short value is no time at all.
    static const char kKey[] = "#ZUVO@EXPIRE@TIME";
    void *value = nullptr;
    size_t cb = 0;
    const int r = ZUVLCBdbGet(pDb, kKey, sizeof kKey - 1, &value, &cb);
    zuvo::core::UniqueMalloc<void> holder(value);
    if (r != 0) {
        return ZUVLCErrGet() == ZUVLC_ERR_NOT_FOUND ? 1 : 0;
    }
    if (cb < sizeof(int32_t)) {
        return 1;
    }
    int32_t then = 0;
    std::memcpy(&then, value, sizeof then);
    return zuvo::services::domain::Expired(then, static_cast<long>(std::time(nullptr))) ? 1 : 0;
}
