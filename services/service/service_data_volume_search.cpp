// Finds the volume that holds a service's existing data: the volume of its share, or the volume with its
// hidden or database folder. Returns 1 with the volume's path; 0 when there is none; -1 (0x0D00).
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvoservices/service.h"

// The share type picks the way: a shared folder is looked up by its share name, a hidden or
// database folder by walking the volumes. The helper's result is passed on unchanged, so 0 means
// that nothing was found and only a negative result is logged.
int ZUVOServiceDataVolumeSearch(const ZUVOVOLINFOLIST *pList, const ZUVO_SERVICE_INFO *pInfo, char *szVolume,
                                int cbVolume)
{
    using zuvo::platform::Log;
    if (pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // A row without a kind mask searches internal volumes only. A mask of 0 would match no volume,
    // since the search tests the kind with a bitwise AND.
    int kindMask = pInfo->volumeKindMask != 0 ? pInfo->volumeKindMask : ZUVO_VOLUME_INTERNAL;
    int fsMask = pInfo->fsTypeMask;
    if (pInfo->id == 0) {
        kindMask = ZUVO_VOLUME_INTERNAL;
        fsMask = 0;
    }
    int rc;
    switch (pInfo->shareType) {
    case ZUVO_SERVICE_TYPE_SHARE:
        // The list and both masks play no part here; they limit only the folder search below.
        rc = ZUVOServiceVolumeGetByShare(pInfo->folder, szVolume, cbVolume);
        if (rc < 0) {
            Log(LOG_ERR, "%s(%d)[%X] Failed to Get Volume by Share path for service: share name = %s", __FILE_NAME__,
                __LINE__, static_cast<unsigned>(ZUVLCErrGet()), pInfo->folder);
        }
        return rc;
    case ZUVO_SERVICE_TYPE_HIDDEN:
    case ZUVO_SERVICE_TYPE_DATABASE:
        // The first matching volume in list order wins.
        rc = ZUVOServiceDataSearch(pList, pInfo->folder, szVolume, cbVolume, kindMask, fsMask);
        if (rc < 0) {
            Log(LOG_ERR, "%s(%d)[%X] Failed to Get Volume by Scan all volumes for service: share name = %s",
                __FILE_NAME__, __LINE__, static_cast<unsigned>(ZUVLCErrGet()), pInfo->folder);
        }
        return rc;
    default:
        Log(LOG_ERR, "%s(%d)[%X] Bad Share type %d for service: share name = %s", __FILE_NAME__, __LINE__,
            static_cast<unsigned>(ZUVLCErrGet()), pInfo->shareType, pInfo->folder);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
}
