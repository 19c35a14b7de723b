// Whether the array that runs at a path the map records for a space is that space's own. The path alone says
// nothing: an array the map records may have stopped, and another one (the free-path finder counts only running
// arrays) may since run under that path. The array is the space's when it carries the recorded UUID, or when
// every member lies on a disk whose super block names the space or on a new disk of the change under way,
// one at least on a disk of the space: a mirror's migration to RAID 5 makes the array again under a new UUID
// over an old member and a new partition, and names it in the blocks only after the resync, so a run cut
// short in between leaves exactly that. Members that all lie on new disks are no trace of the space.
#include <cstring>
#include <sys/stat.h>

#include "storage/space/space_internal.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/raid.h"
#include "zuvostorage/space_block.h"

namespace zuvo::storage::detail {

SpaceBlockNames::~SpaceBlockNames()
{
    for (auto &[disk, block] : blocks_) {
        ZUVOSpaceBlockFree(block);
    }
}

bool SpaceBlockNames::Names(const char *szDisk, const char *szRecordedUUID)
{
    auto at = blocks_.find(szDisk);
    if (at == blocks_.end()) {
        // A disk that is not there carries no block; the reader would log it on every listing.
        struct stat st {};
        ZUVO_BLOCK *block = stat(szDisk, &st) == 0 ? ZUVOSpaceBlockAlloc() : nullptr;
        if (block != nullptr && ZUVOSpaceDiskBlockGet(szDisk, block) != 1) {
            ZUVOSpaceBlockFree(block);
            block = nullptr;
        }
        at = blocks_.emplace(szDisk, block).first;
    }
    const ZUVO_BLOCK *block = at->second;
    if (block == nullptr) {
        return false;
    }
    // A space with a group is known by the group's UUID, which its migrations keep; one without by its arrays.
    const LVM_VG_INFO *vg = pMap_->pVG;
    if (vg != nullptr && vg->szUUID[0] != '\0') {
        return block->hasLVM != 0 && std::strcmp(block->szVGUUID, vg->szUUID) == 0;
    }
    return ZUVLCSzListFind(block->pRAIDUUIDs, szRecordedUUID) >= 0;
}

SpaceArrayOwner SpaceRecordedArrayOwner(SpaceBlockNames &names, const RAID_INFO *pRecorded, const RAID_INFO *pLive,
                                        const ZUVLSZLIST *pNewDisks)
{
    if (pRecorded->szUUID[0] == '\0') {
        return SpaceArrayOwner::kOwn; // a record without a UUID has only its path to go by
    }
    // The blocks first: reading them costs no run of the RAID tool, and on a sound space they name it.
    bool all = pLive != nullptr && pLive->pDisks != nullptr;
    int named = 0;
    for (const RAID_DISK *d = pLive != nullptr ? pLive->pDisks : nullptr; all && d != nullptr; d = d->next) {
        char disk[64] = "";
        if (ZUVODiskPartitionNumRemove(d->szPath, disk, sizeof disk) != 0) {
            all = false;
        } else if (names.Names(disk, pRecorded->szUUID)) {
            ++named;
        } else {
            all = pNewDisks != nullptr && ZUVLCSzListFind(pNewDisks, disk) >= 0;
        }
    }
    if (all && named > 0) {
        return SpaceArrayOwner::kOwn;
    }
    // The UUID as the RAID tool reads it from the first member, which is what ZUVORAIDUUIDGet gives, without
    // reading the array again or logging a member without a superblock on every listing; a member whose
    // device is not there has none to read, and the tool is not started for it.
    RAID_SUPERBLOCK sb{};
    struct stat st {};
    if (pLive == nullptr || pLive->pDisks == nullptr || stat(pLive->pDisks->szPath, &st) != 0 ||
        ZUVORAIDSuperblockGet(pLive->pDisks->szPath, &sb) != 1) {
        return SpaceArrayOwner::kUnknown;
    }
    const char *live = sb.szUUID;
    return std::strcmp(live, pRecorded->szUUID) == 0 ? SpaceArrayOwner::kOwn : SpaceArrayOwner::kOther;
}

} // namespace zuvo::storage::detail
