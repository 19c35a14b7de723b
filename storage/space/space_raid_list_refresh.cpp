// The arrays of a list read again from the kernel, each keeping the listed UUID; arrays that cannot be read,
// or that are not the space's own, are left out. Returns the new list, NULL when none was read. The copy of a
// freshly read list comes out in the order a second reading would give, so that its holders cannot tell one
// from the other.
#include "storage/space/space_internal.h"

namespace zuvo::storage::detail {

namespace {

using zuvo::platform::Log;

// The records that make(n) returns for each node of the list, pushed in list order (NULL: left out).
template <typename Make> RAID_INFO_LIST *RAIDListBuild(const RAID_INFO_LIST *pList, Make &&make)
{
    RAID_INFO_LIST *pNew = nullptr;
    for (const RAID_INFO_LIST *n = pList; n != nullptr; n = n->next) {
        if (n->pInfo == nullptr) {
            continue;
        }
        RAID_INFO *pInfo = make(n->pInfo);
        if (pInfo == nullptr) {
            continue;
        }
        if (ZUVORAIDListPush(&pNew, pInfo) != 0) {
            ZUVORAIDInfoFree(pInfo);
        }
    }
    return pNew;
}

}  // namespace

RAID_INFO_LIST *SpaceRAIDListRefresh(const SPACE_INFO *pMap)
{
    SpaceBlockNames names(pMap);
    return RAIDListBuild(pMap->pRAIDList, [&names, pMap](const RAID_INFO *listed) -> RAID_INFO * {
        RAID_INFO *pInfo = nullptr;
        if (ZUVORAIDInfoGet(listed->szPath, &pInfo) <= 0 || pInfo == nullptr) {
            return nullptr;
        }
        // Another array may run at the recorded path since the space's stopped: listed as the space's, it would
        // be changed by the space's next change and removed by its deletion. It is left out as a stopped one is.
        if (SpaceRecordedArrayOwner(names, listed, pInfo, nullptr) == SpaceArrayOwner::kOther) {
            Log(LOG_DEBUG, "%s:%d RAID [%s] runs under another UUID than the recorded [%s] of %s", __FILE_NAME__,
                __LINE__, listed->szPath, listed->szUUID, pMap->szPath);
            ZUVORAIDInfoFree(pInfo);
            return nullptr;
        }
        // The record keeps the UUID the map names it by, which is what a listing reports; the kernel's may differ
        // after a change cut short (a mirror made again under a new UUID before the map was rewritten). Checks
        // of what runs now (SpaceUUIDRuns, the restore, the deletion's refusal) read the live UUID themselves.
        SpaceFieldCopy(pInfo->szUUID, listed->szUUID);
        return pInfo;
    });
}

RAID_INFO_LIST *SpaceRAIDListCopy(const RAID_INFO_LIST *pList)
{
    return RAIDListBuild(pList, [](const RAID_INFO *listed) -> RAID_INFO * {
        RAID_INFO *pInfo = ZUVORAIDInfoDup(listed);
        if (pInfo == nullptr) {
            return nullptr;
        }
        // The copy turns the members round; the kernel lists them in their own order.
        RAID_DISK *pDisks = nullptr;
        while (pInfo->pDisks != nullptr) {
            RAID_DISK *d = pInfo->pDisks;
            pInfo->pDisks = d->next;
            d->next = pDisks;
            pDisks = d;
        }
        pInfo->pDisks = pDisks;
        return pInfo;
    });
}

}  // namespace zuvo::storage::detail
