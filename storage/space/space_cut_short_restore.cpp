// What a change of a space cut short leaves that the next change must not plan around: an array the map
// records for the space that runs nowhere while its members still carry the recorded UUID, and the space's
// group offline; see space_internal.h.
//
// A mirror's migration to RAID 5 takes the pool's group offline, stops the array and makes it again. A run
// killed after the stop leaves the array stopped and the group missing a PV: the next run would plan the
// space without that array (its partitions taken for free room, its path for a new array). So the array is
// brought back first, from the partitions that carry its UUID and never over a path where another array
// runs. A recorded array that runs nowhere and cannot be assembled fails the restore, and so the change: a
// plan made without it would take its layer for a new one and its path for a new array, leaving its members
// named nowhere. A run killed at any step before the group came back leaves every volume of the pool offline,
// which no later step of an expansion would change: the group is activated again when the record the
// expansion made before it took the group offline names it (space_vg_offline_record.cpp), and only then, for
// a group left offline on purpose stays so.
//
// The listing leaves out an array at a recorded path that is not the space's own (space_recorded_array_own.cpp);
// the restore asks again with the new disks of the change under way, which a migration cut short may have
// taken into the re-made mirror. Another array at the path fails the restore, before anything is changed: the
// pool's next steps would make it RAID 5, grow it and name it in the pool's map, and the pool's deletion wipe it.
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "storage/raid/raid_internal.h"
#include "storage/space/space_internal.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/lvm.h"
#include "zuvostorage/raid.h"
#include "zuvostorage/space_block.h"

namespace zuvo::storage::detail {

namespace {

using zuvo::platform::Log;

struct SpaceList {
    SPACE_INFO *p = nullptr;
    ~SpaceList() { ZUVOSpaceInfoListFree(p); }
};

// The devices whose md superblock carries the UUID, in a new list (NULL when none does or they cannot be
// listed): found as the superblock wipe finds them, so that an array over whole disks is found too.
ZUVLSZLIST *MembersCarrying(const char *szUUID)
{
    std::vector<std::string> carriers;
    if (!zuvo::storage::raid::SuperblockCarriers(szUUID, carriers) || carriers.empty()) {
        return nullptr;
    }
    ZUVLSZLIST *found = ZUVLCSzListAlloc(16);
    for (const std::string &dev : carriers) {
        if (found == nullptr || ZUVLCSzListPush(&found, dev.c_str()) < 0) {
            ZUVLCSzListFree(found);
            return nullptr;
        }
    }
    return found;
}

// True when the recorded array could be assembled again and now runs at its path under its UUID.
bool Assemble(const RAID_INFO *pRecorded)
{
    RAID_INFO *standing = nullptr;
    int got = ZUVORAIDInfoGet(pRecorded->szPath, &standing);
    ZUVORAIDInfoFree(standing);
    if (got == 1) {
        Log(LOG_ERR, "%s:%d another RAID runs at %s, %s is not assembled there", __FILE_NAME__, __LINE__,
            pRecorded->szPath, pRecorded->szUUID);
        return false;
    }
    ZUVLSZLIST *members = MembersCarrying(pRecorded->szUUID);
    if (members == nullptr) {
        return false;
    }
    Log(LOG_ERR, "%s:%d [Info] assemble stopped RAID %s (%s) of %d members", __FILE_NAME__, __LINE__,
        pRecorded->szPath, pRecorded->szUUID, members->nItem);
    RAID_ASSEMBLE_REQ req{pRecorded->szPath, pRecorded->szUUID, 0, 0, members};
    ZUVORAIDAssemble(&req);
    ZUVLCSzListFree(members);
    char uuid[64] = "";
    if (ZUVORAIDUUIDGet(pRecorded->szPath, uuid, sizeof uuid) != 1 || std::strcmp(uuid, pRecorded->szUUID) != 0) {
        Log(LOG_ERR, "%s:%d Failed to assemble %s", __FILE_NAME__, __LINE__, pRecorded->szPath);
        return false;
    }
    return true;
}

// What runs at the path of a recorded array that the listing left out. Nothing: 0. The space's own array that
// its blocks do not name yet, a mirror a migration made again and was cut short in before it renewed them:
// the blocks are renewed as the migration would have, so that the listing takes the array in, and 1. Another
// array, or one whose UUID cannot be read: -1, logged, with nothing changed.
int StandingTake(SpaceBlockNames &names, const RAID_INFO *pRecorded, SPACE_INFO *pSpace, const ZUVLSZLIST *pNewDisks)
{
    RAID_INFO *standing = nullptr;
    if (ZUVORAIDInfoGet(pRecorded->szPath, &standing) != 1 || standing == nullptr) {
        return 0;
    }
    std::unique_ptr<RAID_INFO, decltype(&ZUVORAIDInfoFree)> hold(standing, &ZUVORAIDInfoFree);
    char live[64] = "";
    bool read = ZUVORAIDUUIDGet(pRecorded->szPath, live, sizeof live) == 1;
    if (!read || SpaceRecordedArrayOwner(names, pRecorded, standing, pNewDisks) != SpaceArrayOwner::kOwn) {
        Log(LOG_ERR, "%s:%d RAID %s runs with UUID [%s], not the recorded [%s] of %s; it is left alone", __FILE_NAME__,
            __LINE__, pRecorded->szPath, read ? live : "unknown", pRecorded->szUUID, pSpace->szPath);
        return -1;
    }
    if (std::strcmp(live, pRecorded->szUUID) == 0) {
        return 1; // the listing could not read it then; it reads it now
    }
    ZUVLSZLIST *joining = ZUVLCSzListAlloc(128);
    for (const RAID_DISK *d = standing->pDisks; joining != nullptr && d != nullptr; d = d->next) {
        char disk[64] = "";
        if (ZUVODiskPartitionNumRemove(d->szPath, disk, sizeof disk) == 0 && pNewDisks != nullptr &&
            ZUVLCSzListFind(pNewDisks, disk) >= 0 && ZUVLCSzListFind(joining, disk) < 0 &&
            ZUVLCSzListPush(&joining, disk) < 0) {
            ZUVLCSzListFree(joining);
            joining = nullptr;
        }
    }
    Log(LOG_ERR, "%s:%d [Info] name RAID %s (%s, recorded %s) in the blocks of %s", __FILE_NAME__, __LINE__,
        pRecorded->szPath, live, pRecorded->szUUID, pSpace->szPath);
    SPACE_BLOCK_UPDATE_REQ req{};
    req.pSpace = pSpace;
    req.szOldRAIDUUID = const_cast<char *>(pRecorded->szUUID);
    req.szNewRAIDUUID = live;
    req.pNewDisks = joining;
    int rc = joining != nullptr ? ZUVOSpaceBlockUpdate(&req) : -1;
    ZUVLCSzListFree(joining);
    if (rc != 0) {
        Log(LOG_ERR, "%s:%d Failed to update zuvo-block of %s", __FILE_NAME__, __LINE__, pSpace->szPath);
        return -1;
    }
    return 1;
}

}  // namespace

bool SpaceUUIDRuns(const char *szUUID)
{
    ZUVLSZLIST *paths = ZUVLCSzListAlloc(512);
    if (paths == nullptr || ZUVORAIDPathEnum(&paths) != 0) {
        ZUVLCSzListFree(paths);
        return true;
    }
    bool runs = false;
    for (int i = 0; !runs && i < paths->nItem; ++i) {
        char uuid[64] = {};
        runs = ZUVORAIDUUIDGet(ZUVLCSzListGet(paths, i), uuid, sizeof(uuid)) == 1 && std::strcmp(uuid, szUUID) == 0;
    }
    ZUVLCSzListFree(paths);
    return runs;
}

int SpaceCutShortRestore(SPACE_INFO *pSpace, const ZUVLSZLIST *pNewDisks)
{
    if (pSpace == nullptr) {
        return -1;
    }
    // Without a map there is no record to go by.
    SpaceList map;
    if (ZUVOSpaceMapFileParse(kSpaceMapFile, &map.p) < 0) {
        return 0;
    }
    int assembled = 0;
    for (const SPACE_INFO *m = map.p; m != nullptr; m = m->pNext) {
        if (std::strcmp(m->szPath, pSpace->szPath) != 0) {
            continue;
        }
        SpaceBlockNames names(m);
        for (const RAID_INFO_LIST *n = m->pRAIDList; n != nullptr; n = n->next) {
            // An array the listing holds was read at its path: it runs.
            if (n->pInfo == nullptr || n->pInfo->szUUID[0] == '\0' || SpaceListsRAIDAt(pSpace, n->pInfo->szPath)) {
                continue;
            }
            int named = StandingTake(names, n->pInfo, pSpace, pNewDisks);
            if (named < 0) {
                return -1;
            }
            if (named > 0) {
                ++assembled;
                continue;
            }
            if (SpaceUUIDRuns(n->pInfo->szUUID)) {
                continue;
            }
            if (!Assemble(n->pInfo)) {
                Log(LOG_ERR, "%s:%d RAID %s (%s) of %s runs nowhere and cannot be assembled", __FILE_NAME__,
                    __LINE__, n->pInfo->szPath, n->pInfo->szUUID, pSpace->szPath);
                return -1;
            }
            ++assembled;
        }
    }
    if (pSpace->pVG != nullptr && SpaceVGOfflineRecorded(pSpace->pVG)) {
        Log(LOG_ERR, "%s:%d [Info] activate %s again", __FILE_NAME__, __LINE__, pSpace->pVG->szVGPath);
        if (ZUVOLVMVGActivate(pSpace->pVG->szVGPath) != 0) {
            Log(LOG_ERR, "%s:%d Failed to activate %s", __FILE_NAME__, __LINE__, pSpace->pVG->szVGPath);
            return -1;
        }
        SpaceVGOfflineRecordRemove(pSpace->pVG);
    }
    if (assembled == 0) {
        return 0;
    }
    SpaceList fresh;
    if (ZUVOSpaceInfoGet(pSpace->szPath, &fresh.p) != 1 || fresh.p == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to get space info: space path='%s'", __FILE_NAME__, __LINE__, pSpace->szPath);
        return -1;
    }
    // The caller's record takes the fresh listing's contents; what it held goes with the fresh holder.
    SPACE_INFO *next = pSpace->pNext;
    std::swap(*pSpace, *fresh.p);
    fresh.p->pNext = pSpace->pNext;
    pSpace->pNext = next;
    return assembled;
}

}  // namespace zuvo::storage::detail
