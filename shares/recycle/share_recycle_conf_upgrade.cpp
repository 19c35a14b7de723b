// Turns the old global recycle-bin switch into per-share recycle bins: the home folders first, then every
// share. Returns 0 (also when the switch is not "yes", which is then removed); -1 at the first failure,
// leaving the switch so that a later run repeats the whole conversion.
#include "zuvocore/file.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/recycle.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/sharedb.h"

int ZUVOShareRecycleConfUpgrade(void)
{
    constexpr char kInfo[] = "/etc/zuvoinfo.conf";
    constexpr char kKey[] = "cifs_recycle_bin_enabled";
    if (ZUVLCFileCheckKeyValue(kInfo, kKey, "yes", 0) != 1) {
        ZUVLCFileRemoveKey(kInfo, kKey);
        return 0;
    }
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(1024);
    if (pList == nullptr) {
        return -1;
    }
    int rc = ZUVOShareEnum(&pList, ZUVO_SHARE_ENUM_ALL) < 0 ? -1 : 0;
    if (rc == 0 && ZUVOShareRecycleStatusSet("home", 1) != 0) {
        rc = -1;
    }
    for (int i = 0; rc == 0 && i < pList->nItem; ++i) {
        if (ZUVOShareRecycleStatusSet(ZUVLCSzListGet(pList, i), 1) != 0) {
            rc = -1;
        }
    }
    if (rc == 0) {
        ZUVLCFileRemoveKey(kInfo, kKey);
    }
    ZUVLCSzListFree(pList);
    return rc;
}
