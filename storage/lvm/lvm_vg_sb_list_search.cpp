// The first VG of a chain whose uuid equals the criteria's uuid or whose PV list holds the criteria's PV path.
// Returns 1 with it in *ppFound, 0 with NULL stored, -1 for NULL criteria or output.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/lvm.h"

extern "C" int ZUVOLVMVGSBListSearch(LVM_VG_SB_LIST *pList, const LVM_VG_SB_CRITERIA *pCriteria,
                                     LVM_VG_SB **ppFound)
{
    if (pCriteria == nullptr || ppFound == nullptr) {
        zuvo::platform::Log(LOG_DEBUG, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    *ppFound = nullptr;
    for (LVM_VG_SB_LIST *p = pList; p != nullptr; p = p->pNext) {
        LVM_VG_SB *pVG = p->pVG;
        if (pVG == nullptr) {
            continue;
        }
        if ((pCriteria->szUUID != nullptr && std::strcmp(pVG->szUUID, pCriteria->szUUID) == 0) ||
            (pCriteria->szPVPath != nullptr && pVG->pPVList != nullptr &&
             ZUVLCSzListFind(pVG->pPVList, pCriteria->szPVPath) >= 0)) {
            *ppFound = pVG;
            return 1;
        }
    }
    return 0;
}
