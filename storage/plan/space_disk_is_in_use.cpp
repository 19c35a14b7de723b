// Whether a disk of the list belongs to a volume, iSCSI or pool space. Returns 1, 0 (also for no list), -1.
#include "storage/plan/plan_internal.h"

extern "C" int ZUVOSpaceDiskIsInUse(const ZUVLSZLIST *pDisks)
{
    using zuvo::platform::Log;
    if (pDisks == nullptr) {
        return 0;
    }
    SPACE_INFO *spaces = nullptr;
    if (ZUVOSpaceInfoEnumByType(ZUVO_SPACE_TYPE_VOLUME | ZUVO_SPACE_TYPE_ISCSI | ZUVO_SPACE_TYPE_POOL, &spaces) < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum spaces'", __FILE_NAME__, __LINE__);
        return -1;
    }
    int used = 0;
    for (int i = 0; i < pDisks->nItem && used == 0; ++i) {
        SPACE_FILTER f{};
        f.szMemberDev = ZUVLCSzListGet(pDisks, i);
        used = ZUVOSpaceInfoSearch(spaces, &f, nullptr) == 1 ? 1 : 0;
    }
    ZUVOSpaceInfoListFree(spaces);
    return used;
}
