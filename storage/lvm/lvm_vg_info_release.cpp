// Releases one holder of a VG record. A new record counts 0, and both 0 and 1 mean one holder: below 2 the
// record is freed with its lists (NULL returned), else the count goes down and the record is returned.
#include <cstdlib>

#include "zuvostorage/lvm.h"

extern "C" LVM_VG_INFO *ZUVOLVMVGInfoRelease(LVM_VG_INFO *pInfo)
{
    if (pInfo == nullptr) {
        return nullptr;
    }
    if (pInfo->refCount < 2) {
        ZUVLCSzListFree(pInfo->pPVList);
        ZUVOLVMLVInfoFree(pInfo->pLVList);
        std::free(pInfo);
        return nullptr;
    }
    --pInfo->refCount;
    return pInfo;
}
