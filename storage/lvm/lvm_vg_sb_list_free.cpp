// Frees a chain of VG nodes with their records; NULL accepted.
#include <cstdlib>

#include "zuvostorage/lvm.h"

extern "C" void ZUVOLVMVGSBListFree(LVM_VG_SB_LIST *pList)
{
    while (pList != nullptr) {
        LVM_VG_SB_LIST *pNext = pList->pNext;
        ZUVOLVMVGSBFree(pList->pVG);
        std::free(pList);
        pList = pNext;
    }
}
