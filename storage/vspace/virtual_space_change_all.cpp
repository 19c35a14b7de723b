// Follows a change of a space's reference path (flag 1) or of its RAID UUID (flag 2, after its array was
// re-created): every present layer that has a Change is told, the space's line of the layer status file is
// rewritten (moved to the new UUID for flag 2) and the space record updated. When the space's layers are
// involved, the callback runs with steps 8 and 10 before and 11 and 9 after. Returns 0, or -1 (0x0D00,
// 0x8100, or what refused the action).
//
// The line moves by writing it under the new UUID first and only then removing the old one, and a failed
// write fails the change: a space whose layers stand must keep a line under one of its UUIDs.
#include <cstring>
#include <string>

#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceChangeAll(VSPACE_CHANGE_REQUEST *pRequest)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pRequest == nullptr || pRequest->pSpace == nullptr || pRequest->flags == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    SPACE_INFO *pSpace = pRequest->pSpace;
    int blHold = 0;
    if (ZUVOVirtualSpaceCanDo(pSpace, ZUVO_VSPACE_ACT_CHANGE, 7, &blHold) != 1) {
        return -1;
    }
    LayerHold hold;
    char *szUUID = nullptr;
    ZUVLSZHASH *pSet = nullptr;
    if (hold.Take() != 0 || ZUVOVirtualSpaceCommonInputGet(pSpace, &szUUID, &pSet) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get space info " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    if (blHold) {
        ZUVOVirtualSpaceCallback(pRequest->callback, 8, 0);
        ZUVOVirtualSpaceCallback(pRequest->callback, 10, 0);
    }
    int result = 0;
    int bits = 0;
    if (ZUVOVirtualSpaceLayerNumGet(pSpace, &bits) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        result = -1;
    } else {
        ZUVOVirtualSpaceImplChange(pSpace, pRequest->flags, pRequest->szNewRefPath, szUUID,
                                   pRequest->szNewRAIDUUID, bits);
        if ((pRequest->flags & 1) != 0 && pRequest->szNewRefPath != nullptr) {
            ZUVLCSzHashSetValue(&pSet, "REFERENCE", pRequest->szNewRefPath);
        }
        const char *szOld = LayerLineKey(szUUID, pSet);
        std::string old = szOld != nullptr ? szOld : "";
        if ((pRequest->flags & 2) != 0 && pRequest->szNewRAIDUUID != nullptr) {
            if (ZUVOVirtualSpaceLayerSet(pRequest->szNewRAIDUUID, pSet) != 0 ||
                (!old.empty() && old != pRequest->szNewRAIDUUID && ZUVOVirtualSpaceLayerDelete(old.c_str(), 1) != 0)) {
                ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
                result = -1;
            }
            RAID_INFO_LIST *pRaids = pSpace->pRAIDList;
            if (pRaids != nullptr && pRaids->pInfo != nullptr) {
                std::snprintf(pRaids->pInfo->szUUID, sizeof pRaids->pInfo->szUUID, "%s", pRequest->szNewRAIDUUID);
            } else {
                Log(LOG_ERR, "%s:%d Not found RAID. Failed to change RAID UUID [%s] of space [%s]", __FILE_NAME__,
                    __LINE__, pRequest->szNewRAIDUUID, pSpace->szPath);
            }
        } else if (!old.empty() && ZUVOVirtualSpaceLayerSet(old.c_str(), pSet) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
            result = -1;
        }
        if ((pRequest->flags & 1) != 0 && pRequest->szNewRefPath != nullptr) {
            std::snprintf(pSpace->szReference, sizeof pSpace->szReference, "%s", pRequest->szNewRefPath);
        }
    }
    if (blHold) {
        ZUVOVirtualSpaceCallback(pRequest->callback, 11, 0);
        ZUVOVirtualSpaceCallback(pRequest->callback, 9, 0);
    }
    ZUVOVirtualSpaceListFree(szUUID, pSet);
    return result;
}
