// The UUID of a space, newly allocated (the caller frees it): a pool's VG UUID; for the other types the path
// of a single disk, the LV UUID of a space on a pool (or of the KZR layout), else the first array's UUID.
// NULL with 0x0D00 for no record, NULL (logged) for another type or when the UUID cannot be had.
#include <cstring>

#include "storage/space/space_internal.h"

extern "C" char *ZUVOSpaceUUIDGet(const SPACE_INFO *pInfo)
{
    if (pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (pInfo->type == ZUVO_SPACE_TYPE_POOL) {
        return pInfo->pVG != nullptr ? strdup(pInfo->pVG->szUUID) : nullptr;
    }
    if (!zuvo::storage::detail::SpaceTypeHoldsReference(pInfo->type)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Unknown space type: [%s]/[%d]", __FILE_NAME__, __LINE__,
                            pInfo->szPath, pInfo->type);
        return nullptr;
    }
    if (pInfo->raidLayout == ZUVO_SPACE_LAYOUT_SINGLE) {
        return strdup(pInfo->szPath);
    }
    if (pInfo->raidLayout == ZUVO_SPACE_LAYOUT_KZR || std::strcmp(pInfo->szPath, pInfo->szPoolPath) != 0) {
        char szUUID[256];
        if (ZUVOLVMLVUUIDGet(pInfo->szPath, szUUID, sizeof szUUID) != 0) {
            return nullptr;
        }
        return strdup(szUUID);
    }
    if (pInfo->pRAIDList == nullptr || pInfo->pRAIDList->pInfo == nullptr) {
        return nullptr;
    }
    return strdup(pInfo->pRAIDList->pInfo->szUUID);
}
