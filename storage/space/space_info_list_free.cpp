// Frees a list of spaces, each record releasing its hold on its volume group and its list of arrays (which
// other records of the same listing may share).
#include <cstdlib>

#include "storage/space/space_internal.h"

extern "C" void ZUVOSpaceInfoListFree(SPACE_INFO *pList)
{
    while (pList != nullptr) {
        SPACE_INFO *next = pList->pNext;
        ZUVOLVMVGInfoRelease(pList->pVG);
        ZUVORAIDListFree(pList->pRAIDList);
        std::free(pList);
        pList = next;
    }
}
