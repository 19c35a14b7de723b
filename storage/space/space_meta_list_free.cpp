// Frees every entry of a meta list.
#include <cstdlib>

#include "storage/space/space_meta_internal.h"

extern "C" void ZUVOSpaceMetaListFree(SPACE_META *pList)
{
    while (pList != nullptr) {
        SPACE_META *pNext = pList->pNext;
        std::free(pList);
        pList = pNext;
    }
}
