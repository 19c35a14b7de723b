// Frees a list of parsed layer-string entries with their names and values; NULL is allowed.
#include <cstdlib>

#include "storage/vspace/vspace_internal.h"

extern "C" void ZUVOVirtualSpaceLayerEntryListFree(VSPACE_LAYER_ENTRY *pList)
{
    while (pList != nullptr) {
        VSPACE_LAYER_ENTRY *next = pList->pNext;
        std::free(pList->szName);
        std::free(pList->szValue);
        std::free(pList);
        pList = next;
    }
}
