// Counts the nodes of a list of arrays that hold a record. Returns the count, or -1 with 0x0D00 for NULL.
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDListCount(const RAID_INFO_LIST *pList)
{
    if (pList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int n = 0;
    for (; pList != nullptr; pList = pList->next) {
        n += pList->pInfo != nullptr;
    }
    return n;
}
