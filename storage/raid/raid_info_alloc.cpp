// A new zero-filled array record. Returns it, or NULL with 0x0200.
#include <cstdlib>

#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" RAID_INFO *ZUVORAIDInfoAlloc(void)
{
    auto *pInfo = static_cast<RAID_INFO *>(std::calloc(1, sizeof(RAID_INFO)));
    if (pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
    }
    return pInfo;
}
