// Switches the snapshot origin on for every volume: "enable_snapshot_origin" becomes "yes" and each volume
// gets the layer. Returns 0 when no volume failed or at least one succeeded; otherwise the key becomes
// "no" and the result is -1 (so also when the key or the listing failed).
#include "storage/snapshot/snapshot_internal.h"
#include "zuvocore/info.h"

extern "C" int ZUVOSnapshotOriginEnableAll(void)
{
    using zuvo::platform::Log;
    constexpr const char kKey[] = "enable_snapshot_origin";
    bool ok = true;
    if (ZUVLCINFOSetKeyValue(kKey, "yes") != 0) {
        Log(LOG_ERR, "%s:%d failed to set key value [%s] to yes", __FILE_NAME__, __LINE__, kKey);
        ok = false;
    }
    SPACE_INFO *pList = nullptr;
    if (ok && ZUVOSpaceInfoEnumByType(ZUVO_SPACE_TYPE_VOLUME, &pList) < 0) {
        Log(LOG_ERR, "%s:%d Space enumeration fail\n", __FILE_NAME__, __LINE__);
        ok = false;
    }
    if (ok) {
        int done = 0;
        int failed = 0;
        for (SPACE_INFO *p = pList; p != nullptr; p = p->pNext) {
            if (ZUVOSnapshotOriginLayerCreate(p) == 0) {
                ++done;
            } else {
                ++failed;
            }
        }
        ok = failed == 0 || done > 0;
    }
    ZUVOSpaceInfoListFree(pList);
    if (ok) {
        return 0;
    }
    if (ZUVLCINFOSetKeyValue(kKey, "no") != 0) {
        Log(LOG_ERR, "%s:%d failed to set key value [%s] to no", __FILE_NAME__, __LINE__, kKey);
    }
    return -1;
}
