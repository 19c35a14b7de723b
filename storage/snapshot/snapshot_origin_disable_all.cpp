// Takes the snapshot origin off every volume; failures are logged. Returns 0, -1 when the volumes cannot be
// listed. "enable_snapshot_origin" is left as it is.
#include "storage/snapshot/snapshot_internal.h"

extern "C" int ZUVOSnapshotOriginDisableAll(void)
{
    SPACE_INFO *pList = nullptr;
    if (ZUVOSpaceInfoEnumByType(ZUVO_SPACE_TYPE_VOLUME, &pList) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Space enumeration fail\n", __FILE_NAME__, __LINE__);
        return -1;
    }
    for (SPACE_INFO *p = pList; p != nullptr; p = p->pNext) {
        ZUVOSnapshotOriginLayerDelete(p);
    }
    ZUVOSpaceInfoListFree(pList);
    return 0;
}
