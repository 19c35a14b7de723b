// The arrays of a list read again from the kernel, each keeping the listed UUID; arrays that cannot be read
// are left out. Returns the new list, NULL when none was read.
#include "storage/space/space_internal.h"

namespace zuvo::storage::detail {

RAID_INFO_LIST *SpaceRAIDListRefresh(const RAID_INFO_LIST *pList)
{
    RAID_INFO_LIST *pNew = nullptr;
    for (const RAID_INFO_LIST *n = pList; n != nullptr; n = n->next) {
        if (n->pInfo == nullptr) {
            continue;
        }
        RAID_INFO *pInfo = nullptr;
        if (ZUVORAIDInfoGet(n->pInfo->szPath, &pInfo) <= 0 || pInfo == nullptr) {
            continue;
        }
        SpaceFieldCopy(pInfo->szUUID, n->pInfo->szUUID);
        if (ZUVORAIDListPush(&pNew, pInfo) != 0) {
            ZUVORAIDInfoFree(pInfo);
        }
    }
    return pNew;
}

}  // namespace zuvo::storage::detail
