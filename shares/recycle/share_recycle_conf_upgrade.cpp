// Turns the old global recycle-bin switch into per-share recycle bins: the home folders first, then every
// share. Returns 0 (also when the switch is not "yes", which is then removed); -1 at the first failure,
// leaving the switch so that a later run repeats the whole conversion.
// The share setter only logs a share map that it could not write: a share that belongs in the map (one of a
// removable disk, or of a name the map keeps) counts as converted only when its map section holds the recycle
// bin too. Otherwise the switch would go with the map behind, and the disk, plugged in again, would get back
// the settings the map remembers without its recycle bin (or none at all, where the map had no section yet).
#include <syslog.h>

#include "platform/platform.h"
#include "shares/sharedb/sharedb_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/recycle.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/sharedb.h"

namespace {

// Whether the share map is in step with the share's recycle bin: no section wanted, or one that has it.
bool MapInStep(const char *szShare)
{
    ZUVOSHARE *pShare = nullptr;
    bool inStep = false;
    if (ZUVOShareGet(szShare, &pShare) == 0) {
        using zuvo::shares::sharedb::Begins;
        const char *path = pShare->szPath;
        const bool external = path != nullptr && (Begins(path, "/volumeUSB") || Begins(path, "/volumeSATA"));
        inStep = !external && !ShareIsReservedMapName(szShare, nullptr);
    }
    ZUVOShareFree(pShare);
    if (!inStep) {
        ZUVOSHARE *pMapped = nullptr;
        inStep = ZUVOShareMapGet(szShare, &pMapped) > 0 && (pMapped->flags & ZUVO_SHARE_RECYCLE) != 0;
        ZUVOShareFree(pMapped);
    }
    if (!inStep) {
        zuvo::platform::Log(LOG_ERR, "%s:%d The share map does not hold the recycle bin of [%s]", __FILE_NAME__,
                            __LINE__, szShare);
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
    }
    return inStep;
}

} // namespace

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
        const char *szShare = ZUVLCSzListGet(pList, i);
        if (ZUVOShareRecycleStatusSet(szShare, 1) != 0 || !MapInStep(szShare)) {
            rc = -1;
        }
    }
    if (rc == 0) {
        ZUVLCFileRemoveKey(kInfo, kKey);
    }
    ZUVLCSzListFree(pList);
    return rc;
}
