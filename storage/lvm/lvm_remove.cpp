// Removes a pool: its VG, the given PVs and the VG's device nodes. Failed steps are logged and the rest go
// on. Returns 0, or -1 for a NULL path.
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMRemove(const char *szVGPath, ZUVLSZLIST *pPVList)
{
    using namespace zuvo::storage::detail;
    if (szVGPath == nullptr) {
        LvmBadParameters(__FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVOLVMVGRemove(szVGPath) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to remove VG %s", __FILE_NAME__, __LINE__, szVGPath);
    }
    for (int i = 0; pPVList != nullptr && i < pPVList->nItem; ++i) {
        if (const char *pv = ZUVLCSzListGet(pPVList, i); pv != nullptr && *pv != '\0') {
            ZUVOLVMPVRemove(pv);
        }
    }
    ZUVOLVMRemoveDev(szVGPath);
    return 0;
}
