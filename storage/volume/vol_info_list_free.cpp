// Frees a chain of volume records from the node given.
#include <cstdlib>

#include "zuvostorage/mount_vol.h"

extern "C" void ZUVOVolInfoListFree(ZUVOVOLINFOLIST *pList)
{
    while (pList != nullptr) {
        ZUVOVOLINFOLIST *next = pList->pNext;
        std::free(pList);
        pList = next;
    }
}
