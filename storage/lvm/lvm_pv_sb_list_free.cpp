// Frees a chain of PV nodes with their records; NULL accepted.
#include <cstdlib>

#include "zuvostorage/lvm.h"

extern "C" void ZUVOLVMPVSBListFree(LVM_PV_SB_LIST *pList)
{
    while (pList != nullptr) {
        LVM_PV_SB_LIST *pNext = pList->pNext;
        std::free(pList->pPV);
        std::free(pList);
        pList = pNext;
    }
}
