#include <cstdlib>

#include "shares/eastream/eastream_internal.h"

// Frees the names, the table and the handle, releasing its lock when one is held. The descriptor is neither
// flushed nor closed. Returns 0; -1 (0x0D00 for NULL, or the unlock failed; the handle is freed anyway).
extern "C" int ZUVOEASClose(ZUVOEASTREAM *pStream)
{
    if (pStream == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int rc = 0;
    if (pStream->lockType != ZUVO_EAS_UNLOCK && ZUVOEASLockSet(pStream, ZUVO_EAS_UNLOCK) != 0) {
        rc = -1;
    }
    zuvo::shares::eastream::FreeEntries(pStream);
    std::free(pStream);
    return rc;
}
