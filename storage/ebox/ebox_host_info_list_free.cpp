// Frees a list of host records with their device lists and chip chains; NULL is allowed.
#include <cstdlib>

#include "zuvocore/szlist.h"
#include "zuvostorage/ebox.h"

extern "C" void ZUVOEBoxHostInfoListFree(EBOX_HOST_INFO *pList)
{
    while (pList != nullptr) {
        EBOX_HOST_INFO *next = pList->pNext;
        ZUVLCSzListFree(pList->pDeviceList);
        ZUVOEBoxChipChainFree(pList->handle.pChain);
        std::free(pList);
        pList = next;
    }
}
