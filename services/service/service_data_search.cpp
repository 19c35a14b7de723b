// Finds the volume that holds a service's data folder: the first of the list (NULL: the mounted volumes of
// kindMask) that is mounted, writable, of a kind in kindMask, not excluded by fsMask and has the folder.
// Returns 1 with the volume's path; 0 when none has it; -1 (0x0D00).
#include <cstdio>
#include <string>

#include "core/internal.h"
#include "zuvoservices/service.h"
#include "zuvoshares/share_lookup.h"

int ZUVOServiceDataSearch(const ZUVOVOLINFOLIST *pList, const char *szFolder, char *szVolume, int cbVolume,
                          int kindMask, int fsMask)
{
    if (szFolder == nullptr || szFolder[0] == '\0' || szVolume == nullptr || cbVolume <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVOVOLINFOLIST *pOwn = pList == nullptr ? ZUVOMountVolAllEnum(0, kindMask) : nullptr;
    int found = 0;
    for (const ZUVOVOLINFOLIST *v = pList != nullptr ? pList : pOwn; v != nullptr && found == 0; v = v->pNext) {
        if (v->mounted == 0 || v->writable == 0 || (v->kind & kindMask) == 0 ||
            ZUVOServiceVolumeTypeMatch(v->fsId, fsMask) != 0) {
            continue;
        }
        std::string path = std::string(v->szVolPath) + "/" + szFolder;
        if (ZUVOShareCheckFolderState(path.c_str()) == 1) {
            std::snprintf(szVolume, static_cast<size_t>(cbVolume), "%s", v->szVolPath);
            found = 1;
        }
    }
    ZUVOVolInfoListFree(pOwn);
    return found;
}
