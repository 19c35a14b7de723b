// Tells whether a share is the root of a USB volume ("/volumeUSB1/usbshare1-1"). Returns 1 or 0 (also for
// NULL or a failed lookup).
#include "core/internal.h"
#include "shares/sharedb/sharedb_internal.h"
#include "zuvoshares/share_lookup.h"

int ShareIsOnUsbVolume(const char *szShareName)
{
    if (szShareName == nullptr) {
        return 0;
    }
    ZUVOSHARE *share = nullptr;
    const int r = ZUVOShareGet(szShareName, &share);
    zuvo::core::UniqueMalloc<ZUVOSHARE> holder(share);
    return r == 0 && zuvo::shares::sharedb::PathIsUsbShare(share->szPath) ? 1 : 0;
}
