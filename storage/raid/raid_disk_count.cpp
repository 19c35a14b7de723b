// Counts the members whose state has a bit of mask. Returns the count; 0 with 0x0D00 for a NULL list.
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDDiskCount(const RAID_DISK *pList, int mask)
{
    if (pList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    int n = 0;
    for (; pList != nullptr; pList = pList->next) {
        n += (pList->state & mask) != 0;
    }
    return n;
}
