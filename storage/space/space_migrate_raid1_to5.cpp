// Turns a mirror into RAID 5: the array is stopped and created again at its path as a two-member RAID 1 over
// its first member and the new partition, and once the mirror is in sync the kernel changes its level. The
// volume group is offline meanwhile, under the "action_lvm_vg" lock. Returns 0 or -1.
//
// Whatever fails, the volume group is activated again and the lock released; a group that stays offline fails
// the call. Before the group goes offline a record says so (space_vg_offline_record.cpp), removed once it
// is active again: a run cut short in between leaves the next change the group to turn on. A re-created array has a new
// UUID, so the super blocks are told the new one as soon as it exists, even when a later step fails: blocks
// naming the old UUID would name an array that no longer exists.
//
// The re-created mirror must find the data where the old one kept it: with a superblock at the start of the
// members (1.1, 1.2) the tool would otherwise choose the data offset by its own rules, which may differ from
// those the array was made by, and the file system would be read from the wrong place. The offset is taken
// from the first member's superblock and given again; one that cannot be read or given stops the migration
// before the array is stopped.
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "core/internal.h"
#include "storage/raid/raid_internal.h"
#include "storage/space/space_task_internal.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/lvm.h"
#include "zuvostorage/space_block.h"
#include "zuvostorage/space_lock.h"
#include "zuvostorage/vspace.h"

namespace {

using zuvo::platform::Log;

void Report(const RAID_MIGRATE_REQ *r, int stage, const char *szItem)
{
    SPACE_TASK task{};
    task.pfnProgress = r->pfnProgress;
    if (szItem == nullptr) {
        ZUVOSpaceProgressCall(&task, stage, nullptr, r->pSpace);
        return;
    }
    ZUVLSZLIST *list = ZUVLCSzListAlloc(128);
    if (list != nullptr && ZUVLCSzListPush(&list, szItem) >= 0) {
        ZUVOSpaceProgressCall(&task, stage, list, r->pSpace);
    }
    ZUVLCSzListFree(list);
}

bool HasVolumeLV(const SPACE_INFO *s)
{
    if (s->type == ZUVO_SPACE_TYPE_VOLUME) {
        return true;
    }
    if (s->type != ZUVO_SPACE_TYPE_POOL || s->pVG == nullptr) {
        return false;
    }
    for (const LVM_LV_INFO *lv = s->pVG->pLVList; lv != nullptr; lv = lv->pNext) {
        if (lv->kind == 1) {
            return true;
        }
    }
    return false;
}

bool InSyncMember(const RAID_INFO *p, const char *szDev)
{
    for (const RAID_DISK *d = p->pDisks; d != nullptr; d = d->next) {
        if (std::strcmp(d->szPath, szDev) == 0) {
            return (d->state & ZUVO_RAID_DISK_IN_SYNC) != 0;
        }
    }
    return false;
}

// The re-created mirror may skip its initial sync only when both of its members are in-sync mirrors of the
// old array; a new partition holds no copy of the data.
bool AssumeClean(const RAID_MIGRATE_REQ *r)
{
    return InSyncMember(r->pRAID, r->szMember) && InSyncMember(r->pRAID, r->szNewPartition);
}

// The level attribute is written in place, as the shell's echo would write it but without its truncation:
// the kernel ignores that, and an attribute kept as a file (the sandbox's) would be left empty by a run
// killed between the open and the write.
int LevelToRAID5(const RAID_INFO *p)
{
    std::string level = "/sys/block/md" + std::to_string(p->number) + "/md/level";
    static constexpr char kText[] = "raid5\n";
    zuvo::core::UniqueFd fd(open(level.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd || write(fd.get(), kText, sizeof kText - 1) != static_cast<ssize_t>(sizeof kText - 1) ||
        fd.close() != 0) {
        Log(LOG_ERR, "%s:%d Failed to change '%s' (RAID-1) to (RAID-5), errno=%d", __FILE_NAME__, __LINE__,
            p->szPath, errno);
        return -1;
    }
    return 0;
}

void BlocksRenew(const RAID_MIGRATE_REQ *r, const char *szOldUUID, std::string &newUUID)
{
    char uuid[64] = "";
    if (ZUVORAIDUUIDGet(r->pRAID->szPath, uuid, sizeof uuid) != 1) {
        Log(LOG_ERR, "%s:%d Failed to get new UUID of RAID: %s", __FILE_NAME__, __LINE__, r->pRAID->szPath);
        return;
    }
    newUUID = uuid;
    char disk[128];
    ZUVLSZLIST *disks = ZUVLCSzListAlloc(128);
    if (disks != nullptr && ZUVODiskPartitionNumRemove(r->szNewPartition, disk, sizeof disk) == 0) {
        ZUVLCSzListPush(&disks, disk);
    }
    SPACE_BLOCK_UPDATE_REQ req{};
    req.pSpace = r->pSpace;
    req.szOldRAIDUUID = const_cast<char *>(szOldUUID);
    req.szNewRAIDUUID = uuid;
    req.pNewDisks = disks;
    if (disks == nullptr || ZUVOSpaceBlockUpdate(&req) != 0) {
        Log(LOG_ERR, "%s:%d Failed to update zuvo-block of %s and %s", __FILE_NAME__, __LINE__, r->pSpace->szPath,
            r->szNewPartition);
    }
    ZUVLCSzListFree(disks);
}

// Stop, re-create, sync, change the level. Sets blCreated once the array exists under its new UUID.
int Rebuild(const RAID_MIGRATE_REQ *r, bool &blCreated)
{
    const RAID_INFO *p = r->pRAID;
    long long offsetKiB = -1;
    if (p->metadataMajor == 1 && p->metadataMinor != 0) {
        long long sectors = zuvo::storage::raid::DataOffsetSectors(r->szMember);
        if (sectors < 0 || sectors % 2 != 0) {
            Log(LOG_ERR, "%s:%d Failed to get the data offset of '%s' (%lld)", __FILE_NAME__, __LINE__, r->szMember,
                sectors);
            return -1;
        }
        offsetKiB = sectors / 2;
    }
    if (ZUVORAIDStop(p->szPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to stop '%s'", __FILE_NAME__, __LINE__, p->szPath);
        return -1;
    }
    ZUVLSZLIST *members = ZUVLCSzListAlloc(128);
    if (members == nullptr || ZUVLCSzListPush(&members, r->szMember) < 0 ||
        ZUVLCSzListPush(&members, r->szNewPartition) < 0) {
        Log(LOG_ERR, "%s:%d Failed to alloc list for RAID create", __FILE_NAME__, __LINE__);
        ZUVLCSzListFree(members);
        ZUVORAIDAssembleByInfo(p);
        return -1;
    }
    int metadata[2] = {p->metadataMajor, p->metadataMinor};
    RAID_CREATE_REQ create{};
    create.szPath = p->szPath;
    create.pMetadata = metadata;
    create.level = ZUVO_RAID_LEVEL_1;
    create.devices = 2;
    create.spares = 0;
    create.size = p->componentSize;
    create.pMembers = members;
    create.resync = AssumeClean(r) ? 0 : 1;
    int rc = zuvo::storage::raid::Create(&create, offsetKiB);
    ZUVLCSzListFree(members);
    if (rc != 0) {
        Log(LOG_ERR, "%s:%d Failed to create %s (RAID-1): designed: 2, spare: 0", __FILE_NAME__, __LINE__,
            p->szPath);
        ZUVORAIDAssembleByInfo(p);
        return -1;
    }
    blCreated = true;
    if (ZUVORAIDRebuildWait(p->szPath, ZUVO_RAID_STATUS_NORMAL) != 0) {
        Log(LOG_ERR, "%s:%d RAID '%s' rebuilding err. Stop waiting", __FILE_NAME__, __LINE__, p->szPath);
        return -1;
    }
    return LevelToRAID5(p);
}

}  // namespace

extern "C" int ZUVOSpaceMigrateRAID1To5(RAID_MIGRATE_REQ *pReq)
{
    if (pReq == nullptr || pReq->pSpace == nullptr || pReq->pRAID == nullptr || pReq->szMember == nullptr ||
        pReq->szNewPartition == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    SPACE_INFO *s = pReq->pSpace;
    const RAID_INFO *p = pReq->pRAID;
    bool offline = HasVolumeLV(s);
    if (offline) {
        Report(pReq, 8, nullptr);
    }
    Report(pReq, 10, s->szReference);
    int rc = -1;
    bool deactivated = false;
    std::string newUUID;
    char oldUUID[64] = "";
    int lock = ZUVOSpaceLock(ZUVO_SPACE_LOCK_LVM_VG, 10);
    if (lock < 0) {
        Log(LOG_ERR, "%s:%d lock 'storage manager failed, zuvoerr=" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            ZUVLC_ERR_ARGS);
    } else if (s->pVG != nullptr && !zuvo::storage::detail::SpaceVGOfflineRecord(s->pVG)) {
        // Without the record a run cut short would leave the group offline for good.
    } else if (s->pVG != nullptr && ZUVOLVMVGDeactivate(s->pVG->szVGPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to deactivate %s", __FILE_NAME__, __LINE__, s->pVG->szVGPath);
        zuvo::storage::detail::SpaceVGOfflineRecordRemove(s->pVG);
    } else {
        deactivated = s->pVG != nullptr;
        Report(pReq, 5, p->szPath);
        if (ZUVORAIDUUIDGet(p->szPath, oldUUID, sizeof oldUUID) != 1) {
            Log(LOG_ERR, "%s:%d Failed to get original UUID of RAID: %s", __FILE_NAME__, __LINE__, p->szPath);
        } else {
            bool created = false;
            rc = Rebuild(pReq, created);
            if (rc != 0) {
                Log(LOG_ERR, "%s:%d failed to migrate RAID %s", __FILE_NAME__, __LINE__, p->szPath);
            }
            if (created) {
                BlocksRenew(pReq, oldUUID, newUUID);
            }
        }
    }
    // A group left offline takes every volume of the pool with it: that is no successful migration.
    if (deactivated && ZUVOLVMVGActivate(s->pVG->szVGPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to activate %s", __FILE_NAME__, __LINE__, s->pVG->szVGPath);
        rc = -1;
    } else if (deactivated) {
        zuvo::storage::detail::SpaceVGOfflineRecordRemove(s->pVG);
    }
    if (lock >= 0) {
        ZUVOSpaceUnlock(lock);
    }
    if (rc == 0 && s->raidLayout == ZUVO_SPACE_LAYOUT_RAID && s->pVG == nullptr) {
        if (newUUID.empty()) {
            Log(LOG_ERR, "%s:%d Failed to get New RAID UUID [%s]", __FILE_NAME__, __LINE__, p->szPath);
            rc = -1;
        } else if (VSPACE_CHANGE_REQUEST change{2, s, nullptr, newUUID.data(), nullptr};
                   ZUVOVirtualSpaceChangeAll(&change) != 0) {
            Log(LOG_ERR, "%s:%d failed to change UUID of all virtual spaces on %s", __FILE_NAME__, __LINE__,
                s->szPath);
            rc = -1;
        }
    }
    Report(pReq, 11, s->szReference);
    if (offline) {
        Report(pReq, 9, nullptr);
    }
    return rc;
}
