// Puts a member at the head of a member list. Returns 0, or -1 with 0x0D00.
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDDiskListPush(RAID_DISK **ppList, RAID_DISK *pDisk)
{
    if (ppList == nullptr || pDisk == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    pDisk->next = *ppList;
    *ppList = pDisk;
    return 0;
}
