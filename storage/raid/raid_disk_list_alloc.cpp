// A new zero-filled member record. Returns it, or NULL with 0x0200.
#include <cstdlib>

#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" RAID_DISK *ZUVORAIDDiskListAlloc(void)
{
    auto *pDisk = static_cast<RAID_DISK *>(std::calloc(1, sizeof(RAID_DISK)));
    if (pDisk == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
    }
    return pDisk;
}
