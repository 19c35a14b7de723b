// Chooses the volume for a service's data: the one that holds it already, else the first of the list (NULL:
// the mounted volumes) of an allowed kind and file system that may take a new folder and is mounted and
// writable. Returns 1 with its path; 0 (-1 when the data search failed) with 0x8300 when none qualifies; -1
// with 0x0D00 for bad arguments.
#include <cstdio>

#include "core/internal.h"
#include "zuvoservices/service.h"

int ZUVOServiceNewVolumeDecide(const ZUVOVOLINFOLIST *pList, const ZUVO_SERVICE_INFO *pInfo, char *szVolume,
                               int cbVolume)
{
    if (pInfo == nullptr || szVolume == nullptr || cbVolume <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int search = ZUVOServiceDataVolumeSearch(pList, pInfo, szVolume, cbVolume);
    if (search == 1) {
        return 1;
    }
    int kindMask = pInfo->volumeKindMask != 0 ? pInfo->volumeKindMask : ZUVO_VOLUME_INTERNAL;
    ZUVOVOLINFOLIST *pOwn = pList == nullptr ? ZUVOMountVolAllEnum(0, kindMask) : nullptr;
    int chosen = 0;
    for (const ZUVOVOLINFOLIST *v = pList != nullptr ? pList : pOwn; v != nullptr && chosen == 0; v = v->pNext) {
        if ((v->kind & kindMask) != 0 && ZUVOServiceVolumeTypeMatch(v->fsId, pInfo->fsTypeMask) == 0 &&
            ZUVOServiceNewVolumeCheck(v) == 1 && v->mounted != 0 && v->writable != 0) {
            std::snprintf(szVolume, static_cast<size_t>(cbVolume), "%s", v->szVolPath);
            chosen = 1;
        }
    }
    ZUVOVolInfoListFree(pOwn);
    if (chosen == 1) {
        return 1;
    }
    ZUVLC_ERR_SET(ZUVO_ERR_SERVICE_NO_VOLUME);
    return search;
}
