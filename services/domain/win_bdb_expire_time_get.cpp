// Reads the expiry record "#ZUVO@EXPIRE@TIME" of a cache file; its value begins with a 32-bit time. Returns
// 0 with the value in *ppValue (released with ZUVLCBdbFree); -1 (0x0D00, or the read's code).
#include "core/internal.h"
#include "zuvoservices/domain.h"

int ZUVOWinBdbExpireTimeGet(ZUVLBDB *pDb, void **ppValue)
{
    if (pDb == nullptr || ppValue == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    static const char kKey[] = "#ZUVO@EXPIRE@TIME";
    size_t cb = 0;
    return ZUVLCBdbGet(pDb, kKey, sizeof kKey - 1, ppValue, &cb) == 0 ? 0 : -1;
}
