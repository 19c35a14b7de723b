// Lists the spaces that match a filter, merging the space map, the live arrays and volume groups, the build
// files of running builders and the layer status file. Returns the number listed with the list stored (the
// head must be NULL on entry), 0 when none, -1 when the map or the build files cannot be read or for a bad
// argument (nothing stored). A single record that cannot be derived only goes missing.
//
// The LVs of one pool share one copy of the pool's volume group and arrays. Both counts read 0 for one
// holder and are freed below 2, so each further holder makes them one more than the holders before it.
#include <cstring>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "storage/fs/fs_enum_scope.h"
#include "storage/space/space_internal.h"
#include "storage/vspace/vspace_internal.h"
#include "zuvocore/info.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/fs_util.h"

namespace {

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

// Appends a record to the list whose last record is *ppTail (NULL: empty).
void Append(SPACE_INFO **ppHead, SPACE_INFO **ppTail, SPACE_INFO *p)
{
    // Cleared because p may come out of another chain, as in Overlay, and its old successor must
    // not follow it into this list.
    p->pNext = nullptr;
    if (*ppTail == nullptr) {
        *ppHead = p;
    } else {
        (*ppTail)->pNext = p;
    }
    *ppTail = p;
}

// The LVs of pool P, then P itself, as the filter takes them.
void ListPool(SPACE_INFO *P, const SPACE_FILTER *pFilter, SPACE_INFO **ppHead, SPACE_INFO **ppTail)
{
    // These copies belong to the listed LVs and are apart from P's own, so P can be freed or
    // listed without touching them. They are made only when a first LV passes the filter.
    LVM_VG_INFO *pVGCopy = nullptr;
    RAID_INFO_LIST *pArrays = nullptr;
    bool shared = false;
    for (const LVM_LV_INFO *lv = P->pVG->pLVList; lv != nullptr; lv = lv->pNext) {
        // The shallow copy starts with P's path and reference, so the LV's own type, size,
        // reference and path must be in place before the filter sees it.
        SPACE_INFO *L = SpaceInfoDerive(P, true);
        if (L == nullptr) {
            continue;
        }
        L->type = lv->kind;
        L->devSize = lv->size;
        SpaceFieldCopy(L->szReference, lv->szRefPath);
        SpaceFieldCopy(L->szPath, lv->szPath);
        if (!ZUVOSpaceFilterMatch(pFilter, L)) {
            ZUVOSpaceInfoListFree(L);
            continue;
        }
        L->raidLayout = P->raidLayout;
        L->redundancy = P->redundancy;
        L->status = P->status;
        L->containerType = P->containerType;
        if (!shared) {
            // The flag, not the pointers, records that copying was tried: a copy that fails stays
            // NULL for the later LVs too and is not tried again.
            pVGCopy = SpaceVGInfoCopy(P->pVG, false);
            pArrays = SpaceRAIDListCopy(P->pRAIDList);
            shared = true;
        } else {
            // Each listed LV after the first is counted as one more holder, since
            // ZUVOSpaceInfoListFree releases the group and the arrays once per record.
            if (pVGCopy != nullptr) {
                SpaceHolderAdd(&pVGCopy->refCount);
            }
            if (pArrays != nullptr) {
                SpaceHolderAdd(&pArrays->sharing);
            }
        }
        L->pVG = pVGCopy;
        L->pRAIDList = pArrays;
        Append(ppHead, ppTail, L);
    }
    // P goes last because the loop walks its LV list; freeing it earlier would leave lv pointing
    // at released memory.
    if (ZUVOSpaceFilterMatch(pFilter, P)) {
        Append(ppHead, ppTail, P);
    } else {
        ZUVOSpaceInfoListFree(P);
    }
}

// Fills the progress by the builder's step, which decides how the strings in pBuildingDevs are
// read. N comes zeroed from BuildRecord, so a build with no device named stays at 0 of 0.
void AddBuildProgress(SPACE_INFO *N, const SPACE_BUILD_OBJ *B)
{
    if (B->pBuildingDevs == nullptr || B->pBuildingDevs->nItem < 1) {
        return;
    }
    const char *first = ZUVLCSzListGet(B->pBuildingDevs, 0);
    SPACE_STATUS &s = N->status;
    switch (B->step) {
    case 2: {
        // In this step the first string holds disks separated by spaces, and their copies are
        // added up. With "sda sdb" the loop takes sda, then sdb; now end is npos, so the next
        // search finds nothing and the loop stops.
        std::string words = first;
        size_t pos = 0;
        while ((pos = words.find_first_not_of(' ', pos)) != std::string::npos) {
            size_t end = words.find(' ', pos);
            std::string disk = words.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            unsigned long long copied = 0;
            unsigned long long total = 0;
            ZUVODiskDDProgressGet(disk.c_str(), &copied, &total);
            s.progressDone += copied;
            s.progressTotal += total;
            pos = end;
        }
        break;
    }
    case 3:
    case 4:
    case 5:
        if (ZUVORAIDRebuildProgressCaculate(B->pBuildingDevs, &s.progressDone, &s.progressTotal) != 0) {
            Log(LOG_ERR, "%s:%d Failed to get RAID building status", __FILE_NAME__, __LINE__);
        }
        break;
    case 6:
        ZUVOFSMkfsStatusGet(first, &s.progressDone, &s.progressTotal);
        break;
    case 7: {
        float percent = 0.0f;
        ZUVOFSExpandProgress(first, &percent);
        // The fraction is cut off: 42.7 percent is stored as 42 of 100.
        s.progressDone = static_cast<unsigned long long>(percent);
        s.progressTotal = 100;
        break;
    }
    default:
        // Nothing is measured in these steps: progressTotal stays 0 and progressDone alone tells
        // the two groups apart.
        if (B->step >= 8 && B->step <= 13) {
            s.progressDone = 1;
        } else if (B->step >= 14 && B->step <= 16) {
            s.progressDone = 0;
        }
        break;
    }
}

// The array that a space being created will have, from the disks of its build file.
void AddBuildArray(SPACE_INFO *N, const SPACE_BUILD_OBJ *B)
{
    if (B->buildTask != 1 || (B->deviceType != ZUVO_SPACE_LAYOUT_KZR && B->deviceType != ZUVO_SPACE_LAYOUT_RAID &&
                              B->deviceType != ZUVO_SPACE_LAYOUT_RAID_GROUP)) {
        return;
    }
    RAID_INFO *pRaid = ZUVORAIDInfoAlloc();
    if (pRaid == nullptr) {
        Log(LOG_ERR, "%s:%d failed to alloc RAID info", __FILE_NAME__, __LINE__);
        return;
    }
    pRaid->level = B->raidLevel;
    int nDisks = B->pDisks != nullptr ? B->pDisks->nItem : 0;
    if (nDisks > 0) {
        // With blAddSpare the last disk is the spare and is not counted: four disks give raidDisks
        // 3, disks 0 to 2 in sync and disk 3 spare.
        pRaid->raidDisks = B->blAddSpare ? nDisks - 1 : nDisks;
        for (int i = 0; i < nDisks; ++i) {
            RAID_DISK *d = ZUVORAIDDiskListAlloc();
            if (d == nullptr) {
                Log(LOG_ERR, "%s:%d failed to alloc, errno=%m", __FILE_NAME__, __LINE__);
                // The array is kept with the disks added so far, while raidDisks still holds the
                // planned number.
                break;
            }
            SpaceFieldCopy(d->szPath, ZUVLCSzListGet(B->pDisks, i));
            d->state = B->blAddSpare && i == nDisks - 1 ? ZUVO_RAID_DISK_SPARE : ZUVO_RAID_DISK_IN_SYNC;
            ZUVORAIDDiskListPush(&pRaid->pDisks, d);
        }
    }
    if (ZUVORAIDListPush(&N->pRAIDList, pRaid) != 0) {
        Log(LOG_ERR, "%s:%d failed to alloc, errno=%m", __FILE_NAME__, __LINE__);
        // N did not take the array, so it is freed here; after a successful push it is freed along
        // with N's list.
        ZUVORAIDInfoFree(pRaid);
    }
}

SPACE_INFO *BuildRecord(const SPACE_BUILD_OBJ *B)
{
    SPACE_INFO *N = ZUVOSpaceInfoAlloc();
    if (N == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc for space '%s'(type: '%d'). errno=%m", __FILE_NAME__, __LINE__,
            B->szPath, B->spaceType);
        return nullptr;
    }
    N->type = B->spaceType;
    N->raidLayout = B->deviceType;
    N->status.activity = ZUVO_SPACE_ACTIVITY_BUILDING;
    N->status.task = B->buildTask;
    N->status.step = B->step;
    N->status.pid = B->pid;
    N->status.status = B->buildTask == 3 || B->buildTask == 15 ? ZUVO_SPACE_STATUS_BUILDING : 0;
    switch (B->spaceType) {
    case ZUVO_SPACE_TYPE_VOLUME:
    case ZUVO_SPACE_TYPE_ISCSI:
        SpaceFieldCopy(N->szReference, B->szPath);
        // Without RAID group support szPath stays empty, which Overlay has to allow for when it
        // compares paths.
        if (ZUVLCConfSupportRaidGroup() > 0) {
            SpaceFieldCopy(N->szPath, B->szPoolPath);
        }
        SpaceFieldCopy(N->szPoolPath, B->szPoolPath);
        break;
    case ZUVO_SPACE_TYPE_POOL:
    case ZUVO_SPACE_TYPE_UNUSED:
        SpaceFieldCopy(N->szPath, B->szPath);
        SpaceFieldCopy(N->szPoolPath, B->szPath);
        break;
    case ZUVO_SPACE_TYPE_SSD_CACHE:
        SpaceFieldCopy(N->szPath, B->szPath);
        break;
    default:
        break;
    }
    AddBuildProgress(N, B);
    AddBuildArray(N, B);
    return N;
}

bool IsTask(int task, std::initializer_list<int> tasks)
{
    for (int t : tasks) {
        if (task == t) {
            return true;
        }
    }
    return false;
}

// Lays the progress of the spaces being built over the listed ones and appends the new spaces.
void Overlay(SPACE_INFO **ppHead, SPACE_INFO **ppTail, SPACE_INFO **ppBuilding)
{
    // A build on a pool reaches the pool record and the spaces listed with that pool path. The
    // test for an empty path keeps a build without one from matching records whose pool path is
    // empty.
    for (SPACE_INFO *N = *ppBuilding; N != nullptr; N = N->pNext) {
        for (SPACE_INFO *S = *ppHead; S != nullptr; S = S->pNext) {
            if ((S->type == ZUVO_SPACE_TYPE_POOL && SpaceInfoIsSame(N, S)) ||
                (N->szPath[0] != '\0' && std::strcmp(S->szPoolPath, N->szPath) == 0)) {
                SpaceStatusCopy(&S->status, &N->status);
            }
        }
    }
    // Comes after the pool pass so that a space's own build is laid over what it got from its
    // pool.
    for (SPACE_INFO *N = *ppBuilding; N != nullptr; N = N->pNext) {
        for (SPACE_INFO *S = *ppHead; S != nullptr; S = S->pNext) {
            if (S->type != ZUVO_SPACE_TYPE_POOL && SpaceInfoIsSame(N, S)) {
                SpaceStatusCopy(&S->status, &N->status);
            }
        }
    }
    // Reads the task that the passes above may have set, so it must follow them. A cache record is
    // tied to its volume by the UUID in szReference; the first one that matches gets the volume's
    // status.
    for (SPACE_INFO *S = *ppHead; S != nullptr; S = S->pNext) {
        if ((S->type != ZUVO_SPACE_TYPE_VOLUME && S->type != ZUVO_SPACE_TYPE_ISCSI) ||
            !IsTask(S->status.task, {3, 18})) {
            continue;
        }
        char *szUUID = ZUVOSpaceUUIDGet(S);
        if (szUUID == nullptr) {
            continue;
        }
        char uuid[256];
        SpaceFieldCopy(uuid, szUUID);
        std::free(szUUID);
        for (SPACE_INFO *C = *ppHead; C != nullptr; C = C->pNext) {
            if (C->type == ZUVO_SPACE_TYPE_SSD_CACHE && std::strcmp(C->szReference, uuid) == 0) {
                SpaceStatusCopy(&C->status, &S->status);
                break;
            }
        }
    }
    // Moves the records that have one of these tasks and no listed counterpart. ppN points at the
    // link to N, and that link is redirected before Append clears N->pNext, or the rest of the
    // chain would be lost. A moved record is in the list at once, so a second build record for the
    // same space counts as listed.
    SPACE_INFO **ppN = ppBuilding;
    while (*ppN != nullptr) {
        SPACE_INFO *N = *ppN;
        bool listed = false;
        for (SPACE_INFO *S = *ppHead; S != nullptr && !listed; S = S->pNext) {
            listed = SpaceInfoIsSame(N, S) != 0;
        }
        if (IsTask(N->status.task, {1, 2, 15, 17}) && !listed) {
            *ppN = N->pNext;
            Append(ppHead, ppTail, N);
        } else {
            ppN = &N->pNext;
        }
    }
}

}  // namespace

extern "C" int ZUVOSpaceInfoEnum(const SPACE_FILTER *pFilter, SPACE_INFO **ppList)
{
    if (pFilter == nullptr || ppList == nullptr || *ppList != nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::storage::detail::FsEnumScope scope;
    // A private copy, so that the path can be replaced without changing the caller's filter. The
    // buffer lives as long as the copy that points to it. A path that cannot be translated is used
    // as given.
    SPACE_FILTER filter = *pFilter;
    char szSpacePath[128];
    if (filter.szSpacePath != nullptr &&
        ZUVOVirtualSpaceLayerSpacePathGet(filter.szSpacePath, szSpacePath, sizeof szSpacePath) == 0) {
        filter.szSpacePath = szSpacePath;
    }
    SPACE_INFO *pMap = nullptr;
    if (ZUVOSpaceMapFileParse(kSpaceMapFile, &pMap) < 0) {
        Log(LOG_ERR, "%s:%d failed to parse spaces of /tmp/space/space_mapping.xml", __FILE_NAME__, __LINE__);
        Log(LOG_ERR, "%s:%d Failed to enum spaces from mapping file", __FILE_NAME__, __LINE__);
        return -1;
    }
    SPACE_INFO *pHead = nullptr;
    SPACE_INFO *pTail = nullptr;
    for (const SPACE_INFO *M = pMap; M != nullptr; M = M->pNext) {
        if (M->type == ZUVO_SPACE_TYPE_POOL) {
            SPACE_INFO *P = SpaceInfoDerive(M, false);
            if (P == nullptr) {
                continue;
            }
            // A pool without its volume group or arrays is dropped together with its LVs; ListPool
            // reads pVG without a test.
            if (P->pVG == nullptr || P->pRAIDList == nullptr) {
                ZUVOSpaceInfoListFree(P);
                continue;
            }
            ListPool(P, &filter, &pHead, &pTail);
        } else if (SpaceTypeHoldsReference(M->type)) {
            SPACE_INFO *S = SpaceInfoDerive(M, false);
            if (S == nullptr) {
                continue;
            }
            if (ZUVOSpaceFilterMatch(&filter, S)) {
                Append(&pHead, &pTail, S);
            } else {
                ZUVOSpaceInfoListFree(S);
            }
        } else {
            Log(LOG_ERR, "%s:%d bad space type: %s(%d) ", __FILE_NAME__, __LINE__, M->szPath, M->type);
        }
    }
    ZUVOSpaceInfoListFree(pMap);

    SPACE_BUILD_OBJ *pBuilds = nullptr;
    if (ZUVOSpaceBuildFileGet(&pBuilds) != 0) {
        Log(LOG_ERR, "%s:%d failed to parse building space file", __FILE_NAME__, __LINE__);
        Log(LOG_ERR, "%s:%d Failed to enum spaces from building file", __FILE_NAME__, __LINE__);
        // The records gathered so far are dropped. Nothing has been written to *ppList yet, so the
        // caller still holds NULL.
        ZUVOSpaceInfoListFree(pHead);
        return -1;
    }
    SPACE_INFO *pBuilding = nullptr;
    SPACE_INFO *pBuildingTail = nullptr;
    for (const SPACE_BUILD_OBJ *B = pBuilds; B != nullptr; B = B->pNext) {
        if (SPACE_INFO *N = BuildRecord(B)) {
            Append(&pBuilding, &pBuildingTail, N);
        }
    }
    ZUVOSpaceBuildFileObjectListFree(pBuilds);
    Overlay(&pHead, &pTail, &pBuilding);
    // Frees only the build records that Overlay did not move into the result.
    ZUVOSpaceInfoListFree(pBuilding);

    // Filters again because Overlay changed statuses and appended records not yet tested. One of
    // those may be for a space that the first filter dropped and that Overlay therefore took for
    // unlisted.
    SPACE_INFO **pp = &pHead;
    int count = 0;
    while (*pp != nullptr) {
        SPACE_INFO *S = *pp;
        if (!ZUVOSpaceFilterMatch(&filter, S)) {
            *pp = S->pNext;
            // ZUVOSpaceInfoListFree follows pNext, so without this the rest of the result would be
            // freed too.
            S->pNext = nullptr;
            ZUVOSpaceInfoListFree(S);
            continue;
        }
        if (ZUVOVirtualSpaceInfoCheck(S) != 0) {
            Log(LOG_ERR, "%s:%d failed to check virtual space. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                ZUVLC_ERR_ARGS);
        }
        ++count;
        pp = &S->pNext;
    }
    *ppList = pHead;
    return count;
}
