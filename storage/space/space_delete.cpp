// Deletes the space at a path: its virtual layers, its replicated device under HA, then either its logical
// volume (a space on a pool) or its LVM stack, arrays and super blocks, and finally the space map is written
// again. Returns 0 when the space is gone or there was none; -1 at the first step that fails, what was
// removed before staying removed, so a second run carries on from there.

#include <cstdlib>

#include "storage/lvm/lvm_internal.h"
#include "storage/raid/raid_internal.h"
#include "storage/space/space_internal.h"
#include "storage/vspace/vspace_internal.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/ha.h"
#include "zuvostorage/lvm.h"
#include "zuvostorage/pool.h"
#include "zuvostorage/space_block.h"
#include "zuvostorage/space_check.h"
#include "zuvostorage/ssdcache.h"
#include "zuvostorage/vspace.h"

namespace {

using zuvo::platform::Log;

struct SpaceList {
    SPACE_INFO *p = nullptr;
    ~SpaceList() { ZUVOSpaceInfoListFree(p); }
};

int LayersDeleteOf(SPACE_INFO *pSpace)
{
    char buf[128] = {};
    if (ZUVOVirtualSpaceDeleteAll(pSpace, buf, sizeof(buf)) != 0) {
        const char *file = ZUVLCErrGetFile();
        Log(LOG_ERR, "%s:%d failed to delete virtual space on %s. [0x%04X %s:%d]", __FILE_NAME__, __LINE__,
            pSpace->szPath, ZUVLCErrGet(), file != nullptr ? file : "", ZUVLCErrGetLine());
        return -1;
    }
    return 0;
}

// The layers of every space on the pool's logical volumes; a logical volume that carries no space (the pool's
// own store) has none.
int PoolLayersDelete(SPACE_INFO *pPool)
{
    if (pPool->pVG == nullptr) {
        Log(LOG_ERR, "%s:%d space %s has no VG", __FILE_NAME__, __LINE__, pPool->szPath);
        return -1;
    }
    for (const LVM_LV_INFO *lv = pPool->pVG->pLVList; lv != nullptr; lv = lv->pNext) {
        SpaceList lvSpace;
        int found = ZUVOSpaceInfoGet(lv->szPath, &lvSpace.p);
        if (found < 0) {
            Log(LOG_ERR, "%s:%d Failed to get space info: space path='%s'", __FILE_NAME__, __LINE__, lv->szPath);
            return -1;
        }
        if (found == 0) {
            continue;
        }
        if (LayersDeleteOf(lvSpace.p) != 0) {
            return -1;
        }
    }
    return 0;
}

int LayersDelete(SPACE_INFO *pSpace)
{
    switch (pSpace->type) {
    case ZUVO_SPACE_TYPE_VOLUME:
    case ZUVO_SPACE_TYPE_ISCSI:
    case ZUVO_SPACE_TYPE_UNUSED:
        return LayersDeleteOf(pSpace);
    case ZUVO_SPACE_TYPE_POOL:
        return PoolLayersDelete(pSpace);
    case ZUVO_SPACE_TYPE_SSD_CACHE:
        return 0;
    default:
        Log(LOG_ERR, "%s:%d unknown space type : %d of space %s", __FILE_NAME__, __LINE__, pSpace->type,
            pSpace->szPath);
        return -1;
    }
}

int PoolLVDelete(SPACE_INFO *pSpace)
{
    if (ZUVOSpacePoolLVDelete(pSpace->szPoolPath, pSpace->szPath) != 0) {
        return -1;
    }
    if (ZUVOSpaceCacheInfoDelete(pSpace) != 0) {
        Log(LOG_ERR, "%s:%d Fail to delete cache info of space [%s]", __FILE_NAME__, __LINE__, pSpace->szPath);
        return -1;
    }
    return 0;
}

// The member devices of the space's arrays, read before the arrays stop.
std::vector<std::string> MembersOf(const SPACE_INFO *pSpace)
{
    std::vector<std::string> members;
    for (const RAID_INFO_LIST *node = pSpace->pRAIDList; node != nullptr; node = node->next) {
        for (const RAID_DISK *d = node->pInfo != nullptr ? node->pInfo->pDisks : nullptr; d != nullptr; d = d->next) {
            members.emplace_back(d->szPath);
        }
    }
    return members;
}

// A map gone stale may name a path that another array took since: nothing of the space is taken down then,
// not even its layers, for what stands at the recorded devices is that other array's now. The listing leaves
// such an array out, so the map's own record of the space is asked too.
bool RecordedArraysRun(const SPACE_INFO *pSpace)
{
    std::vector<const RAID_INFO *> recorded;
    for (const RAID_INFO_LIST *node = pSpace->pRAIDList; node != nullptr; node = node->next) {
        recorded.push_back(node->pInfo);
    }
    SpaceList map;
    if (ZUVOSpaceMapFileParse(zuvo::storage::detail::kSpaceMapFile, &map.p) < 0) {
        return false;
    }
    for (const SPACE_INFO *m = map.p; m != nullptr; m = m->pNext) {
        for (const RAID_INFO_LIST *node = m->pRAIDList; std::strcmp(m->szPath, pSpace->szPath) == 0 && node != nullptr;
             node = node->next) {
            if (node->pInfo != nullptr && !zuvo::storage::detail::SpaceListsRAIDAt(pSpace, node->pInfo->szPath)) {
                recorded.push_back(node->pInfo);
            }
        }
    }
    for (const RAID_INFO *raid : recorded) {
        if (raid != nullptr && !zuvo::storage::raid::RecordedArrayRuns(raid)) {
            Log(LOG_ERR, "%s:%d failed to remove %s (0x%X)", __FILE_NAME__, __LINE__, raid->szPath, ZUVLCErrGet());
            return false;
        }
    }
    return true;
}

int ArraysDelete(SPACE_INFO *pSpace)
{
    const std::vector<std::string> members = MembersOf(pSpace);
    // The record of a group an expansion took offline names the group only by its name, which a later pool
    // may take: it goes before the group, so that no run cut short here leaves it to turn on another group.
    if (pSpace->pVG != nullptr) {
        zuvo::storage::detail::SpaceVGOfflineRecordRemove(pSpace->pVG);
    }
    // So does the record of an expansion's new disks, named after the space's path, which a later space may take.
    if (!zuvo::storage::detail::SpaceExpandRecordRemove(pSpace)) {
        return -1;
    }
    if (pSpace->pVG != nullptr && pSpace->pVG->szVGPath[0] != '\0' &&
        ZUVOLVMRemove(pSpace->pVG->szVGPath, pSpace->pVG->pPVList) != 0) {
        Log(LOG_ERR, "%s:%d failed to remove lvm on %s (0x%X)", __FILE_NAME__, __LINE__, pSpace->pVG->szVGPath,
            ZUVLCErrGet());
        return -1;
    }
    for (const RAID_INFO_LIST *node = pSpace->pRAIDList; node != nullptr; node = node->next) {
        const RAID_INFO *raid = node->pInfo;
        if (raid == nullptr) {
            continue;
        }
        ZUVOLVMRmLVPath(raid->szPath);
        ZUVODiskDDStatusGet(raid->szPath);
        if (ZUVORAIDRemove(raid) != 0) {
            Log(LOG_ERR, "%s:%d failed to remove %s (0x%X)", __FILE_NAME__, __LINE__, raid->szPath, ZUVLCErrGet());
            return -1;
        }
        if (ZUVORAIDRemoveDataScrubbing(raid->szPath) != 0) {
            Log(LOG_ERR, "%s:%d failed to remove data scrubbing tmp file %s", __FILE_NAME__, __LINE__, raid->szPath);
        }
        // Leftover PV labels that show on the members once md is stopped; PVs of other disks (a USB backup
        // disk, a disk from another machine) are not this space's to remove.
        zuvo::storage::detail::LvmMemberPVsRemove(members);
    }
    if (ZUVOSpaceBlockRemove(pSpace) != 0) {
        Log(LOG_ERR, "%s:%d failed to remove zuvo block on space '%s'", __FILE_NAME__, __LINE__, pSpace->szPath);
    }
    return 0;
}

// The space's line of the layer status file and its archive, under the key a whole deletion removes: the
// UUID of the recorded space, or the key the line of its path stands under.
int LayerLineForget(const SPACE_INFO *pRecord, const char *szPath)
{
    using namespace zuvo::storage::detail;
    LayerHold hold;
    if (hold.Take() != 0) {
        return -1;
    }
    ZUVLSZHASH *set = ZUVLCSzHashAlloc(1024);
    VSPACE_LAYER_KEY byPath{nullptr, szPath};
    if (set == nullptr || (ZUVOVirtualSpaceLayerGet(kLayerStatusFile, &byPath, &set, nullptr) != 0 &&
                           ZUVLCErrGet() != ZUVLC_ERR_NOT_FOUND)) {
        ZUVLCSzHashFree(set);
        return -1;
    }
    char *uuid = ZUVOSpaceUUIDGet(pRecord);
    const char *key = LayerLineKey(uuid, set);
    int rc = key == nullptr ? 0 : ZUVOVirtualSpaceLayerDelete(key, 1);
    std::free(uuid);
    ZUVLCSzHashFree(set);
    if (rc != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        return -1;
    }
    return 0;
}

// A deletion killed after it stopped the space's arrays leaves a map that names arrays no longer running. The
// layers stood on those arrays and cannot stand without them, so what is left is the wipe of the members,
// found by the recorded UUID (which no running array carries then), the layers' line and the map.
int StoppedArraysFinish(const SPACE_INFO *pSpace)
{
    SpaceList map;
    if (ZUVOSpaceMapFileParse(zuvo::storage::detail::kSpaceMapFile, &map.p) < 0) {
        return -1;
    }
    for (const SPACE_INFO *m = map.p; m != nullptr; m = m->pNext) {
        if (std::strcmp(m->szPath, pSpace->szPath) != 0) {
            continue;
        }
        for (const RAID_INFO_LIST *node = m->pRAIDList; node != nullptr; node = node->next) {
            const RAID_INFO *raid = node->pInfo;
            if (raid == nullptr || raid->szUUID[0] == '\0') {
                continue;
            }
            if (zuvo::storage::detail::SpaceUUIDRuns(raid->szUUID)) {
                Log(LOG_ERR, "%s:%d failed to remove %s (0x%X)", __FILE_NAME__, __LINE__, raid->szPath, ZUVLCErrGet());
                return -1;
            }
            Log(LOG_ERR, "%s:%d [Info] clean RAID superblock of %s", __FILE_NAME__, __LINE__, raid->szPath);
            if (ZUVORAIDCleanSuperblock(raid, raid->szUUID) != 0) {
                return -1;
            }
            ZUVORAIDRemoveDataScrubbing(raid->szPath);
        }
        if (LayerLineForget(m, pSpace->szPath) != 0) {
            const char *file = ZUVLCErrGetFile();
            Log(LOG_ERR, "%s:%d failed to delete virtual space on %s. [0x%04X %s:%d]", __FILE_NAME__, __LINE__,
                pSpace->szPath, ZUVLCErrGet(), file != nullptr ? file : "", ZUVLCErrGetLine());
            return -1;
        }
    }
    return 0;
}

} // namespace

extern "C" int ZUVOSpaceDelete(const char *szSpacePath)
{
    if (szSpacePath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    SpaceList list;
    int found = ZUVOSpaceInfoGet(szSpacePath, &list.p);
    if (found < 0) {
        Log(LOG_ERR, "%s:%d Failed to get space info: space path='%s'", __FILE_NAME__, __LINE__, szSpacePath);
        return -1;
    }
    if (found == 0 || list.p == nullptr) {
        return 0;
    }
    SPACE_INFO *space = list.p;
    bool onPool = space->szPoolPath[0] != '\0' && std::strcmp(space->szPath, space->szPoolPath) != 0;
    if (!onPool && !RecordedArraysRun(space)) {
        return -1;
    }
    if (!onPool && space->type != ZUVO_SPACE_TYPE_POOL && space->pRAIDList == nullptr) {
        // The record of an expansion's new disks goes first here too: a later space at this path is not the
        // one it was made for.
        if (!zuvo::storage::detail::SpaceExpandRecordRemove(space) || StoppedArraysFinish(space) != 0) {
            return -1;
        }
        if (ZUVOSpaceMapFileDump() < 0) {
            Log(LOG_ERR, "%s:%d failed to re-dump files of space", __FILE_NAME__, __LINE__);
        }
        return 0;
    }
    if (LayersDelete(space) != 0) {
        return -1;
    }
    if (ZUVOHAIsRunning() == 1 && (space->type == ZUVO_SPACE_TYPE_POOL || space->type == ZUVO_SPACE_TYPE_UNUSED) &&
        ZUVOHADlSpaceDelete(space) != 0) {
        Log(LOG_ERR, "%s:%d failed to delete drbd %s", __FILE_NAME__, __LINE__, space->szPath);
    }
    if ((onPool ? PoolLVDelete(space) : ArraysDelete(space)) != 0) {
        return -1;
    }
    if (ZUVOSpaceMapFileDump() < 0) {
        Log(LOG_ERR, "%s:%d failed to re-dump files of space", __FILE_NAME__, __LINE__);
    }
    return 0;
}
