// A zeroed VG record as the tools report it, with an empty PV list; NULL on failure.
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/lvm.h"

extern "C" LVM_VG_SB *ZUVOLVMVGSBAlloc(void)
{
    auto *pVG = static_cast<LVM_VG_SB *>(std::calloc(1, sizeof(LVM_VG_SB)));
    if (pVG == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to allocate LVM_VG_SB , errno=%m", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    pVG->pPVList = ZUVLCSzListAlloc(256);
    if (pVG->pPVList == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to allocate list, errno=0x%X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        std::free(pVG);
        return nullptr;
    }
    return pVG;
}
