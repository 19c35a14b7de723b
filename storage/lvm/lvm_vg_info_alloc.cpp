// A zeroed VG record of the space map with an empty PV list; NULL when either allocation fails.
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/lvm.h"

extern "C" LVM_VG_INFO *ZUVOLVMVGInfoAlloc(void)
{
    auto *pInfo = static_cast<LVM_VG_INFO *>(std::calloc(1, sizeof(LVM_VG_INFO)));
    if (pInfo == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to alloc VG info, errno=%m", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    pInfo->pPVList = ZUVLCSzListAlloc(128);
    if (pInfo->pPVList == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to alloc PV list, errno=%m", __FILE_NAME__, __LINE__);
        std::free(pInfo);
        return nullptr;
    }
    return pInfo;
}
