// Builds a new array over partitions for a space and makes it part of the space's volume group: the array
// (checked to be active, else removed again), a physical volume on it, the group extended, the super blocks
// told about it, and the volume's logical volume grown (a pool's volumes are grown by their own tasks).
// Returns 0 or -1.
//
// An array that cannot be joined to the group is removed again, its PV label first: it holds no data yet, and
// left running it would belong to no space while its partitions carry its superblocks. An array that a run
// cut short left over the same partitions is taken as made, and so are its PV label and its place in the group.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "storage/space/space_task_internal.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/lvm.h"
#include "zuvostorage/space_block.h"

namespace {

using zuvo::platform::Log;

// Wipes an array that did not come up, as far as it can be read (the partitions as its members otherwise).
void RemoveFailed(const char *szPath, const RAID_INFO *pRead, ZUVLSZLIST *pParts)
{
    RAID_INFO *tmp = nullptr;
    const RAID_INFO *p = pRead;
    if (p == nullptr && (tmp = ZUVORAIDInfoAlloc()) != nullptr) {
        zuvo::storage::detail::SpaceFieldCopy(tmp->szPath, szPath);
        std::sscanf(szPath, "/dev/md%d", &tmp->number);
        for (int i = pParts->nItem - 1; i >= 0; --i) {
            RAID_DISK *d = ZUVORAIDDiskListAlloc();
            if (d != nullptr) {
                zuvo::storage::detail::SpaceFieldCopy(d->szPath, ZUVLCSzListGet(pParts, i));
                ZUVORAIDDiskListPush(&tmp->pDisks, d);
            }
        }
        p = tmp;
    }
    if (p == nullptr || ZUVORAIDRemove(p) != 0) {
        Log(LOG_ERR, "%s:%d Fail to remove RAID [%s]. (0x%X)", __FILE_NAME__, __LINE__, szPath, ZUVLCErrGet());
    }
    ZUVORAIDInfoFree(tmp);
}

// True when LVM lists the device as a physical volume, with the path of its group in vg (empty: none).
bool PVGroupGet(const char *szDevice, std::string &vg)
{
    LVM_PV_SB_LIST *list = nullptr;
    bool found = false;
    if (ZUVOLVMPVSBEnum(&list) >= 0) {
        for (const LVM_PV_SB_LIST *p = list; p != nullptr && !found; p = p->pNext) {
            if (std::strcmp(p->pPV->szPVName, szDevice) == 0) {
                vg = p->pPV->szVGPath;
                found = true;
            }
        }
    }
    ZUVOLVMPVSBListFree(list);
    return found;
}

void BlocksRecord(SPACE_INFO *pSpace, const char *szPath, ZUVLSZLIST *pParts)
{
    ZUVO_BLOCK *block = ZUVOSpaceBlockAlloc();
    if (block == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc space block", __FILE_NAME__, __LINE__);
        return;
    }
    SPACE_BLOCK_INIT_REQ req{};
    req.type = ZUVO_SPACE_BLOCK_INIT_FROM_SPACE;
    req.pSpace = pSpace;
    req.szAddRAIDPath = const_cast<char *>(szPath);
    ZUVLSZLIST *disks = ZUVLCSzListAlloc(128);
    if (ZUVOSpaceBlockInit(&req, block) != 0) {
        Log(LOG_ERR, "%s:%d Failed to set zuvo block on space [%s]", __FILE_NAME__, __LINE__, pSpace->szPath);
    } else {
        if (ZUVOSpaceBlockSet(pSpace, block) != 0) {
            Log(LOG_ERR, "%s:%d Failed to set zuvo block on space [%s]", __FILE_NAME__, __LINE__, pSpace->szPath);
        }
        if (disks == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to alloc list for RAID migrate", __FILE_NAME__, __LINE__);
        } else {
            zuvo::storage::detail::SpacePartitionDisksAdd(&disks, pParts);
            if (ZUVOSpaceDiskBlockSet(disks, block) != 0) {
                Log(LOG_ERR, "%s:%d Failed to set zuvo block", __FILE_NAME__, __LINE__);
            }
        }
    }
    ZUVLCSzListFree(disks);
    ZUVOSpaceBlockFree(block);
}

} // namespace

extern "C" int ZUVOSpaceExpandByCreateRAID(SPACE_INFO *pSpace, const char *szRAIDPath, int level,
                                           ZUVLSZLIST *pPartitions)
{
    if (pSpace == nullptr || szRAIDPath == nullptr || pPartitions == nullptr || pPartitions->nItem <= 0 ||
        pSpace->pRAIDList == nullptr || pSpace->pRAIDList->pInfo == nullptr || pSpace->pVG == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters type", __FILE_NAME__, __LINE__);
        return -1;
    }
    const RAID_INFO *first = pSpace->pRAIDList->pInfo;
    int metadata[2] = {first->metadataMajor, first->metadataMinor};
    RAID_CREATE_REQ create{};
    create.szPath = szRAIDPath;
    create.pMetadata = metadata;
    create.level = level;
    create.devices = pPartitions->nItem;
    create.pMembers = pPartitions;
    create.resync = 1;
    RAID_INFO *standing = nullptr;
    const bool made = ZUVORAIDInfoGet(szRAIDPath, &standing) == 1 &&
                      zuvo::storage::detail::SpaceArrayIsOver(standing, level, pPartitions);
    ZUVORAIDInfoFree(standing);
    if (made) {
        Log(LOG_ERR, "%s:%d [Info] RAID [%s] stands over the partitions already", __FILE_NAME__, __LINE__, szRAIDPath);
    } else if (ZUVORAIDCreate(&create) != 0) {
        Log(LOG_ERR, "%s:%d Failed to create RAID on '%s'. Device count=%d", __FILE_NAME__, __LINE__, szRAIDPath,
            pPartitions->nItem);
        return -1;
    }
    int active = ZUVORAIDCheckActive(szRAIDPath);
    if (active != 1) {
        Log(LOG_ERR, "%s:%d Chech RAID [%s] state result is [%d], not active right after creation, stop it. (0x%X)",
            __FILE_NAME__, __LINE__, szRAIDPath, active, ZUVLCErrGet());
        RemoveFailed(szRAIDPath, nullptr, pPartitions);
        return -1;
    }
    RAID_INFO *created = nullptr;
    int got = ZUVORAIDInfoGet(szRAIDPath, &created);
    if (got != 1) {
        Log(LOG_ERR, "%s:%d Get RAID [%s] info result is [%d], fail to get RAID info. (0x%X)", __FILE_NAME__, __LINE__,
            szRAIDPath, got, ZUVLCErrGet());
        RemoveFailed(szRAIDPath, nullptr, pPartitions);
        return -1;
    }
    ZUVORAIDInfoFree(created);
    const char *vg = pSpace->pVG->szVGPath;
    std::string pvVG;
    const bool pv = made && PVGroupGet(szRAIDPath, pvVG);
    if (pv && !pvVG.empty() && pvVG != vg) {
        // Not the run's own array after all: whatever it holds is another group's, and it is left alone.
        Log(LOG_ERR, "%s:%d Failed to add %s into %s ", __FILE_NAME__, __LINE__, szRAIDPath, vg);
        return -1;
    }
    if (!pv && ZUVOLVMPVCreate(szRAIDPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to create pv on %s ", __FILE_NAME__, __LINE__, szRAIDPath);
        RemoveFailed(szRAIDPath, nullptr, pPartitions);
        return -1;
    }
    if (pvVG != vg && ZUVOLVMVGExpand(vg, szRAIDPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to add %s into %s ", __FILE_NAME__, __LINE__, szRAIDPath, vg);
        // The tool may fail after it wrote the PV into the group's metadata: the array is a member then, and
        // wiping it would leave the group with a missing PV.
        if (!PVGroupGet(szRAIDPath, pvVG) || pvVG != vg) {
            if (ZUVOLVMPVRemove(szRAIDPath) != 0) {
                Log(LOG_ERR, "%s:%d Failed to remove pv on %s", __FILE_NAME__, __LINE__, szRAIDPath);
            }
            RemoveFailed(szRAIDPath, nullptr, pPartitions);
            return -1;
        }
        Log(LOG_ERR, "%s:%d [Info] %s is in %s all the same", __FILE_NAME__, __LINE__, szRAIDPath, vg);
    }
    BlocksRecord(pSpace, szRAIDPath, pPartitions);
    if ((pSpace->type & ZUVO_SPACE_TYPE_POOL) == 0 && ZUVOLVMLVExpand(vg, "lv", 0) != 0) {
        Log(LOG_ERR, "%s:%d Failed to expand %s", __FILE_NAME__, __LINE__, vg);
        return -1;
    }
    return 0;
}
