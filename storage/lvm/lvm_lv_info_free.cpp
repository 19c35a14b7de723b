// Frees every record of an LV chain; NULL accepted.
#include <cstdlib>

#include "zuvostorage/lvm.h"

extern "C" void ZUVOLVMLVInfoFree(LVM_LV_INFO *pChain)
{
    while (pChain != nullptr) {
        LVM_LV_INFO *pNext = pChain->pNext;
        std::free(pChain);
        pChain = pNext;
    }
}
