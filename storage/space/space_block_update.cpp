// Builds a space's super block again and rewrites it: the block the space's disks hold (or one made from the
// space record) with an added array, a replaced array UUID and the enclosure flag of all its disks, written to
// the joining disks first and then to the space's disks. Returns 0 or -1; when the block cannot be built
// nothing is written, so the disks keep the block a rebuild can still trust.
#include <cstring>
#include <initializer_list>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/space_block.h"

using zuvo::platform::Log;

namespace {

struct Lists {
    ZUVO_BLOCK *block = nullptr;
    ZUVLSZLIST *spaceDisks = nullptr;
    ZUVLSZLIST *allDisks = nullptr;
    ~Lists()
    {
        ZUVOSpaceBlockFree(block);
        ZUVLCSzListFree(spaceDisks);
        ZUVLCSzListFree(allDisks);
    }
};

bool ReplaceUUID(ZUVO_BLOCK *pBlock, const char *szOld, const char *szNew)
{
    for (int i = 0; i < pBlock->pRAIDUUIDs->nItem; ++i) {
        if (std::strcmp(ZUVLCSzListGet(pBlock->pRAIDUUIDs, i), szOld) == 0) {
            return szNew != nullptr && ZUVLCSzListSet(&pBlock->pRAIDUUIDs, i, szNew) >= 0;
        }
    }
    return true;
}

}  // namespace

extern "C" int ZUVOSpaceBlockUpdate(SPACE_BLOCK_UPDATE_REQ *pReq)
{
    if (pReq == nullptr || pReq->pSpace == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    Lists l;
    if ((l.block = ZUVOSpaceBlockAlloc()) == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc for ZUVO-Block", __FILE_NAME__, __LINE__);
        return -1;
    }
    if ((l.spaceDisks = ZUVLCSzListAlloc(64)) == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc list for RAID migrate", __FILE_NAME__, __LINE__);
        return -1;
    }
    if ((l.allDisks = ZUVLCSzListAlloc(256)) == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc list", __FILE_NAME__, __LINE__);
        return -1;
    }
    int rc = ZUVOSpaceDiskEnum(pReq->pSpace, &l.spaceDisks);
    if (rc <= 0) {
        Log(LOG_ERR, "%s:%d Failed to enum space disk: ret=%d", __FILE_NAME__, __LINE__, rc);
        return -1;
    }
    SPACE_BLOCK_INIT_REQ init{};
    init.type = ZUVO_SPACE_BLOCK_INIT_FROM_SPACE;
    init.pSpace = pReq->pSpace;
    init.szAddRAIDPath = pReq->szAddRAIDPath;
    if (ZUVOSpaceBlockInit(&init, l.block) != 0) {
        Log(LOG_ERR, "%s:%d Failed to init zuvo block of space '%s'", __FILE_NAME__, __LINE__, pReq->pSpace->szPath);
        return -1;
    }
    for (const ZUVLSZLIST *list : {l.spaceDisks, pReq->pNewDisks}) {
        for (int i = 0; list != nullptr && i < list->nItem; ++i) {
            ZUVLCSzListPush(&l.allDisks, ZUVLCSzListGet(list, i));
        }
    }
    l.block->crossEBox = ZUVOSpaceIsCrossEBox(l.allDisks);
    if (pReq->szOldRAIDUUID != nullptr && !ReplaceUUID(l.block, pReq->szOldRAIDUUID, pReq->szNewRAIDUUID)) {
        Log(LOG_ERR, "%s:%d Fail to update RAID UUID of zuvoblock", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (pReq->pNewDisks != nullptr && ZUVOSpaceDiskBlockSet(pReq->pNewDisks, l.block) != 0) {
        Log(LOG_ERR, "%s:%d Failed to set disk zuvo block", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVOSpaceDiskBlockSet(l.spaceDisks, l.block) != 0) {
        Log(LOG_ERR, "%s:%d Failed to set space zuvo block", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}
