// Where the disks of a list are: the main unit only, one expansion unit only, or across units (the main unit
// with expansion units, or several expansion units). Returns 0 with the type and the counts, -1 when no path
// of the list names a disk of the main unit or of an expansion unit.
#include "storage/space/space_internal.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVOSpaceDiskListContainerType(const ZUVLSZLIST *pDisks, SPACE_DISK_CONTAINER *pResult)
{
    using zuvo::platform::Log;
    if (pDisks == nullptr || pResult == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int internal = 0;
    int ebox = 0;
    int firstSlot = -1;
    bool severalUnits = false;
    for (int i = 0; i < pDisks->nItem; ++i) {
        const char *szPath = ZUVLCSzListGet(pDisks, i);
        DISK_TOPOLOGY topo{};
        if (ZUVODiskPathParse(szPath, &topo) != 0) {
            Log(LOG_DEBUG, "%s:%d Bad disk path: %s", __FILE_NAME__, __LINE__, szPath);
            continue;
        }
        if (topo.kind == ZUVO_DISK_KIND_INTERNAL) {
            ++internal;
        } else if (topo.kind == ZUVO_DISK_KIND_EUNIT) {
            if (ebox++ == 0) {
                firstSlot = topo.slot;
            } else if (topo.slot != firstSlot) {
                severalUnits = true;
            }
        }
    }
    pResult->internalCount = internal;
    pResult->eboxCount = ebox;
    if (internal > 0 || severalUnits) {
        pResult->containerType = ebox > 0 ? ZUVO_SPACE_CONTAINER_CROSS : ZUVO_SPACE_CONTAINER_INTERNAL;
    } else if (ebox > 0) {
        pResult->containerType = ZUVO_SPACE_CONTAINER_EBOX;
    } else {
        Log(LOG_DEBUG, "%s:%d Impossible!! internal/ebox disk Count are both 0", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}
