// Fills a super block by the kind of the request: from a space (the block its disks hold, or one made from
// the space record, with an array being added), from supplied values, as a re-stamp with new array UUIDs,
// from a /dev/vgN or /dev/mdN device, or the default volume. Returns 0 or -1.
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/space/space_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/space_block.h"
#include "zuvostorage/space_check.h"

using zuvo::platform::Log;
using zuvo::storage::detail::SpaceFieldCopy;

namespace {

// Looks up the UUID of the array at szRAIDPath and appends it to the block's list. Only a result
// of exactly 1 counts as found; anything else is logged and leaves the list as it was.
bool PushRAIDUUID(ZUVO_BLOCK *pBlock, const char *szRAIDPath)
{
    char uuid[64] = {0};
    int rc = ZUVORAIDUUIDGet(szRAIDPath, uuid, sizeof(uuid));
    if (rc != 1) {
        Log(LOG_ERR, "%s:%d Failed to get RAID UUID: ret = %d", __FILE_NAME__, __LINE__, rc);
        return false;
    }
    return ZUVLCSzListPush(&pBlock->pRAIDUUIDs, uuid) >= 0;
}

// Replaces the block's UUIDs instead of adding to them. pUUIDs must not be the block's own list,
// which is emptied before the copy starts. After a failed push the block holds only the UUIDs
// copied so far.
bool CopyUUIDs(ZUVO_BLOCK *pBlock, const ZUVLSZLIST *pUUIDs)
{
    ZUVLCSzListRemoveAll(pBlock->pRAIDUUIDs);
    for (int i = 0; i < pUUIDs->nItem; ++i) {
        if (ZUVLCSzListPush(&pBlock->pRAIDUUIDs, ZUVLCSzListGet(pUUIDs, i)) < 0) {
            return false;
        }
    }
    return true;
}

// Turns any non-zero hasLVM of the request into 1; both callers test that flag before they come
// here.
void CopyVG(ZUVO_BLOCK *pBlock, const SPACE_BLOCK_INIT_REQ *pReq)
{
    pBlock->hasLVM = 1;
    pBlock->designedPVCount = pReq->designedPVCount;
    SpaceFieldCopy(pBlock->szVGPath, pReq->szVGPath);
    SpaceFieldCopy(pBlock->szVGUUID, pReq->szVGUUID);
}

// A block made from the space record, for a space whose disks hold none.
void FromSpaceRecord(ZUVO_BLOCK *pBlock, const SPACE_INFO *pSpace)
{
    pBlock->spaceType = pSpace->type;
    if (pSpace->pVG != nullptr) {
        pBlock->hasLVM = 1;
        SpaceFieldCopy(pBlock->szVGPath, pSpace->pVG->szVGPath);
        SpaceFieldCopy(pBlock->szVGUUID, pSpace->pVG->szUUID);
        pBlock->designedPVCount = pSpace->pVG->designedPVCount;
    } else {
        pBlock->hasLVM = 0;
        pBlock->designedPVCount = 0;
    }
    SpaceFieldCopy(pBlock->szReference, pSpace->szReference);
    for (const RAID_INFO_LIST *n = pSpace->pRAIDList; n != nullptr; n = n->next) {
        if (n->pInfo != nullptr) {
            // The result is not checked: an array whose UUID cannot be read is logged and left
            // out, and the rest of the block is still built.
            PushRAIDUUID(pBlock, n->pInfo->szPath);
        }
    }
    // Spaces that stand on arrays of their own reserve an array path; a volume on a pool does not.
    bool standsAlone = std::strcmp(pSpace->szPath, pSpace->szPoolPath) == 0;
    if (pSpace->type == ZUVO_SPACE_TYPE_POOL || pSpace->type == ZUVO_SPACE_TYPE_UNUSED ||
        ((pSpace->type == ZUVO_SPACE_TYPE_VOLUME || pSpace->type == ZUVO_SPACE_TYPE_ISCSI) && standsAlone)) {
        ZUVOSpaceUnusedRAIDPathFind(pBlock->szReuseSpaceId, sizeof(pBlock->szReuseSpaceId));
    }
}

// Prefers the block found on the disks and falls back to the space record. An array named by
// szAddRAIDPath is then added on top of either one. The disk list serves the enclosure check of
// that step.
int InitFromSpace(SPACE_BLOCK_INIT_REQ *pReq, ZUVO_BLOCK *pBlock)
{
    ZUVLSZLIST *disks = ZUVLCSzListAlloc(128);
    if (disks == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc space disks, errno=0x%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return -1;
    }
    // Only a negative result fails here; a space that lists no disks goes on.
    int rc = ZUVOSpaceDiskEnum(pReq->pSpace, &disks);
    if (rc < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum space disks, ret=%d", __FILE_NAME__, __LINE__, rc);
        ZUVLCSzListFree(disks);
        return -1;
    }
    // The reset drops whatever the read attempt left in the block and empties the UUID list, so
    // that the UUIDs pushed from the record do not follow stale ones.
    if (ZUVOSpaceBlockGet(pReq->pSpace, pBlock) != 1) {
        ZUVOSpaceBlockReset(pBlock);
        FromSpaceRecord(pBlock, pReq->pSpace);
    }
    // Written again because the reset above zeroes the magic that ZUVOSpaceBlockInit had set.
    SpaceFieldCopy(pBlock->szMagic, ZUVO_SPACE_BLOCK_MAGIC);
    if (pReq->szAddRAIDPath != nullptr) {
        RAID_INFO *raid = nullptr;
        if (ZUVORAIDInfoGet(pReq->szAddRAIDPath, &raid) != 1) {
            Log(LOG_ERR, "%s:%d Failed to get RAID [%s] info", __FILE_NAME__, __LINE__, pReq->szAddRAIDPath);
            ZUVLCSzListFree(disks);
            return -1;
        }
        // The disks of the new array must join the list before the enclosure check, which has to
        // judge old and new disks together.
        for (const RAID_DISK *d = raid->pDisks; d != nullptr; d = d->next) {
            ZUVLCSzListPush(&disks, d->szPath);
        }
        ZUVORAIDInfoFree(raid);
        pBlock->crossEBox = ZUVOSpaceIsCrossEBox(disks);
        // One added array raises the count by one, so a block that held 2 now holds 3.
        pBlock->designedPVCount += 1;
        if (!PushRAIDUUID(pBlock, pReq->szAddRAIDPath)) {
            ZUVLCSzListFree(disks);
            return -1;
        }
    }
    ZUVLCSzListFree(disks);
    return 0;
}

// UUIDs are appended to what the list already holds, so the block should come in with an empty
// one. Without hasLVM in the request the block's volume group fields stay untouched, whereas
// InitFromDevice sets the flag to 0.
int InitFromValues(SPACE_BLOCK_INIT_REQ *pReq, ZUVO_BLOCK *pBlock)
{
    pBlock->spaceType = pReq->spaceType;
    pBlock->cacheMode = pReq->cacheMode;
    SpaceFieldCopy(pBlock->szCacheUUID, pReq->szCacheUUID);
    SpaceFieldCopy(pBlock->szReference, pReq->szReference);
    SpaceFieldCopy(pBlock->szDesc, pReq->szDesc);
    SpaceFieldCopy(pBlock->szReuseSpaceId, pReq->szReuseSpaceId);
    pBlock->crossEBox = ZUVOSpaceIsCrossEBox(pReq->pDisks);
    if (pReq->hasLVM != 0) {
        CopyVG(pBlock, pReq);
    }
    // A null pRAIDPaths means no arrays and is no error; the first array without a readable UUID
    // ends the whole fill with -1.
    for (int i = 0; pReq->pRAIDPaths != nullptr && i < pReq->pRAIDPaths->nItem; ++i) {
        if (!PushRAIDUUID(pBlock, ZUVLCSzListGet(pReq->pRAIDPaths, i))) {
            return -1;
        }
    }
    return 0;
}

// The volume a device stands for: /dev/vgN is /volumeN (N - 999 from 1000 on), /dev/mdN is /volume(N - 1)
// and, above 100, /volumeX(N - 100). md0 and md1 are the system's own arrays and vg0 no volume group the
// system makes: none of them carries a volume.
int ReferenceFromDevice(const char *szDevPath, char (&szReference)[256])
{
    int n = 0;
    szReference[0] = '\0';
    if (std::strncmp(szDevPath, "/dev/vg", 7) == 0) {
        if (std::sscanf(szDevPath, "/dev/vg%d", &n) != 1 || n < 1) {
            Log(LOG_ERR, "%s:%d Bad VG path: [%s]", __FILE_NAME__, __LINE__, szDevPath);
            return -1;
        }
        // For example, /dev/vg5 gives /volume5, and /dev/vg1001 gives 1001 - 999, so /volume2.
        std::snprintf(szReference, sizeof(szReference), "/volume%d", n < 1000 ? n : n - 999);
    } else if (std::strncmp(szDevPath, "/dev/md", 7) == 0) {
        if (std::sscanf(szDevPath, "/dev/md%d", &n) != 1 || n < 2) {
            Log(LOG_ERR, "%s:%d Bad RAID path: [%s]", __FILE_NAME__, __LINE__, szDevPath);
            return -1;
        }
        // For example, /dev/md2 gives /volume1, /dev/md100 gives /volume99 and /dev/md101 gives
        // /volumeX1.
        if (n <= 100) {
            std::snprintf(szReference, sizeof(szReference), "/volume%d", n - 1);
        } else {
            std::snprintf(szReference, sizeof(szReference), "/volumeX%d", n - 100);
        }
    }
    // A path with neither prefix also ends here: it counts as success and leaves the reference
    // empty.
    return 0;
}

int InitFromDevice(SPACE_BLOCK_INIT_REQ *pReq, ZUVO_BLOCK *pBlock)
{
    if (pReq->hasLVM != 0) {
        CopyVG(pBlock, pReq);
    } else {
        pBlock->hasLVM = 0;
    }
    pBlock->spaceType = ZUVO_SPACE_TYPE_VOLUME;
    pBlock->crossEBox = ZUVOSpaceIsCrossEBox(pReq->pDisks);
    if (ReferenceFromDevice(pReq->szDevPath, pBlock->szReference) != 0) {
        return -1;
    }
    return CopyUUIDs(pBlock, pReq->pRAIDUUIDs) ? 0 : -1;
}

}  // namespace

// The block must arrive with its UUID list allocated, as ZUVOSpaceBlockAlloc returns it. Fields
// that the chosen kind does not set keep the caller's values. After -1 the block may be partly
// changed, so it must not be written to a disk; ZUVOSpaceBlockUpdate stops in that case.
extern "C" int ZUVOSpaceBlockInit(SPACE_BLOCK_INIT_REQ *pReq, ZUVO_BLOCK *pBlock)
{
    if (pReq == nullptr || pBlock == nullptr || pBlock->pRAIDUUIDs == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    SpaceFieldCopy(pBlock->szMagic, ZUVO_SPACE_BLOCK_MAGIC);
    // Every kind ends at the current version, except a block read from the disks, which keeps its own.
    pBlock->version = ZUVO_SPACE_BLOCK_VERSION;
    // A break means that a pointer this kind needs is null, and leads to the log line below the
    // switch; an unknown kind returns -1 without a log.
    switch (pReq->type) {
    case ZUVO_SPACE_BLOCK_INIT_FROM_SPACE:
        if (pReq->pSpace == nullptr) {
            break;
        }
        return InitFromSpace(pReq, pBlock);
    case ZUVO_SPACE_BLOCK_INIT_FROM_VALUES:
        if (pReq->pDisks == nullptr) {
            break;
        }
        return InitFromValues(pReq, pBlock);
    case ZUVO_SPACE_BLOCK_INIT_RESTAMP:
        if (pReq->pRAIDUUIDs == nullptr || pReq->pDisks == nullptr) {
            break;
        }
        // Apart from the magic and version set above, only the enclosure flag and the UUIDs
        // change; type, reference and volume group stay as the caller passed them.
        pBlock->crossEBox = ZUVOSpaceIsCrossEBox(pReq->pDisks);
        return CopyUUIDs(pBlock, pReq->pRAIDUUIDs) ? 0 : -1;
    case ZUVO_SPACE_BLOCK_INIT_FROM_DEVICE:
        if (pReq->pRAIDUUIDs == nullptr || pReq->pDisks == nullptr || pReq->szDevPath == nullptr) {
            break;
        }
        return InitFromDevice(pReq, pBlock);
    case ZUVO_SPACE_BLOCK_INIT_DEFAULT:
        SpaceFieldCopy(pBlock->szReference, "/volume1");
        pBlock->crossEBox = 0;
        pBlock->spaceType = ZUVO_SPACE_TYPE_VOLUME;
        return 0;
    default:
        return -1;
    }
    Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
    return -1;
}
